# Tests of documents, locks, the command stack and the command line.
arx_add_gtest(documents_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/documents_test.cpp ${CMAKE_CURRENT_LIST_DIR}/commands_test.cpp
  LIBS arxeditor
  LABELS editor)
target_include_directories(documents_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
