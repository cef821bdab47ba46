# Tests of the selection-set helper and of outline recognition.

# The helper against a recording stand-in for the host's selection calls:
# its own sources, none of the host's libraries.
find_package(GTest REQUIRED)
add_executable(vora_selectionset_test
  ${CMAKE_CURRENT_LIST_DIR}/selectionset_test.cpp
  ${CMAKE_SOURCE_DIR}/vora/editor/selectionset.cpp
  ${CMAKE_SOURCE_DIR}/host/src/editor/selection/resbuf.cpp)
target_include_directories(vora_selectionset_test PRIVATE ${CMAKE_SOURCE_DIR}/host/include ${CMAKE_SOURCE_DIR}/vora)
target_link_libraries(vora_selectionset_test PRIVATE GTest::gtest GTest::gtest_main)
include(GoogleTest)
gtest_discover_tests(vora_selectionset_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "vora;selection")

# Recognition over drawings built in code, with the host's selections.
arx_add_gtest(vora_recognition_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/recognition_test.cpp ${CMAKE_SOURCE_DIR}/tests/editor/selection_drawing.cpp
  LIBS vora_core arxeditor arxhostinternals arxtestsupport
  LABELS vora selection)
target_include_directories(vora_recognition_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/editor)

# The helper against the host's own selections, with headless picks.
arx_add_gtest(vora_selectionset_host_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/selectionset_host_test.cpp ${CMAKE_SOURCE_DIR}/tests/editor/selection_drawing.cpp
  LIBS vora_core arxfrontend arxeditor arxhostinternals
  LABELS vora selection)
target_include_directories(vora_selectionset_host_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/editor)
