# Sourced by the scripts that build: the compiler cache (ccache, which scripts/setup.sh
# installs), as CMake launcher arguments in compiler_launcher, empty where there is none.
# Paths below the checkout are hashed relative to it and the build folder is left out of
# the hash, so a second clone or a fresh CI checkout elsewhere on the machine hits the
# objects an earlier one compiled (their debug information then names that first folder).
compiler_launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
  compiler_launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
