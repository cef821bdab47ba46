# The tool pane, in-process against the host's window system, and the check
# that the committed icons are what their generator writes.
arx_add_gtest(vora_toolpane_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolpane_test.cpp
  LIBS vora_core arxwin arxtestsupport arxhostinternals
  LABELS vora palette)

add_test(NAME vora_pane_icons_are_current
  COMMAND ${CMAKE_COMMAND}
    -DGENERATOR=${CMAKE_SOURCE_DIR}/vora/resources/icons/make_icons.py
    -DEXPECTED=${CMAKE_SOURCE_DIR}/vora/resources/icons
    -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/pane-icons
    -P ${CMAKE_CURRENT_LIST_DIR}/check_icons.cmake)
set_tests_properties(vora_pane_icons_are_current PROPERTIES LABELS "vora;palette")
