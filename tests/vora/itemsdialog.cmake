# The building outline list dialog, opened as the module opens it, against
# the host's editor and window system.
arx_add_gtest(vora_itemsdialog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/itemsdialog_test.cpp
  LIBS vora_core arxeditor arxwin arxtestsupport arxhostinternals
  LABELS vora dialogs)
