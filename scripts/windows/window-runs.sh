#!/usr/bin/env bash
# brimsel.exe against the simulated console under Wine (started by the caller, see
# wine.sh), on a virtual X server, driven as a technician drives it: the settings in Wine's
# registry name COM5 and the console; the window shows the device's listing (screenshot
# kept as OUTPUT/brimsel-window.png), then a refresh, an upload, a refresh by F5 and an
# image write through its buttons, keys and file dialogs; a second, larger image write is
# stopped part-way with Escape (screenshot of its progress text kept as
# OUTPUT/brimsel-progress.png) and F5 reads the listing again on the line it closed; then
# its settings dialog's port search (screenshot kept as OUTPUT/brimsel-settings.png). The
# simulator paces its bytes at the console's rate. What reached the device is read from
# the simulator's trace.
#   window-runs.sh BRIMSEL_EXE OUTPUT_FOLDER
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
window_exe=$(realpath "$1")
out=$(realpath "$2")
. scripts/windows/wine.sh
linux=${LINUX_BUILD_DIR:-$root/build}
sim=$linux/tools/brimsel-sim
work=$out/window-runs
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# A failure names the windows up at that moment: a box nobody waited for shows there.
fail() {
  echo "window runs: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    screenshot "$work/failure.png"
    local id names=()
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do names+=("\"$(xdotool getwindowname "$id")\""); done
    echo "window runs: windows shown: ${names[*]:-none}" >&2
  fi
  exit 1
}
count() { grep -c -- "$1" window.trace || true; }
wait_until() {  # SECONDS COMMAND...: until the command succeeds; false at the limit
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.3
  done
}
wait_for() {  # SECONDS WHAT COMMAND...: until the command succeeds
  local limit=$1 what=$2; shift 2
  wait_until "$limit" "$@" || fail "waited $limit s for $what"
}
at_least() { (($(count "$1") >= $2)); }
boxes() { xdotool search --onlyvisible --name "^Warning$" 2>/dev/null || true; }
box_up() { boxes | head -n 1; }
box_shown() { [ -n "$(box_up)" ]; }
# Gives a window just shown the keyboard focus and lets it paint: its controls take keys
# only then.
take_keys() {  # ID
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  sleep 1
}
# Answers the window's box (its title "Warning") with Return until it has gone: a key
# pressed while Wine is still showing it is lost.
dismiss_box() {  # WHAT
  wait_until 60 box_shown || fail "no box showed: $1"
  local id deadline=$((SECONDS + 30))
  while id=$(box_up) && [ -n "$id" ]; do
    ((SECONDS < deadline)) || fail "$1 did not go with Return"
    take_keys "$id"
    xdotool key Return
    sleep 1
  done
}
# A box nobody waited for: on a loaded machine Wine's serial port turns exchanges round
# slowly enough for the window's note on a slow adapter (once a run; seen after the first
# listing and after the upload, before Wine had painted it). It is answered, and said with
# a screenshot, before the window is given a key or a click, so that the key does not go
# to the box.
clear_boxes() {
  box_shown || return 0
  screenshot "$work/unasked-box-$SECONDS.png"
  echo "window runs: a box nobody waited for was answered (screenshot in $work)"
  dismiss_box "a box nobody waited for"
}

head -c 300 /dev/urandom >window-data.bin
head -c 8192 /dev/urandom >window-main.fwb
# The largest image there is: long enough to be stopped part-way.
head -c 65535 /dev/urandom >window-stopped.fwb

"$sim" --device console --samples --pace --link window.line --trace 2>window.trace >/dev/null &
sim_pid=$!
window_pid=
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  kill "$sim_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 1 100); do [ -e window.line ] && break; sleep 0.1; done
ln -sfn "$(readlink -f window.line)" "$WINEPREFIX/dosdevices/com5"

settings_key='HKCU\Software\Tarvelon\Brimsel'
wine_run 60 reg add "$settings_key" /v ComPort /t REG_SZ /d COM5 /f >/dev/null
wine_run 60 reg add "$settings_key" /v Device /t REG_DWORD /d 0 /f >/dev/null

wine_window "$window_exe" >window.out 2>&1
window_pid=$!
wait_for_window "Менеджер файлов" 60 || fail "the window did not show"
window=$(xdotool search --onlyvisible --name "Менеджер файлов" | head -1)

