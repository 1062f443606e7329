# Each program's manual page documents every option its --help names, and no option the
# program no longer has. The page is written by hand while --help follows the code, so this
# is where the two meet.
#   -DMAN_DIR=<folder of the pages> -DPROGRAMS=name=path;name=path...
#
# An option counts as documented when it stands in the tag of an entry of the page (the line
# after .TP or .TQ), where a reader looks it up; named only in some other option's text, it
# does not.
cmake_minimum_required(VERSION 3.22)
set(option_pattern "--[a-z0-9][a-z0-9-]*")
set(failures "")
foreach(program IN LISTS PROGRAMS)
  string(REPLACE "=" ";" parts "${program}")
  list(GET parts 0 name)
  list(GET parts 1 path)

  execute_process(COMMAND "${path}" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc TIMEOUT 30)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name} --help: exit ${rc}")
  endif()
  string(REGEX MATCHALL "${option_pattern}" in_help "${help}")
  list(REMOVE_DUPLICATES in_help)

  file(READ "${MAN_DIR}/${name}.1" page)
  # A ';' would split the text into list items; roff writes a minus sign as "\-".
  string(REPLACE ";" "," page "${page}")
  string(REPLACE "\\-" "-" page "${page}")
  string(REGEX MATCHALL "\n\\.T[PQ]\n[^\n]*" tags "${page}")
  string(REGEX MATCHALL "${option_pattern}" in_page "${tags}")
  list(REMOVE_DUPLICATES in_page)

  foreach(option IN LISTS in_help)
    if(NOT option IN_LIST in_page)
      string(APPEND failures "\n  ${name}.1 does not document ${option}, which ${name} --help names")
    endif()
  endforeach()
  foreach(option IN LISTS in_page)
    if(NOT option IN_LIST in_help)
      string(APPEND failures "\n  ${name}.1 documents ${option}, which ${name} --help does not name")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "manual pages out of step with --help:${failures}")
endif()
