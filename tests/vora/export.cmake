# Tests of the project store, point rings, entity helpers, the export
# document and the export action, and of the host's save dialog.
arx_add_gtest(vora_export_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/export/pointring_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/export/projectstore_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/export/exportdocument_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/export/jsonnumber_test.cpp
  LIBS vora_core arxdxf arxtestsupport
  LABELS vora export)
target_include_directories(vora_export_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/export)

# The entity helpers, the document lock, the openers' store preamble and the
# cleanup command in an editor with open documents.
arx_add_gtest(vora_editor_export_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/export/entityutil_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/export/storelock_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/export/exportmemory_test.cpp
  LIBS vora_core arxeditor arxtestsupport
  LABELS vora export)
target_include_directories(vora_editor_export_test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/export)

# The export action through the host program, compared with transcripts.
arx_add_gtest(vora_export_e2e_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/export/exportaction_test.cpp
  LIBS vora_core arxdxf
  LABELS vora export e2e)
target_include_directories(vora_export_e2e_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/export ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(vora_export_e2e_test arxhost vora2018)
# A new or changed case file rebuilds the runner, so that it is listed.
file(GLOB VORA_EXPORT_TRANSCRIPTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/export/transcripts/*.txt)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/export/exportaction_test.cpp
  PROPERTIES OBJECT_DEPENDS "${VORA_EXPORT_TRANSCRIPTS}")

arx_add_gtest(host_savefile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/export/savefile_test.cpp
  LIBS arxwin
  LABELS win export)
