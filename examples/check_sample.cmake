# Runs a sample generator and compares its output with the committed file.
# NAME names the sample: make_NAME writes examples/NAME.dxf.
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${GENERATOR} ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_${NAME} failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${EXPECTED} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "examples/${NAME}.dxf is not what make_${NAME} writes now; run make_${NAME} examples/${NAME}.dxf")
endif()
