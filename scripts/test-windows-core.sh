#!/usr/bin/env bash
# The core (link/, store/, firmware/) and its unit tests cross-built for 64-bit Windows
# with MinGW-w64 and run under Wine. Installs MinGW-w64 and Wine when missing, builds
# GoogleTest for Windows from Debian's googletest sources, then builds and tests into
# build-windows/ (override with BUILD_DIR). The windows and the Qt adapters are not built:
# they need Qt for Windows, which Debian does not ship.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

packages=(g++-mingw-w64-x86-64-posix wine wine64 googletest cmake ninja-build)
. scripts/install-missing.sh
install_missing "${packages[@]}"

build=${BUILD_DIR:-build-windows}
case $build in /*) ;; *) build=$root/$build ;; esac
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=${JOBS:-$(nproc)}
started=$SECONDS

# GoogleTest for Windows, built once per build folder: statically linked like everything
# here, so the tests need no DLL of MinGW's runtime.
gtest=$build/googletest-install
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build/googletest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest" >"$build.googletest.log" 2>&1 ||
    { cat "$build.googletest.log"; exit 1; }
  cmake --build "$build/googletest" -j"$jobs" >>"$build.googletest.log" 2>&1 ||
    { cat "$build.googletest.log"; exit 1; }
  cmake --install "$build/googletest" >>"$build.googletest.log" 2>&1
  rm -f "$build.googletest.log"
fi

# The core only: no Qt for Windows here, no benchmarks. Tests are listed under Wine when
# ctest runs them, not at build time.
cmake -S . -B "$build/core" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$gtest" \
  -DBRIMSEL_BUILD_GUI=OFF -DBRIMSEL_BUILD_BENCH=OFF -DBRIMSEL_BUILD_TESTS=ON \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
cmake --build "$build/core" -j"$jobs"
built=$SECONDS

# One Wine prefix and one Wine server for the whole run. Starting a server and the
# prefix's services (wineboot) for every test executable costs seconds each and, under
# load, makes the test listing overrun its time limit; so the server is started
# persistent first and wineboot has finished before the first test.
export WINEPREFIX=$build/wine
export WINEDEBUG=-all
# No Mono and no Gecko: the tests are console programs, and nothing may be downloaded.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine turns Windows file names into the build machine's by its locale: UTF-8, so that
# the tests' Cyrillic file names stay Cyrillic.
export LC_ALL=C.UTF-8
unset DISPLAY
mkdir -p "$WINEPREFIX"
stop_wine() { wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT
wineserver -p
wine wineboot --init >/dev/null 2>&1
booted=$SECONDS

ctest --test-dir "$build/core" --output-on-failure -j"$jobs" --timeout 120
echo "Windows core: build $((built - started)) s, Wine start $((booted - built)) s, tests $((SECONDS - booted)) s"
