#!/usr/bin/env bash
# The real program on a real X server: the title bar shows the window's own title, with
# nothing the window system adds to it (Qt adds an application display name, once one is
# set, to every window's title). Reads the title as the window manager would, from the
# window's _NET_WM_NAME.
#
#   shown_titles.sh BRIMSEL
#
# Exits 77 (skipped) without Xvfb, xprop or xwininfo.
set -euo pipefail
brimsel=$1
for tool in Xvfb xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
export LC_ALL=C.UTF-8

. "$(dirname "$0")/../../scripts/xvfb.sh"
work=$(mktemp -d)
program=
cleanup() {
  [[ -n $program ]] && kill "$program" 2>/dev/null && wait "$program" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

# A display of its own (scripts/xvfb.sh): the window's connection is never dropped by a
# reset as the title checks' short clients come and go.
start_xvfb 1024x768x24 "$work/xvfb.log" 2>&1 || exit 1

QT_QPA_PLATFORM=xcb "$brimsel" --settings-dir "$work/settings" 2>"$work/brimsel.log" &
program=$!

expected='"ЛУМ-9. Менеджер файлов"'
titles() {
  for id in $(xwininfo -root -children 2>/dev/null | grep -o '0x[0-9a-f]*'); do
    xprop -id "$id" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = //p'
  done
}
# Up to 45 s by the clock: on a loaded machine the program may take long to map its
# window. A program that has ended will map none, so its end is told at once, with how it
# ended and what it printed.
shown=
deadline=$((SECONDS + 45))
while ((SECONDS < deadline)); do
  shown=$(titles | grep 'Менеджер файлов' | sort -u || true)
  [[ -n $shown ]] && break
  if ! kill -0 "$program" 2>/dev/null; then
    status=0
    wait "$program" 2>/dev/null || status=$?
    program=
    echo "the program ended (exit status $status) before it showed its window; it printed:"
    cat "$work/brimsel.log"
    echo "the X server printed:"
    cat "$work/xvfb.log"
    exit 1
  fi
  sleep 0.1
done
if [[ $shown != "$expected" ]]; then
  echo "the main window's title bar shows ${shown:-nothing}, not $expected"
  echo "every window's title:"; titles
  cat "$work/brimsel.log"
  exit 1
fi
echo "shown: $shown"
