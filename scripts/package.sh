#!/usr/bin/env bash
# Makes the Debian package dist/brimsel_<version>_amd64.deb from the CMake install rules:
# a release build of the three programs with Debian's hardening flags, then CPack's DEB
# generator, whose dependencies come from the binaries (dpkg-shlibdeps). Prints the
# package's path on its last line.
# Usage: scripts/package.sh
#   It packages build/ when the test command configured it as the package is built
#   (PACKAGE_FLAGS=1 scripts/setup.sh), else a build of its own in build-package/ (without
#   tests or benchmarks); $PACKAGE_BUILD_DIR names the folder outright.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev file gzip
  qt6-base-dev qt6-serialport-dev libqt6serialport6
)
. scripts/install-missing.sh
install_missing "${packages[@]}"

. scripts/package-flags.sh
package_flags
. scripts/compiler-cache.sh

# The test command's build, when it was configured as the package is: the package then
# holds the very programs the suite tested. Otherwise a release build of its own.
build=${PACKAGE_BUILD_DIR:-}
if [ -z "$build" ]; then
  build=build-package
  grep -qs '^BRIMSEL_PACKAGE_BUILD:BOOL=ON' build/CMakeCache.txt && build=build
fi
if ! grep -qs '^BRIMSEL_PACKAGE_BUILD:BOOL=ON' "$build/CMakeCache.txt"; then
  timeout 3600 cmake -S . -B "$build" -G Ninja "${package_cmake_flags[@]}" \
    -DBRIMSEL_BUILD_TESTS=OFF -DBRIMSEL_BUILD_BENCH=OFF -DBRIMSEL_UNITY_BUILD=ON "${compiler_launcher[@]}" >/dev/null
fi
echo "package.sh: packaging the build in $build" >&2
timeout 3600 cmake --build "$build" -j"$(nproc)" --target brimsel brimsel-cli brimsel-sim brimsel_packaged_docs

rm -rf "$build/packages"
(cd "$build" && timeout 900 cpack -G DEB >/dev/null)
mkdir -p dist
deb=$(find "$build/packages" -maxdepth 1 -name 'brimsel_*.deb' -print -quit)
[ -n "$deb" ] || { echo "package.sh: cpack made no package" >&2; exit 1; }
cp "$deb" dist/
echo "dist/$(basename "$deb")"
