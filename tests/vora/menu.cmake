# The module's menu installation and its COM error report, in-process
# against the host's automation model.
arx_add_gtest(vora_menu_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_test.cpp
  LIBS vora_core arxautomation arxeditor arxtestsupport
  LABELS vora menu)
