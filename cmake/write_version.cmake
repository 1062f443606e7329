# Writes the version header every program prints: the project's version, and the commit
# it was built from where the source is a git checkout. Run at every build (cmake -P);
# the header is rewritten only when its text changes, so nothing recompiles otherwise.
#   -DSOURCE_DIR=... -DVERSION=... -DOUT=.../brimsel/version.h
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=10 HEAD
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    set(commit "")
  endif()
endif()
set(text "${VERSION}")
if(commit)
  string(APPEND text " (commit ${commit})")
endif()
set(header "#pragma once
// Written by cmake/write_version.cmake at build time; not kept in the source tree.
#define BRIMSEL_VERSION \"${VERSION}\"
#define BRIMSEL_COMMIT \"${commit}\"
// What --version prints after the program's name, and the window's title carries.
#define BRIMSEL_VERSION_TEXT \"${text}\"
")
file(WRITE "${OUT}.new" "${header}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
