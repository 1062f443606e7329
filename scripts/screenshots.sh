#!/usr/bin/env bash
# Takes the window's screenshots in docs/images/ from the build in build/: the real program
# against the simulated console on a virtual X server with a window manager, so each shot is
# the whole window as the window system draws it, title bar and frame included. At each
# scale, 100 % and 200 % (QT_SCALE_FACTOR):
#   window-<scale>.png        the window after its first listing
#   window-write-<scale>.png  the window part-way through an image write, the simulator
#                             pacing every byte at the line's rate
# The write starts without a dialog through BRIMSEL_SCREENSHOT_IMAGE (shell/main.cpp).
# Each shot waits on what the simulator and the program show, never on a fixed delay.
#
# Usage: scripts/screenshots.sh [scale...]     (1 and 2 by default)
#   BUILD_DIR  the build folder (build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
brimsel=$BUILD_DIR/shell/brimsel
sim=$BUILD_DIR/tools/brimsel-sim
for program in "$brimsel" "$sim"; do
  [[ -x $program ]] || { echo "no $program: build first (scripts/setup.sh)" >&2; exit 1; }
done
scales=("$@")
((${#scales[@]})) || scales=(1 2)

. scripts/install-missing.sh
# The virtual screen, a window manager for the title bar, the window's capture and its
# conversion to PNG, and a PNG optimiser.
install_missing xvfb x11-utils x11-apps xdotool openbox netpbm optipng fonts-dejavu-core
export LC_ALL=C.UTF-8

out=docs/images
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# Polls CONDITION (a command) every 20 ms for up to SECONDS; fails naming WHAT.
wait_for() {
  local what=$1 seconds=$2 i
  shift 2
  for ((i = 0; i < seconds * 50; ++i)); do
    "$@" && return 0
    sleep 0.02
  done
  echo "timed out waiting for $what" >&2
  return 1
}

# The virtual screen (scripts/xvfb.sh), taking clients once start_xvfb returns.
. scripts/xvfb.sh
start_xvfb 1920x1200x24 "$work/xvfb.log"
pids+=("$xvfb_pid")
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for "the window manager" 30 wm_ready
# The pointer out of the window's way: no hover, no tip.
xdotool mousemove 0 0

# A main program image of the most the console takes.
image=$work/main.fwb
head -c 65535 /dev/zero | tr '\0' '\132' >"$image"

# The simulated console with its sample files, and the program at SCALE against it; with
# WRITE set, the program writes the image behind its first listing.
start() {
  local scale=$1 write=$2 run=$work/run
  rm -rf "$run"
  mkdir -p "$run/settings/Tarvelon"
  "$sim" --device console --samples --pace --link "$run/console" --command-log "$run/commands" >"$run/sim.log" 2>&1 &
  sim_pid=$!
  pids+=("$sim_pid")
  wait_for "the simulator's port" 30 test -e "$run/console"
  printf '[General]\nComPort=%s\nDevice=0\n' "$run/console" >"$run/settings/Tarvelon/Brimsel.ini"
  QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale BRIMSEL_SCREENSHOT_IMAGE=${write:+$image} \
    "$brimsel" --settings-dir "$run/settings" 2>"$run/brimsel.log" &
  program_pid=$!
  pids+=("$program_pid")
  wait_for "the window" 60 window_shown
}
window_shown() { window=$(xdotool search --onlyvisible --name 'Менеджер файлов' 2>/dev/null | head -n1) && [[ -n $window ]]; }
stop() {
  kill "$program_pid" "$sim_pid" 2>/dev/null || true
  wait "$program_pid" "$sim_pid" 2>/dev/null || true
}

# The program holds the simulator's port open while an operation runs, and closes it when
# the operation ends.
port_open() {
  local fd
  for fd in /proc/"$program_pid"/fd/*; do
    [[ $(readlink "$fd" 2>/dev/null) == /dev/pts/* ]] && return 0
  done
  return 1
}
# The first listing has had answers and its operation has ended.
listed() { [[ -s $work/run/commands ]] && ! port_open; }
commands() { awk -v code="$1" '$2 == code' "$work/run/commands" 2>/dev/null | wc -l; }
# Past SHARE percent of the image's program chunks (32 bytes each).
programmed_past() { (($(commands 1) * 100 >= 65535 / 32 * $1)); }

# The window with its frame, as the X server holds it, into NAME.png.
capture() {
  local frame
  frame=$(xwininfo -id "$window" -children | awk '/Parent window id/ {print $4}')
  xwd -silent -id "$frame" >"$work/shot.xwd"
  xwdtopnm <"$work/shot.xwd" 2>/dev/null | pnmtopng >"$work/shot.png"
}
# Captures until two shots in a row agree: the window has painted its last change.
capture_settled() {
  local previous=
  for _ in $(seq 100); do
    capture
    if [[ -n $previous ]] && cmp -s "$previous" "$work/shot.png"; then return 0; fi
    cp "$work/shot.png" "$work/previous.png"
    previous=$work/previous.png
  done
  echo "the window kept changing" >&2
  return 1
}
keep() {
  optipng -quiet -o5 -strip all "$work/shot.png"
  cp "$work/shot.png" "$out/$1.png"
  echo "$out/$1.png"
}

for scale in "${scales[@]}"; do
  name=$(awk -v s="$scale" 'BEGIN { printf "%d", s * 100 + 0.5 }')

  start "$scale" ""
  wait_for "the first listing" 60 listed
  capture_settled
  keep "window-$name"
  stop

  start "$scale" write
  wait_for "the image write to get part-way" 120 programmed_past 60
  capture
  port_open || { echo "the write had ended before the shot" >&2; exit 1; }
  keep "window-write-$name"
  stop
done
