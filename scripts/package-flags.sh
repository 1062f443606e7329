# Sourced by the scripts: package_flags fills the array `package_cmake_flags` with the
# configuration the Debian package is built with: a release build installed under /usr with
# the flags Debian builds its own packages with (fortified functions, stack protector,
# read-only relocations, immediate binding). The test build uses the same, so the programs
# the suite tests are the ones the package ships.
package_flags() {
  local cppflags cxxflags ldflags
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cppflags=$(dpkg-buildflags --get CPPFLAGS)
  cxxflags="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
  ldflags=$(dpkg-buildflags --get LDFLAGS)
  package_cmake_flags=(
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
    -DBRIMSEL_PACKAGE_BUILD=ON
  )
}
