#!/usr/bin/env bash
# Installs what the build needs (only what is missing) and builds into build/.
# Usage: scripts/setup.sh [extra cmake arguments]
#   BUILD_DIR      the build folder (build)
#   BUILD_TYPE     the CMake build type (RelWithDebInfo), unless
#   PACKAGE_FLAGS=1  configures as the Debian package is built (scripts/package-flags.sh),
#                  so scripts/package.sh can package this very build
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev
  qt6-base-dev qt6-serialport-dev libqt6serialport6 qt6-translations-l10n
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils fonts-dejavu-core ser2net
  bash-completion ccache
)
. scripts/install-missing.sh
install_missing "${packages[@]}"

BUILD_DIR=${BUILD_DIR:-build}
flags=(-DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}")
if [ "${PACKAGE_FLAGS:-0}" = 1 ]; then
  . scripts/package-flags.sh
  package_flags
  flags=("${package_cmake_flags[@]}")
fi
. scripts/compiler-cache.sh
flags+=("${compiler_launcher[@]}")
cmake -S . -B "$BUILD_DIR" -G Ninja "${flags[@]}" "$@"
cmake --build "$BUILD_DIR" -j"$(nproc)"
