# Tests of selection sets, result buffers, filters and wildcards.
if(NOT TARGET arxeditor AND NOT TARGET arxselection)
  add_subdirectory(${CMAKE_SOURCE_DIR}/host/src/editor/selection ${CMAKE_BINARY_DIR}/host/src/editor/selection)
endif()
if(TARGET arxeditor)
  set(ARX_SELECTION_LIB arxeditor)
else()
  set(ARX_SELECTION_LIB arxselection)
endif()

arx_add_gtest(selection_filter_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/selection_filter_test.cpp
  LIBS ${ARX_SELECTION_LIB}
  LABELS editor selection)
target_include_directories(selection_filter_test PRIVATE ${CMAKE_SOURCE_DIR}/host/src)

arx_add_gtest(selection_sets_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/selection_sets_test.cpp
  LIBS ${ARX_SELECTION_LIB}
  LABELS editor selection)

# SSGET_PENDING
#arx_add_gtest(selection_ssget_test
#  SOURCES ${CMAKE_CURRENT_LIST_DIR}/selection_ssget_test.cpp ${CMAKE_CURRENT_LIST_DIR}/selection_drawing.cpp
#  LIBS ${ARX_SELECTION_LIB}
#  LABELS editor selection)
