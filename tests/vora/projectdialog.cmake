# The project information dialog, opened through its opener and driven
# in-process against the host's window system, editor and drawing database.
arx_add_gtest(vora_projectdialog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/projectdialog_test.cpp
  LIBS vora_core arxeditor arxwin arxtestsupport arxhostinternals
  LABELS vora dialogs)
