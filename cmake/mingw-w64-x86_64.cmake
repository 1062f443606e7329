# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads, so std::thread
# and std::mutex work). The C++ runtime, libgcc and winpthread are linked statically into
# every executable and every DLL (GCC's runtime library exception allows it): the programs
# need no DLL beyond Windows' own and the Qt DLLs that lie beside them.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRIMSEL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRIMSEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRIMSEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRIMSEL_MINGW_TRIPLE}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Libraries and packages come from the MinGW sysroot and from prefixes given with
# CMAKE_PREFIX_PATH; programs (the compilers' helpers) from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${BRIMSEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Test executables run (and list their tests) under Wine.
find_program(BRIMSEL_WINE NAMES wine wine64)
if(BRIMSEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRIMSEL_WINE})
endif()
