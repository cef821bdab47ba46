# The dialog bases, the list control, the name input dialog and the module's
# dialog templates, in-process against the host's window system.
arx_add_gtest(vora_dialogs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogs_test.cpp
  LIBS vora_core arxeditor arxwin arxtestsupport arxhostinternals
  LABELS vora dialogs)
