# cmake -DPROGRAM=... [-DARGS=a;b] -DINPUT=file -DOUTPUT=file -P Pipe.cmake
# Runs PROGRAM with INPUT on its standard input and its standard output in OUTPUT,
# failing the build step when it fails (a shell pipe would hide the first failure).
execute_process(COMMAND ${PROGRAM} ${ARGS}
                INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT}.part
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE ${OUTPUT}.part)
    message(FATAL_ERROR "${PROGRAM} ${ARGS} < ${INPUT} failed: ${result}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
