#!/usr/bin/env bash
# The folder that ships: the two programs laid out as Qt's own deployment lays them out,
# the Qt DLLs beside them and the plugins the window loads in folders of their own, and the
# third-party notices in licenses/. Then every executable and DLL in it is checked: what it
# imports is in the folder or is part of Windows, never a DLL of Qt's or of MinGW's runtime
# from elsewhere. Writes the installer's list of them (NSIS_INCLUDE: the macros
# InstallFiles and RemoveFiles), so that it installs and removes exactly these files.
#   deploy.sh QT_PREFIX PROJECT_BUILD_FOLDER DESTINATION NSIS_INCLUDE
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
qt=$1
project=$2
dest=$3
nsis_include=$4

fail() { echo "deploy: $*" >&2; exit 1; }

rm -rf "$dest"
mkdir -p "$dest/platforms" "$dest/styles" "$dest/licenses"
cp "$project/shell/brimsel.exe" "$project/cli/brimsel-cli.exe" "$dest/"
for module in Core Gui Widgets Network SerialPort; do
  cp "$qt/bin/Qt6$module.dll" "$dest/"
done
# The Windows platform, without which the window does not start, and the native look of
# the widgets (without it Qt falls back to a style of its own).
cp "$qt/plugins/platforms/qwindows.dll" "$dest/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$dest/styles/"
"$root/scripts/windows/notices.sh" "$qt" "$dest/licenses"
# Symbol tables are no use to a technician and make up a third of the DLLs.
find "$dest" \( -iname '*.exe' -o -iname '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# What the folder's files import, checked against the folder and the DLLs a Qt or MinGW
# build leaves elsewhere on the build machine (the ones a technician's Windows lacks).
foreign=$(
  { find "$qt" -iname '*.dll'
    find /usr/x86_64-w64-mingw32 /usr/lib/gcc/x86_64-w64-mingw32 -iname '*.dll' 2>/dev/null || true
  } | xargs -r -n1 basename | tr 'A-Z' 'a-z' | sort -u
)
present=$(find "$dest" -iname '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z' | sort -u)
faults=""
while IFS= read -r -d '' file; do
  while read -r dll; do
    if grep -qxF "$dll" <<<"$present"; then continue; fi
    if grep -qxF "$dll" <<<"$foreign" || grep -qE '^(qt6|libstdc|libgcc|libwinpthread)' <<<"$dll"; then
      faults+="${file#"$dest"/} needs $dll, which is not in the folder"$'\n'
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$file" | awk '/DLL Name:/ {print tolower($3)}')
done < <(find "$dest" \( -iname '*.exe' -o -iname '*.dll' \) -print0)
[ -z "$faults" ] || fail "$faults"

# Folders first to last on install, files before their folders on removal.
mapfile -t files < <(cd "$dest" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
{
  echo '!macro InstallFiles'
  last=none
  for f in "${files[@]}"; do
    dir=$(dirname "$f")
    [ "$dir" = . ] && dir="" || dir="\\${dir//\//\\}"
    [ "$dir" = "$last" ] || { echo "  SetOutPath \"\$INSTDIR$dir\""; last=$dir; }
    echo "  File \"\${SOURCE}\\${f//\//\\}\""
  done
  echo '  SetOutPath "$INSTDIR"'
  echo '!macroend'
  echo '!macro RemoveFiles'
  for f in "${files[@]}"; do echo "  Delete \"\$INSTDIR\\${f//\//\\}\""; done
  (cd "$dest" && find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort -r) |
    while read -r d; do echo "  RMDir \"\$INSTDIR\\${d//\//\\}\""; done
  echo '!macroend'
} >"$nsis_include"
echo "deploy: ${#files[@]} files in $dest, nothing needed from outside it but Windows"