# Shown, it reads the listing: entries and the free memory.
wait_for 60 "the listing to be read" at_least "free memory request" 1
sleep 1  # the window paints the listing on its next turn
screenshot "$out/brimsel-window.png"

# The toolbar's buttons, by their places in the window (client coordinates).
click() {
  clear_boxes
  xdotool mousemove --window "$window" "$1" "$2" click 1
}
refresh=(212 14) write_image=(292 14) add_file=(355 14) settings=(139 14)

# The windows shown now, to tell a dialog from them once it is up.
shown() { xdotool search --onlyvisible --name '' 2>/dev/null | sort || true; }
# A window shown since BEFORE (what `shown` gave then), left in the caller's `id`:
# shown_since leaves out boxes (titled "Warning"), for a dialog that is no box.
new_since() { id=$(comm -13 <(echo "$1") <(shown) | tail -n 1) && [ -n "$id" ]; }
shown_since() {
  id=$(comm -13 <(echo "$1") <(shown) | grep -vxF -f <(boxes) | tail -n 1) && [ -n "$id" ]
}
dialog_or_box() { shown_since "$1" || box_shown; }
# Keys sent before a dialog is up are lost, and under load Wine takes seconds to show one
# (a file dialog has no title to wait for): waits for a window shown since BEFORE, leaves
# it in `dialog_id` and gives it the keyboard focus. A box nobody waited for that comes up
# meanwhile is answered.
shown_since_or_clear() { shown_since "$1" || { clear_boxes; false; }; }
dialog_up() {  # WHAT BEFORE
  local id=
  wait_until 60 shown_since_or_clear "$2" || fail "waited 60 s for $1"
  dialog_id=$id
  take_keys "$id"
}
# Runs CLICK (a command and its arguments) and waits for the dialog it brings, as
# dialog_up. The box nobody waited for can come up just as CLICK is made and take it (the
# window is blocked while the box is up): when the box shows and no dialog, the box is
# answered and CLICK made again. A CLICK that did reach the window under the box is not
# made twice: its dialog, once up, blocks the window in turn.
open_dialog() {  # WHAT CLICK...
  local what=$1 before try id=
  shift
  before=$(shown)
  for try in 1 2 3; do
    "$@"
    wait_until 60 dialog_or_box "$before" || fail "waited 60 s for $what"
    shown_since "$before" && break
    clear_boxes
    echo "window runs: a box took the click for $what; clicked again" >&2
  done
  dialog_up "$what" "$before"
}
gone() { ! shown | grep -qx "$1"; }
# Runs COMMAND (keys for the dialog ID) until the dialog has gone: under load Wine shows a
# dialog a while before its controls take keys, and keys pressed then are lost (a file
# dialog was seen keeping an empty name field after its path and Return were typed).
until_gone() {  # WHAT ID COMMAND...
  local what=$1 id=$2 try
  shift 2
  for try in 1 2 3; do
    "$@"
    wait_until 20 gone "$id" && return 0
    echo "window runs: $what was still up 20 s after its keys; pressed again" >&2
    clear_boxes
    take_keys "$id"
  done
  fail "$what did not take its keys"
}
# Answers Yes (Alt+Y) in the question CLICK (a command and its arguments) brings up; what
# was shown with it up is left in `asked`, so the dialog that answer brings is told from it.
# The question and the box nobody waited for share their title, "Warning"; the box has no
# Yes, so a box that stays up through Alt+Y is that box: it is answered with Return, and
# CLICK made again when the box had taken it (nothing else came up).
answer_question() {  # WHAT CLICK...
  local what=$1 before id= try press
  shift
  before=$(shown)
  "$@"
  for try in 1 2 3; do
    wait_until 60 new_since "$before" || fail "waited 60 s for $what"
    take_keys "$id"
    for press in 1 2 3; do
      asked=$(shown)
      xdotool key alt+y
      wait_until 10 gone "$id" && return 0
      take_keys "$id"
    done
    screenshot "$work/unasked-box-$SECONDS.png"
    echo "window runs: a box without Yes came up with $what; answered (screenshot in $work)" >&2
    until_gone "the box without Yes" "$id" xdotool key Return
    new_since "$before" || "$@"
  done
  fail "$what did not take Alt+Y"
}
# F5 until the listing has been asked for COUNT times: a box that came up as it was pressed
# took the key, and key() answers it before pressing again.
refresh_by_f5() {  # WHAT COUNT
  local try
  for try in 1 2 3; do
    key F5
    wait_until 20 at_least "free memory request" "$2" && return 0
  done
  fail "waited for $1"
}
# The name field's text is selected first, so that a path typed again replaces what an
# earlier try left there.
enter_path() {  # PATH
  xdotool key End shift+Home
  xdotool type --delay 20 "$(windows_path "$1")"
  xdotool key Return
}
type_path_and_enter() {  # WHAT PATH, into the file dialog just brought up
  until_gone "$1" "$dialog_id" enter_path "$2"
}

