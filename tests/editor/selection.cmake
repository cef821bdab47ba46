# Tests of selection sets, result buffers, filters and wildcards.

# The filter test includes the spatial index, Boost.Geometry's R-tree.
find_package(Boost REQUIRED)

arx_add_gtest(selection_filter_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/selection_filter_test.cpp
  LIBS arxeditor arxhostinternals Boost::headers
  LABELS editor selection)

arx_add_gtest(selection_sets_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/selection_sets_test.cpp
  LIBS arxeditor
  LABELS editor selection)

arx_add_gtest(selection_ssget_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/selection_ssget_test.cpp ${CMAKE_CURRENT_LIST_DIR}/selection_drawing.cpp
  LIBS arxeditor arxtestsupport
  LABELS editor selection)

arx_add_gtest(selection_interactive_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/selection_interactive_test.cpp ${CMAKE_CURRENT_LIST_DIR}/selection_drawing.cpp
  LIBS arxfrontend arxeditor arxhostinternals arxtestsupport
  LABELS editor selection)
