# Tests of the project store, point rings, entity helpers, the export
# document and the export action, and of the host's save dialog.
if(TARGET vora_core)
  arx_add_gtest(vora_export_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/export/pointring_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/export/projectstore_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/export/exportdocument_test.cpp
    LIBS vora_core
    LABELS vora export)
  target_include_directories(vora_export_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/export)
endif()

if(TARGET arxwin)
  arx_add_gtest(host_savefile_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/export/savefile_test.cpp
    LIBS arxwin
    LABELS win export)
endif()