# Keys go to the window with the keyboard focus: a click on its status bar gives it that.
key() {
  clear_boxes
  xdotool mousemove --window "$window" 300 488 click 1
  xdotool key "$1"
}

click "${refresh[@]}"
wait_for 30 "a refresh to read the listing again" at_least "free memory request" 2

open_dialog "the file dialog to add a file" click "${add_file[@]}"
type_path_and_enter "the file dialog to add a file" "$work/window-data.bin"
wait_for 60 "the upload" at_least "create file" 1
wait_for 60 "the listing after the upload" at_least "free memory request" 3

refresh_by_f5 "F5 to read the listing again" 4

# The question before the image is chosen; its default is No, so Yes is chosen.
answer_question "the question before the image" click "${write_image[@]}"
dialog_up "the file dialog for the image" "$asked"
type_path_and_enter "the file dialog for the image" "$work/window-main.fwb"
wait_for 300 "the image to be written and verified" at_least "verify chunk at 0x1FE0" 1
# The write ends with the listing it brings; the settings dialog waits for that end.
wait_for 60 "the listing after the image write" at_least "free memory request" 5

# A write stopped with Escape: its question (default No) answered Yes, the command on the
# line is answered and the port closed; the simulator's ready frames then go unread.
answer_question "the question before the second image" click "${write_image[@]}"
dialog_up "the file dialog for the second image" "$asked"
type_path_and_enter "the file dialog for the second image" "$work/window-stopped.fwb"
# The first image had 256 chunks; this one has 2048 in each pass.
wait_for 120 "the second image write to get under way" at_least "program chunk" 456
screenshot "$out/brimsel-progress.png"
unread_before=$(count "nobody read")
answer_question "the question Escape asks" key Escape
wait_for 30 "the port to close after Escape" at_least "nobody read" $((unread_before + 1))
stopped_at=$(count "program chunk")
# Told by the chunks' addresses since the second write began, not by a count of lines: on a
# loaded machine two ready frames cross and a chunk goes out again, as the protocol allows.
second_write=$(grep -n "program chunk at 0x0000," window.trace | tail -n 1 | cut -d: -f1)
since_second() { tail -n +"$second_write" window.trace | grep -- "$1" | sort -u | wc -l; }
programmed=$(since_second "program chunk at")
((programmed < 2048)) || fail "Escape did not stop the write part-way ($programmed chunks programmed)"
[ "$(since_second "verify chunk at")" -eq 0 ] || fail "the stopped write went on to verify"
# The box that says what the stop left on the device, answered with its OK.
dismiss_box "the box that says what the stop left"
sleep 2
[ "$(count "program chunk")" -eq "$stopped_at" ] || fail "chunks went out after the stop"

refresh_by_f5 "F5 to open the line again after the stop" 6

click "${settings[@]}"
wait_for_window "Настройки" 30 || fail "the settings dialog did not show"
dialog=$(xdotool search --onlyvisible --name "Настройки" | head -1)
# Without a window manager Wine loses the dialog's first paint; moved to the screen's
# corner, where it was not, it is painted anew.
xdotool windowmove "$dialog" 20 20
sleep 10  # the port search: COM1 to COM9, each within its time limit
screenshot "$out/brimsel-settings.png"
xdotool key Escape

echo "brimsel.exe: listing shown, refresh (button and F5), upload, image write, an image write stopped by Escape, through the window; screenshots in $out"
