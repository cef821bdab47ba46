# Small helpers shared by the CMake files of the tree.

# arx_add_gtest(NAME SOURCES src... LIBS lib... [LABELS l...])
# One GoogleTest executable, its cases registered with CTest one by one.
function(arx_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ARX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ARX_BINARY_DIR="${CMAKE_BINARY_DIR}"
    ARX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
  # Labels go on the discovered cases from a script of their own, run after
  # the discovery's: passed through PROPERTIES, a list of labels reaches the
  # cases cut down to its first.
  if(T_LABELS)
    set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_script}
      "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
  endif()
endfunction()
