# Tests of documents, locks, the command stack and the command line, and of
# opening and saving drawing files and the locks held on them.
arx_add_gtest(documents_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/documents_test.cpp ${CMAKE_CURRENT_LIST_DIR}/commands_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/drawingfiles_test.cpp ${CMAKE_CURRENT_LIST_DIR}/drawinglock_test.cpp
  LIBS arxeditor arxdxf arxtestsupport
  LABELS editor)
