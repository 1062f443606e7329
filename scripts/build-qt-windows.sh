#!/usr/bin/env bash
# Qt for 64-bit Windows, built once with MinGW-w64 and kept: Debian's qt6-base source (the
# same version as the build machine's Qt tools, which a cross build runs) and Qt Serial Port
# of the same version from the vendored upstream archive, as DLLs (release; the MinGW runtime
# linked into each, see the toolchain file), into a prefix outside the checkout. Prints the
# prefix on its last line of standard output.
#
#   scripts/build-qt-windows.sh            # build if missing, print the prefix
#   scripts/build-qt-windows.sh --wine-test-serialport
#                                          # also (and then only print) a second Qt Serial
#                                          # Port prefix built with the Wine patch, for the
#                                          # tests that run the programs under Wine
#   scripts/build-qt-windows.sh --archive DIR
#                                          # both prefixes (built if missing) into
#                                          # DIR/qt-<version>-mingw-<key>.tar.xz
#
# Before building, a matching archive is unpacked instead: qt-<version>-mingw-<key>.tar.xz
# in BRIMSEL_QT_ARCHIVES (by default ../shared/cache beside the checkout), taken only when
# the key inside it (the hash of its .brimsel-key-inputs) is the key computed here and it
# was made in this cache folder. Without one, Qt is built from source as before.
#
# The prefix is /var/cache/brimsel/qt-<version>-mingw-<key> (BRIMSEL_QT_CACHE overrides the
# folder). The key is taken from what decides the build's result: the Qt version, the
# compiler's version, the toolchain file and the configure switches below (not from the rest
# of this script, so a change in its comments or messages rebuilds nothing). A prefix is
# complete once its marker file is written, after the install; until then it is rebuilt.
# Qt writes the prefix's absolute path into target_qt.conf and the .prl files: a cached
# prefix must be restored to the same path.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

want_wine_serialport=0
archive_out=""
case "${1:-}" in
  --wine-test-serialport) want_wine_serialport=1 ;;
  --archive)
    [ -n "${2:-}" ] || { echo "build-qt-windows: --archive needs a folder" >&2; exit 2; }
    archive_out=$(mkdir -p "$2" && cd "$2" && pwd)
    want_wine_serialport=1
    ;;
  "") ;;
  *) echo "build-qt-windows: unknown option $1" >&2; exit 2 ;;
esac

. scripts/install-missing.sh
install_missing g++-mingw-w64-x86-64-posix cmake ninja-build dpkg-dev xz-utils \
  qt6-base-dev qt6-base-dev-tools

vendor=${BRIMSEL_VENDOR_DIR:-$root/../shared/vendor}
serialport_archive=$vendor/qtserialport-everywhere-src-6.4.2.tar.xz
toolchain=$root/cmake/mingw-w64-x86_64.cmake
wine_patch=$root/cmake/qtserialport-wine-waitcommevent.patch
jobs=${JOBS:-2}

# The host's Qt tools (moc, rcc, uic) run in the cross build, so the source must be theirs.
qt_deb_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
qt_version=${qt_deb_version%%+*}
compiler=$(x86_64-w64-mingw32-g++-posix --version | head -1)
mingw_runtime=$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev 2>/dev/null || echo unknown)

# qtbase: shared, release, only what Core, Gui, Widgets, Network and Test need, third-party
# code from Qt's own tree. Network carries the ports reached over TCP (socket://, rfc2217://);
# it goes without TLS (no OpenSSL for MinGW here, and neither kind of port uses it). Beyond that: Debian's repacked source lacks wintab.h (tablet events off);
# the Windows platform plugin refers to QOpenGLStaticContext unless OpenGL is off entirely
# (dynamicgl too); without Direct2D, DirectWrite 3 leaves QWindowsDirectWriteFontDatabase
# unresolved. HarfBuzz is left out: the programs show Russian and Latin text, which Qt lays
# out without it, and it alone took a sixth of the build's compiler time. No image-format
# plugin either: the window's icons are PNG, which Qt Gui reads itself. FreeType stays, as
# the offscreen platform the Windows tests run on needs it.
qtbase_options=(
  -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=ON -DFEATURE_ssl=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_icu=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
  -DFEATURE_harfbuzz=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF
)
serialport_options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON)

