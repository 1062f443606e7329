# Every program prints the one version: "<name> <version text>", the text the build wrote
# into brimsel/version.h, which starts with the project's version.
#   -DHEADER=... -DPROJECT_VERSION=... -DPROGRAMS=name=path;name=path...
file(STRINGS "${HEADER}" line REGEX "^#define BRIMSEL_VERSION_TEXT ")
string(REGEX REPLACE "^#define BRIMSEL_VERSION_TEXT \"(.*)\"$" "\\1" text "${line}")
if(NOT text MATCHES "^${PROJECT_VERSION}( \\(commit [0-9a-f]+\\))?$")
  message(FATAL_ERROR "version text \"${text}\" is not the project's version ${PROJECT_VERSION}")
endif()
foreach(program IN LISTS PROGRAMS)
  string(REPLACE "=" ";" parts "${program}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  execute_process(COMMAND "${path}" --version OUTPUT_VARIABLE out RESULT_VARIABLE rc TIMEOUT 30)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "${name} ${text}\n")
    message(FATAL_ERROR "${name} --version: exit ${rc}, printed \"${out}\"; expected \"${name} ${text}\"")
  endif()
  message(STATUS "${out}")
endforeach()
