# The window program refuses a --language code that names no window language before it does
# anything else: status 1 and one line naming the codes there are. Its --help names the
# option.
#   -DBRIMSEL=<the program>
execute_process(COMMAND "${BRIMSEL}" --language de RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 30)
set(expected "brimsel: unknown language \"de\" for --language: choose ru or en\n")
# Qt may say something of its own first (a missing runtime folder, offscreen).
string(FIND "${err}" "${expected}" at)
if(NOT rc EQUAL 1 OR at EQUAL -1 OR NOT out STREQUAL "")
  message(FATAL_ERROR "brimsel --language de: exit ${rc}, printed \"${out}\" and \"${err}\"; expected exit 1 and \"${expected}\"")
endif()
execute_process(COMMAND "${BRIMSEL}" --help RESULT_VARIABLE rc OUTPUT_VARIABLE help TIMEOUT 30)
if(NOT rc EQUAL 0 OR NOT help MATCHES "--language <code>")
  message(FATAL_ERROR "brimsel --help: exit ${rc}, does not name --language <code>:\n${help}")
endif()
