# Runs PROGRAM with ARGS (arguments separated by "|") and checks its exit
# code and that EXPECTED_TEXT appears in what it printed.
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" " " args_text "${ARGS}")
execute_process(COMMAND ${PROGRAM} ${args}
                RESULT_VARIABLE code
                OUTPUT_VARIABLE out
                ERROR_VARIABLE err
                TIMEOUT 15)
if(NOT code STREQUAL "${EXPECTED_CODE}")
    message(FATAL_ERROR "tarvello ${args_text}: exit code '${code}', expected ${EXPECTED_CODE}\n"
                        "stdout:\n${out}\nstderr:\n${err}")
endif()
if(EXPECTED_CODE STREQUAL "0")
    set(shown "${out}")
else()
    set(shown "${err}")
    if(NOT out STREQUAL "")
        message(FATAL_ERROR "tarvello ${args_text}: an error must print nothing on stdout:\n${out}")
    endif()
endif()
string(FIND "${shown}" "${EXPECTED_TEXT}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "tarvello ${args_text}: '${EXPECTED_TEXT}' not in the output:\n${shown}")
endif()
