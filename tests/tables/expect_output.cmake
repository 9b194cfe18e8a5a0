# Runs PROGRAM and fails unless it exits with 0 and its standard output holds the text EXPECTED: a
# program that prints what is expected and then fails (a write error, a report at exit) fails.
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${result}\n${errors}")
endif()
string(FIND "${output}" "${EXPECTED}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} printed no \"${EXPECTED}\"")
endif()
