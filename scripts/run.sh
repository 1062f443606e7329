#!/usr/bin/env bash
# Builds everything that is missing, starts the simulated console with its sample files on
# a pseudo-terminal, and opens brimsel against it at 1000000 baud. The demo keeps its own
# settings folder, so the user's stored port and device stay untouched. The simulator stops
# when the program exits.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh -DBRIMSEL_BUILD_TESTS=OFF -DBRIMSEL_BUILD_BENCH=OFF

demo=${XDG_RUNTIME_DIR:-/tmp}/brimsel-demo
mkdir -p "$demo/settings" "$demo/store"
link="$demo/console"

. scripts/xvfb.sh
build/tools/brimsel-sim --device console --samples --store "$demo/store" --link "$link" &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true; stop_xvfb' EXIT
for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.05; done

# The demo's own stored settings: the simulator's port and the console.
mkdir -p "$demo/settings/Tarvelon"
printf '[General]\nComPort=%s\nDevice=0\n' "$link" > "$demo/settings/Tarvelon/Brimsel.ini"
args=(--settings-dir "$demo/settings")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running the window on a virtual X server of its own (Xvfb)."
  start_xvfb 1280x1024x24
fi
build/shell/brimsel "${args[@]}"
