#!/usr/bin/env bash
# Time from starting brimsel to its main window being shown, on a virtual X server, with
# the simulated console on a pseudo-terminal as its port. Prints one line per run and the
# median. Usage: bench/startup_time.sh [runs] (default 5); expects a build in build/ (or
# in $BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${BUILD_DIR:-build}
command -v xdotool >/dev/null && command -v Xvfb >/dev/null || {
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq xdotool xvfb >/dev/null
}
work=$(mktemp -d)
# A display of its own (scripts/xvfb.sh): a number picked here could be another server's,
# and xdotool's looks every 5 ms would reset the server under the window coming up.
. scripts/xvfb.sh
start_xvfb 1024x768x24 "$work/xvfb.log"
display=$DISPLAY
"$build"/tools/brimsel-sim --samples --link "$work/console" >/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null || true; stop_xvfb; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -e "$work/console" ] && break; sleep 0.05; done
mkdir -p "$work/settings/Tarvelon"
printf '[General]\nComPort=%s\nDevice=0\n' "$work/console" > "$work/settings/Tarvelon/Brimsel.ini"

times=()
for run in $(seq "$runs"); do
  start=$(date +%s%N)
  DISPLAY=$display "$build"/shell/brimsel --settings-dir "$work/settings" >"$work/brimsel.log" 2>&1 &
  app=$!
  # Polled every 5 ms: xdotool's own --sync waits half a second between looks.
  until DISPLAY=$display xdotool search --onlyvisible --name "Менеджер файлов" >/dev/null 2>&1; do
    kill -0 $app 2>/dev/null || { echo "run $run: brimsel ended before its window showed:"; cat "$work/brimsel.log"; exit 1; }
    sleep 0.005
  done
  end=$(date +%s%N)
  kill $app; wait $app 2>/dev/null || true
  ms=$(( (end - start) / 1000000 ))
  times+=("$ms")
  echo "run $run: ${ms} ms"
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "median start to window shown: ${sorted[$((runs / 2))]} ms"
