#!/usr/bin/env bash
# The whole program for 64-bit Windows, cross-built with MinGW-w64 against Qt as DLLs and
# tested under Wine:
#   1. Qt for Windows (scripts/build-qt-windows.sh: built once, kept outside the checkout,
#      or unpacked from a cache archive);
#   2. brimsel.exe, brimsel-cli.exe and every test that does not need POSIX, built once
#      into build-windows/project (override build-windows with BUILD_DIR), the tests run
#      under Wine with Qt's DLLs on Wine's path;
#   3. the folder that ships, build-windows/deploy (scripts/windows/deploy.sh: the programs,
#      the Qt DLLs and plugins, the notices, checked to need nothing else but Windows), and
#      the installer made from it, build-windows/Brimsel-<version>-setup.exe, installed, run
#      and removed again under Wine (scripts/windows/installer-check.sh);
#   4. the shipped programs against the simulated device through a Wine COM port
#      (scripts/windows/device-runs.sh), from a copy of that folder whose Qt6SerialPort.dll
#      is the one built with the patch for Wine's missing completion packet.
# Every Wine step runs under a time limit. Installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

packages=(g++-mingw-w64-x86-64-posix wine wine64 googletest cmake ninja-build nsis
  xvfb xauth x11-apps netpbm xdotool
  build-essential qt6-base-dev qt6-serialport-dev python3 ser2net)
. scripts/install-missing.sh
install_missing "${packages[@]}"

build=${BUILD_DIR:-build-windows}
case $build in /*) ;; *) build=$root/$build ;; esac
mkdir -p "$build"
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=${JOBS:-2}
started=$SECONDS
timings=()
rm -f "$build/timings.txt"
# Each stage's time, also into $build/timings.txt (name, tab, seconds) for scripts/test.sh's table.
mark() {
  timings+=("$1 $((SECONDS - ${2:-$started})) s")
  printf '%s\t%d\n' "$1" "$((SECONDS - ${2:-$started}))" >>"$build/timings.txt"
}

# 1. Qt for Windows: found in its cache, or built (the long part of a first run).
qt=$(scripts/build-qt-windows.sh | tail -1)
wine_serialport=$(scripts/build-qt-windows.sh --wine-test-serialport | tail -1)
mark "Qt for Windows (built or found)"
step=$SECONDS

# GoogleTest for Windows, built once per build folder, statically linked into the tests.
gtest=$build/googletest-install
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build/googletest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest" >"$build/googletest.log" 2>&1 ||
    { cat "$build/googletest.log"; exit 1; }
  cmake --build "$build/googletest" -j"$jobs" >>"$build/googletest.log" 2>&1 ||
    { cat "$build/googletest.log"; exit 1; }
  cmake --install "$build/googletest" >>"$build/googletest.log" 2>&1
fi

# 2. The whole project. Qt's host tools (moc, rcc, uic) are the build machine's, of the
# same version. ccache, where it is installed, is used.
. scripts/compiler-cache.sh
configure() {  # BUILD_FOLDER [CMAKE ARGUMENTS...]
  local folder=$1; shift
  cmake -S . -B "$folder" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release "${compiler_launcher[@]}" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBRIMSEL_BUILD_BENCH=OFF "$@" >/dev/null
}
configure "$build/project" -DCMAKE_PREFIX_PATH="$qt;$gtest" -DBRIMSEL_BUILD_TESTS=ON \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST
cmake --build "$build/project" -j"$jobs"
mark "project build" "$step"
step=$SECONDS

# The folder that ships and the installer made from it (the unpatched Qt Serial Port).
deploy=$build/deploy
scripts/windows/deploy.sh "$qt" "$build/project" "$deploy" "$build/deploy.nsh"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/project/CMakeCache.txt")
installer=$build/Brimsel-$version-setup.exe
makensis -V2 -DVERSION="$version" -DSOURCE="$deploy" -DFILES="$build/deploy.nsh" \
  -DOUTFILE="$installer" -DICON="$root/shell/resources/brimsel.ico" \
  "$root/scripts/windows/brimsel.nsi"
cp "$deploy/brimsel.exe" "$deploy/brimsel-cli.exe" "$build/"
mark "folder that ships, installer" "$step"
step=$SECONDS

# The programs the Wine runs use: the shipped ones, with the patched Qt Serial Port DLL in
# place of the shipped one.
wine_programs=$build/wine-programs
rm -rf "$wine_programs"
cp -r "$deploy" "$wine_programs"
cp "$wine_serialport/bin/Qt6SerialPort.dll" "$wine_programs/Qt6SerialPort.dll"
cmp -s "$deploy/Qt6SerialPort.dll" "$wine_programs/Qt6SerialPort.dll" &&
  { echo "test-windows: the Wine-patched Qt6SerialPort.dll is the shipped one" >&2; exit 1; }

# The device runs play the simulator and compare with brimsel-cli built for Linux: the
# test command's build when there is one, else one configured here for those two programs.
export LINUX_BUILD_DIR=${LINUX_BUILD_DIR:-$root/build}
if [ ! -f "$LINUX_BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$LINUX_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler_launcher[@]}" \
    -DBRIMSEL_BUILD_TESTS=OFF -DBRIMSEL_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$LINUX_BUILD_DIR" -j"$jobs" --target brimsel-sim brimsel-cli >/dev/null
mark "Linux simulator and brimsel-cli" "$step"
step=$SECONDS

# One Wine prefix and one Wine server for the whole run (see scripts/windows/wine.sh).
. scripts/windows/wine.sh
start_wine "$build/wine"
trap stop_wine EXIT
mark "Wine start" "$step"
step=$SECONDS

# The tests, listed under Wine when ctest runs them, find Qt's DLLs (and through them its
# plugins) on Wine's path; nothing else run here is given that path. A test program Wine
# did not start is run once more (scripts/windows/test-under-wine.sh); each such rerun is
# said here, whether or not the suite passed.
restarts=$build/wine-restarts.log
rm -f "$restarts"
status=0
WINEPATH=$(windows_path "$qt/bin") BRIMSEL_WINE_RESTART_LOG=$restarts \
  ctest --test-dir "$build/project" --output-on-failure -j"$jobs" --timeout 180 || status=$?
if [ -s "$restarts" ]; then
  echo "Wine did not start these test programs the first time:"
  cat "$restarts"
fi
[ "$status" -eq 0 ] || exit "$status"
mark "tests under Wine" "$step"
step=$SECONDS

scripts/windows/installer-check.sh "$installer" "$version" "$deploy"
mark "installer under Wine" "$step"
step=$SECONDS

scripts/windows/device-runs.sh "$wine_programs" "$build"
mark "programs against the simulated device" "$step"

mark "Windows, in all"
printf 'Windows: %s\n' "${timings[@]}"
