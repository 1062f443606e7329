#!/usr/bin/env bash
# The installer as a technician's machine meets it, under Wine (started by the caller, see
# wine.sh): a silent install with the PATH entry that lays out every file of the shipped
# folder (the programs, Qt's DLLs and plugins, the notices), the installed brimsel-cli.exe
# --version, the window started from its installed place (with nothing on Wine's path: what
# it needs is in its folder or is Windows), then a silent uninstall that removes the files,
# the Start menu entry, the Apps & features entry and the PATH entry, and leaves the user's
# settings.
#   installer-check.sh INSTALLER VERSION SHIPPED_FOLDER
set -euo pipefail
cd "$(dirname "$0")/../.."
installer=$1
version=$2
shipped=$3
. scripts/windows/wine.sh
unset WINEPATH

fail() {  # keeps what the screen showed beside the installer
  echo "installer check: $*" >&2
  screenshot "$(dirname "$installer")/installer-failure.png" || true
  exit 1
}
reg_value() {  # KEY NAME: the value's data, empty when there is none
  wine_run 60 reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brimsel'
environment_key='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
settings_key='HKCU\Software\Tarvelon\Brimsel'
installed="$WINEPREFIX/drive_c/Program Files/Brimsel"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Brimsel.lnk"

# The technician's own settings, there before the install and to be kept after removal.
wine_run 60 reg add "$settings_key" /v ComPort /t REG_SZ /d COM7 /f >/dev/null
wine_run 60 reg add "$settings_key" /v Device /t REG_DWORD /d 1 /f >/dev/null

wine_run 180 "$installer" /S /ADDTOPATH || fail "the silent install failed ($?)"
while read -r file; do
  cmp -s "$shipped/$file" "$installed/$file" || fail "$file is not in Program Files\\Brimsel as shipped"
done < <(cd "$shipped" && find . -type f | sed 's|^\./||')
for file in brimsel.exe brimsel-cli.exe Qt6Core.dll platforms/qwindows.dll licenses/THIRD-PARTY-NOTICES.txt uninstall.exe; do
  [ -f "$installed/$file" ] || fail "$file is not in Program Files\\Brimsel"
done
[ -f "$shortcut" ] || fail "no Start menu entry"
[ "$(reg_value "$uninstall_key" DisplayVersion)" = "$version" ] || fail "Apps & features does not list $version"
[ -n "$(reg_value "$uninstall_key" UninstallString)" ] || fail "no uninstall command registered"
reg_value "$environment_key" Path | grep -qiF 'C:\Program Files\Brimsel' || fail "the PATH entry is missing"

out=$(wine_run 60 "$installed/brimsel-cli.exe" --version | tr -d '\r') || fail "installed brimsel-cli.exe --version failed"
grep -qF "$version" <<<"$out" || fail "installed brimsel-cli.exe --version says '$out'"

# The window from its installed place, on the run's virtual screen: it shows itself, then closes
# when asked as the desktop asks (WM_CLOSE).
wine_window "$installed/brimsel.exe" >/dev/null 2>&1
window=$!
wait_for_window "Менеджер файлов" 60 || { kill "$window" 2>/dev/null; fail "the installed window did not show"; }
wine_run 30 taskkill /IM brimsel.exe >/dev/null 2>&1 || true
for _ in $(seq 1 100); do kill -0 "$window" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$window" 2>/dev/null; then kill "$window"; fail "the window did not close when asked"; fi

# The uninstaller copies itself away and returns at once: wait for its work to show.
wine_run 60 "$installed/uninstall.exe" /S || fail "the silent uninstall failed ($?)"
for _ in $(seq 1 150); do [ -e "$installed" ] || break; sleep 0.2; done
[ ! -e "$installed" ] || fail "Program Files\\Brimsel is still there: $(ls "$installed")"
[ ! -e "$shortcut" ] || fail "the Start menu entry is still there"
wine_run 60 reg query "$uninstall_key" >/dev/null 2>&1 && fail "Apps & features still lists Brimsel"
reg_value "$environment_key" Path | grep -qiF 'Program Files\Brimsel' && fail "the PATH entry is still there"
[ "$(reg_value "$settings_key" ComPort)" = COM7 ] || fail "the user's settings were removed"
echo "installer: installs, runs and uninstalls under Wine, the user's settings kept"