key_inputs() {
  echo "$qt_deb_version"
  echo "$compiler"
  echo "$mingw_runtime"
  sha256sum <"$toolchain"
  sha256sum <"$serialport_archive"
  printf '%s\n' "${qtbase_options[@]}" -- "${serialport_options[@]}"
}
key=$(key_inputs | sha256sum | cut -c1-12)
patch_key=$(sha256sum <"$wine_patch" | cut -c1-12)

cache=${BRIMSEL_QT_CACHE:-/var/cache/brimsel}
mkdir -p "$cache" 2>/dev/null && [ -w "$cache" ] || cache=${XDG_CACHE_HOME:-$HOME/.cache}/brimsel
mkdir -p "$cache"
prefix=$cache/qt-$qt_version-mingw-$key
marker=$prefix/.brimsel-complete

# One build at a time per cache folder; a second run waits and then finds the prefix.
exec 9>"$cache/.lock"
flock 9

log() { echo "build-qt-windows: $*" >&2; }
log "key $key (Qt $qt_deb_version, $compiler, MinGW runtime $mingw_runtime)"

archives=${BRIMSEL_QT_ARCHIVES:-$root/../shared/cache}
archive_name=qt-$qt_version-mingw-$key.tar.xz
wine_prefix=$prefix-wine-serialport-$patch_key

# Unpacks a matching archive into the cache; false (and the cache untouched) when there is
# none or it does not match. Qt wrote the absolute path of the folder it was built in into
# its prefixes, so an archive is only good in the folder it was made in.
restore_archive() {
  local archive=$archives/$archive_name
  [ -f "$archive" ] || { log "no archive $archive_name in $archives: building from source"; return 1; }
  log "archive $archive sha256 $(sha256sum <"$archive" | cut -c1-64)"
  local unpack=$cache/unpack-$key
  rm -rf "$unpack"
  mkdir -p "$unpack"
  if ! tar -xJf "$archive" -C "$unpack"; then
    log "archive $archive_name does not unpack: building from source"
    rm -rf "$unpack"
    return 1
  fi
  local inputs=$unpack/qt-$qt_version-mingw-$key/.brimsel-key-inputs
  local made_in=/var/cache/brimsel
  [ -f "$unpack/qt-$qt_version-mingw-$key/.brimsel-cache-dir" ] &&
    made_in=$(cat "$unpack/qt-$qt_version-mingw-$key/.brimsel-cache-dir")
  if [ ! -f "$inputs" ] || [ "$(sha256sum <"$inputs" | cut -c1-12)" != "$key" ]; then
    log "archive $archive_name holds another key: building from source"
  elif [ "$(cd "$made_in" 2>/dev/null && pwd -P)" != "$(cd "$cache" && pwd -P)" ]; then
    log "archive $archive_name was made in $made_in, the cache is $cache: building from source"
  elif [ ! -f "$unpack/qt-$qt_version-mingw-$key/.brimsel-complete" ]; then
    log "archive $archive_name holds an incomplete prefix: building from source"
  else
    rm -rf "$prefix" "$wine_prefix"
    mv "$unpack/qt-$qt_version-mingw-$key" "$prefix"
    [ -d "$unpack/${wine_prefix##*/}" ] && mv "$unpack/${wine_prefix##*/}" "$wine_prefix"
    rm -rf "$unpack"
    log "Qt for MinGW-w64 unpacked from $archive_name into $prefix"
    return 0
  fi
  rm -rf "$unpack"
  return 1
}

run_logged() {  # LOGFILE COMMAND...: the command's output into the log, shown on failure
  local logfile=$1; shift
  "$@" >>"$logfile" 2>&1 || { tail -n 60 "$logfile" >&2; log "failed, log in $logfile"; exit 1; }
}

