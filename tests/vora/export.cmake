# Tests of the project store, point rings, entity helpers, the export
# document and the export action, and of the host's save dialog.
if(TARGET arxwin)
  arx_add_gtest(host_savefile_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/export/savefile_test.cpp
    LIBS arxwin
    LABELS win export)
endif()
