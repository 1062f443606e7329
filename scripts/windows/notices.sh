#!/usr/bin/env bash
# The third-party notices that ship with the Windows programs, into a folder: what of
# others' work is inside (Qt's libraries as DLLs under the LGPL version 3, the MinGW-w64
# runtime and GCC's runtime libraries linked into every executable and DLL), their licence
# texts, and where their source is. The licensing of every file of each source comes from
# the Debian packages whose source was built, so it is complete and of the same version.
#   notices.sh QT_PREFIX DESTINATION
set -euo pipefail
qt=$1
dest=$2
mkdir -p "$dest"

fail() { echo "notices: $*" >&2; exit 1; }
copy() {  # FROM TO
  [ -f "$1" ] || fail "missing $1 (its package is not installed)"
  cp "$1" "$dest/$2"
}

version_of() { dpkg-query -W -f='${Version}' "$1"; }
qt_source=$(version_of qt6-base-dev)
gcc_source=$(version_of gcc-mingw-w64-x86-64-posix-runtime)
mingw_source=$(version_of mingw-w64-x86-64-dev)
qt_version=${qt_source%%+*}

copy /usr/share/common-licenses/LGPL-3 LGPL-3.txt
copy /usr/share/common-licenses/GPL-3 GPL-3.txt
copy /usr/share/doc/libqt6core6/copyright Qt-qtbase-copyright.txt
copy /usr/share/doc/libqt6serialport6/copyright Qt-serialport-copyright.txt
copy /usr/share/doc/mingw-w64-x86-64-dev/copyright MinGW-w64-runtime-copyright.txt
copy /usr/share/doc/gcc-mingw-w64-base/copyright GCC-runtime-copyright.txt

# Windows' Notepad reads these; CRLF line ends throughout.
{
  cat <<EOF
Brimsel: third-party software
=============================

Brimsel is made by Tarvelon. The Windows programs in this folder contain or use the
following software of others, under the licences named. The licence texts are in this
folder.

1. Qt $qt_version (The Qt Company Ltd and other contributors)
   Files: Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, Qt6Network.dll, Qt6SerialPort.dll,
          platforms\\qwindows.dll, styles\\qwindowsvistastyle.dll
   Licence: GNU Lesser General Public License version 3 (LGPL-3.txt), which adds to the
   GNU General Public License version 3 (GPL-3.txt). Qt's libraries include further code
   under their own licences (zlib, libpng, FreeType, PCRE2, double-conversion and
   others); every file of the source and its licence is listed in
   Qt-qtbase-copyright.txt and Qt-serialport-copyright.txt.
   Source: Qt Base is built from Debian's source package qt6-base, version $qt_source
   ("apt-get source qt6-base=$qt_source" on Debian 12, or
   https://snapshot.debian.org/package/qt6-base/$qt_source/); Qt Serial Port from the
   upstream archive qtserialport-everywhere-src-$qt_version.tar.xz
   (https://download.qt.io/archive/qt/${qt_version%.*}/$qt_version/submodules/).
   Both unchanged, built as release DLLs with MinGW-w64.
   Brimsel uses Qt only through these DLLs. You may replace them with your own build of Qt
   $qt_version (or a compatible later Qt 6) for MinGW-w64 x86-64: put your DLLs in their
   place and Brimsel uses them.

2. GCC's runtime libraries (libgcc, libstdc++), GCC ${gcc_source%%-*}
   Linked into brimsel.exe, brimsel-cli.exe and the DLLs above.
   Licence: GNU General Public License version 3 with the GCC Runtime Library Exception
   version 3.1, which allows this linking (GCC-runtime-copyright.txt).
   Source: Debian's source package gcc-mingw-w64, version $gcc_source.

3. The MinGW-w64 runtime and winpthreads, version ${mingw_source%%-*}
   Linked into brimsel.exe, brimsel-cli.exe and the DLLs above.
   Licence: the Zope Public License 2.1, MIT-style licences and public domain dedications
   listed in MinGW-w64-runtime-copyright.txt.
   Source: Debian's source package mingw-w64, version $mingw_source.
EOF
} | sed 's/$/\r/' >"$dest/THIRD-PARTY-NOTICES.txt"
for f in "$dest"/*.txt; do
  [ "$f" = "$dest/THIRD-PARTY-NOTICES.txt" ] || sed -i 's/\r\?$/\r/' "$f"
done