# Qt Serial Port from the vendored archive, into PREFIX, optionally with a patch.
build_serialport() {  # WORK DEST_PREFIX [PATCH]
  local work=$1 dest=$2 patch=${3:-}
  rm -rf "$work/serialport"
  mkdir -p "$work/serialport"
  tar -xJf "$serialport_archive" -C "$work/serialport" --strip-components=1
  [ -z "$patch" ] || patch -d "$work/serialport" -p1 --forward <"$patch" >&2
  run_logged "$work/serialport.log" "$prefix/bin/qt-cmake" -S "$work/serialport" \
    -B "$work/serialport-build" -G Ninja "${serialport_options[@]}" \
    -DCMAKE_INSTALL_PREFIX="$dest"
  run_logged "$work/serialport.log" cmake --build "$work/serialport-build" -j"$jobs"
  run_logged "$work/serialport.log" cmake --install "$work/serialport-build"
}

[ -f "$marker" ] || restore_archive || true

if [ ! -f "$marker" ]; then
  started=$SECONDS
  [ -f "$serialport_archive" ] || { log "missing $serialport_archive (set BRIMSEL_VENDOR_DIR)"; exit 1; }
  work=$cache/work-$key
  rm -rf "$prefix" "$work"
  mkdir -p "$work"
  log "building Qt $qt_version for MinGW-w64 into $prefix (log in $work/*.log)"

  # The source of the installed version, from the archive the machine's packages come
  # from: a deb-src line beside its deb line when there is none.
  if ! apt-get source --print-uris "qt6-base=$qt_deb_version" >/dev/null 2>&1; then
    sources=/etc/apt/sources.list.d/brimsel-deb-src.sources
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    uri=$(grep -hE '^\s*URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null |
      awk '{print $2}' | grep -E '/debian/?$' | head -1 || true)
    [ -n "$uri" ] || uri=$(grep -hE '^\s*deb\s' /etc/apt/sources.list 2>/dev/null |
      awk '{print $2}' | grep -E '/debian/?$' | head -1 || true)
    [ -n "$uri" ] || uri=http://deb.debian.org/debian
    log "adding a deb-src line for $uri $codename"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    printf 'Types: deb-src\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$uri" "$codename" "$codename" | $sudo tee "$sources" >/dev/null
    $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
  fi
  (cd "$work" && run_logged "$work/source.log" apt-get source -qq "qt6-base=$qt_deb_version")
  qtbase_src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
  [ -n "$qtbase_src" ] || { log "apt-get source left no qt6-base folder in $work"; exit 1; }

  run_logged "$work/qtbase.log" cmake -S "$qtbase_src" -B "$work/qtbase-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" "${qtbase_options[@]}"
  run_logged "$work/qtbase.log" cmake --build "$work/qtbase-build" -j"$jobs"
  run_logged "$work/qtbase.log" cmake --install "$work/qtbase-build"
  build_serialport "$work" "$prefix"

  key_inputs >"$prefix/.brimsel-key-inputs"
  echo "$cache" >"$prefix/.brimsel-cache-dir"
  rm -rf "$work"
  touch "$marker"
  log "Qt for MinGW-w64 built in $((SECONDS - started)) s"
fi

# Qt Serial Port again, carrying the patch for Wine's missing completion packet, into a
# prefix of its own that only the Wine runs' build uses; shipped programs and the installer
# link the unpatched one above.
if [ "$want_wine_serialport" = 1 ]; then
  if [ ! -f "$wine_prefix/.brimsel-complete" ]; then
    work=$cache/work-$key-wine
    rm -rf "$wine_prefix" "$work"
    mkdir -p "$work"
    build_serialport "$work" "$wine_prefix" "$wine_patch"
    rm -rf "$work"
    touch "$wine_prefix/.brimsel-complete"
  fi
  if [ -n "$archive_out" ]; then
    # Both prefixes under the names this script looks for, so another machine's run of it
    # unpacks the archive into the same cache folder.
    out=$archive_out/$archive_name
    tar -cf - -C "$cache" "${prefix##*/}" "${wine_prefix##*/}" | xz -T"$jobs" -9 >"$out.part"
    mv "$out.part" "$out"
    log "archive $out sha256 $(sha256sum <"$out" | cut -c1-64)"
    echo "$out"
    exit 0
  fi
  echo "$wine_prefix"
  exit 0
fi

echo "$prefix"
