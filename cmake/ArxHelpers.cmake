# Small helpers shared by the CMake files of the tree.

# Every test runs in the C locale (its UTF-8 form, which Qt wants), whatever
# the machine's: the host's own texts are then English and the compiler's
# messages untranslated, so transcripts and expected messages hold on every
# machine. A test that wants another language sets it for its own run.
set(ARX_TEST_LOCALE "LC_ALL=set:C.UTF-8;LC_MESSAGES=unset:;LANGUAGE=unset:")

# arx_pin_locale(TEST...): runs the tests under ARX_TEST_LOCALE.
function(arx_pin_locale)
  set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT_MODIFICATION "${ARX_TEST_LOCALE}")
endfunction()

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
  # The locale (ARX_TEST_LOCALE) goes the same way.
  set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  set(properties "ENVIRONMENT_MODIFICATION \"${ARX_TEST_LOCALE}\"")
  if(T_LABELS)
    string(APPEND properties " LABELS \"${T_LABELS}\"")
  endif()
  file(WRITE ${labels_script}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ${properties})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
endfunction()
