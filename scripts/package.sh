#!/usr/bin/env bash
# Makes the Debian package dist/brimsel_<version>_amd64.deb from the CMake install rules:
# a release build of the three programs (without tests or benchmarks) with Debian's
# hardening flags, then CPack's DEB generator, whose dependencies come from the binaries
# (dpkg-shlibdeps). Prints the package's path on its last line.
# Usage: scripts/package.sh            (build folder: build-package, or $PACKAGE_BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev file gzip
  qt6-base-dev qt6-serialport-dev libqt6serialport6
)
. scripts/install-missing.sh
install_missing "${packages[@]}"

build=${PACKAGE_BUILD_DIR:-build-package}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# The flags Debian builds its own packages with: fortified functions, stack protector,
# read-only relocations, immediate binding.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)

timeout 3600 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
  -DBRIMSEL_BUILD_TESTS=OFF -DBRIMSEL_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
timeout 3600 cmake --build "$build" -j"$(nproc)" --target brimsel brimsel-cli brimsel-sim brimsel_packaged_docs

rm -rf "$build/packages"
(cd "$build" && timeout 900 cpack -G DEB >/dev/null)
mkdir -p dist
deb=$(find "$build/packages" -maxdepth 1 -name 'brimsel_*.deb' -print -quit)
[ -n "$deb" ] || { echo "package.sh: cpack made no package" >&2; exit 1; }
cp "$deb" dist/
echo "dist/$(basename "$deb")"
