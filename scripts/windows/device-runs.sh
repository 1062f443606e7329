#!/usr/bin/env bash
# The Windows programs against the simulated device, under Wine (started by the caller, see
# wine.sh): brimsel-sim, built for Linux, on a pseudo-terminal that Wine offers as COM5
# ($WINEPREFIX/dosdevices/com5).
#   - brimsel-cli.exe: ls, ls --json, put, rm, erase --yes, a 64 KiB flash with its
#     verification, and the exit codes of a missing port and of a verification error; the
#     frames it sends are compared with those of the Linux brimsel-cli doing the same;
#   - brimsel.exe with its settings in Wine's registry, on a virtual screen: the listing it
#     shows (a screenshot is kept), a refresh, an upload and an image write through the
#     window, and the ports its settings dialog finds;
#   - brimsel-cli.exe through ser2net on 127.0.0.1 (socket:// and rfc2217://): an upload and
#     a 64 KiB image, held against what the simulated console stores;
#   - the paced transfer time of brimsel-cli.exe against the Linux build, as a ratio.
#   device-runs.sh PROGRAMS_FOLDER OUTPUT_FOLDER
# PROGRAMS_FOLDER is laid out as the installed folder: the programs with Qt's DLLs beside.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
programs=$(realpath "$1")
out=$(realpath "$2")
. scripts/windows/wine.sh

linux=${LINUX_BUILD_DIR:-$root/build}
cmake --build "$linux" --target brimsel-sim brimsel-cli >/dev/null
sim=$linux/tools/brimsel-sim
linux_cli=$linux/cli/brimsel-cli
cli_exe=$programs/brimsel-cli.exe
window_exe=$programs/brimsel.exe
work=$out/device-runs
rm -rf "$work"
mkdir -p "$work"
cd "$work"

fail() { echo "device runs: $*" >&2; exit 1; }

sim_pid=
stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=
  fi
}
trap stop_sim EXIT
# A simulated console with the sample files on a new pseudo-terminal, its trace in
# NAME.trace, Wine's COM5 mapped to it.
start_sim() {  # NAME [SIMULATOR OPTIONS...]
  local name=$1; shift
  stop_sim
  rm -f "$name.line"
  "$sim" --device console --samples --link "$name.line" --trace "$@" \
    2>"$name.trace" >/dev/null &
  sim_pid=$!
  for _ in $(seq 1 100); do [ -e "$name.line" ] && break; sleep 0.1; done
  [ -e "$name.line" ] || fail "the simulator did not start"
  line=$(readlink -f "$name.line")
  ln -sfn "$line" "$WINEPREFIX/dosdevices/com5"
}

# Runs a program, keeping its output in NAME.out and NAME.err; sets `status`.
run() {  # NAME PROGRAM [ARGUMENTS...]
  local name=$1; shift
  status=0
  "$@" >"$name.out" 2>"$name.err" || status=$?
  tr -d '\r' <"$name.out" >"$name.out.tmp" && mv "$name.out.tmp" "$name.out"
}
expect_status() {  # NAME WANTED
  [ "$status" = "$2" ] || { cat "$1.err" >&2; fail "$1: exit $status, expected $2"; }
}
windows_cli() { wine_run 300 "$cli_exe" --port COM5 --device console "$@"; }
linux_cli() { timeout -k 5 120 "$linux_cli" --port "$line" --device console "$@"; }

# The files the runs send: any file, and a main program image of the largest size.
head -c 300 /dev/urandom >data.bin
head -c 65535 /dev/urandom >main.fwb

# The same operations through each program, each on a device of its own.
for side in linux windows; do
  start_sim "$side"
  run "$side-ls" "${side}_cli" ls; expect_status "$side-ls" 0
  grep -q "free" "$side-ls.out" "$side-ls.err" || fail "$side ls shows no free memory: $(cat "$side-ls.out")"
  run "$side-ls-json" "${side}_cli" ls --json; expect_status "$side-ls-json" 0
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["files"] and d["free"] > 0' \
    "$side-ls-json.out" || fail "$side ls --json: $(cat "$side-ls-json.out")"
  run "$side-put" "${side}_cli" put data.bin; expect_status "$side-put" 0
  run "$side-rm" "${side}_cli" rm 1; expect_status "$side-rm" 0
  run "$side-erase" "${side}_cli" erase --yes; expect_status "$side-erase" 0
  run "$side-flash" "${side}_cli" flash main.fwb; expect_status "$side-flash" 0
  run "$side-after" "${side}_cli" ls --json; expect_status "$side-after" 0
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["files"] == []' \
    "$side-after.out" || fail "$side: files left after erase: $(cat "$side-after.out")"
  stop_sim
done
ls_windows=$(python3 -c 'import json,sys; print([f["name"] for f in json.load(open(sys.argv[1]))["files"]])' windows-ls-json.out)
ls_linux=$(python3 -c 'import json,sys; print([f["name"] for f in json.load(open(sys.argv[1]))["files"]])' linux-ls-json.out)
[ "$ls_windows" = "$ls_linux" ] || fail "the listings differ: $ls_windows / $ls_linux"

# The frames each program sent, as the device received them: the same, but for the name
# an upload gives the file, which is its full path on each system.
python3 "$root/scripts/windows/compare_requests.py" linux.trace windows.trace ||
  fail "brimsel-cli.exe sends other frames than the Linux brimsel-cli"

# Exit codes: a verification error (1) and a port that does not exist (3).
start_sim verify --verify-error 0x20
run windows-verify-error windows_cli flash main.fwb; expect_status windows-verify-error 1
stop_sim
rm -f "$WINEPREFIX/dosdevices/com5"
run windows-no-port windows_cli ls; expect_status windows-no-port 3

# brimsel-cli.exe ports: every candidate within its time limit, COM5 among those found.
start_sim ports
started=$SECONDS
run windows-ports wine_run 120 "$cli_exe" ports; expect_status windows-ports 0
grep -q '^COM5' windows-ports.out || fail "ports does not list COM5: $(cat windows-ports.out)"
echo "brimsel-cli.exe ports: $((SECONDS - started)) s"
stop_sim

# brimsel-cli.exe through a serial device server (Debian's ser2net on 127.0.0.1 in front of
# the simulator's pseudo-terminal), raw and RFC 2217: an upload and a 64 KiB image written
# and verified, the image held against what the simulated console stores.
if command -v ser2net >/dev/null; then
  start_sim network --store network-store
  tcp_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
  raw_port=$(tcp_port); telnet_port=$(tcp_port)
  cat >ser2net.yaml <<YAML
connection: &raw
  accepter: tcp(nodelay),127.0.0.1,$raw_port
  connector: serialdev,$line,1000000o81,local
  options:
    chardelay: false
connection: &rfc2217
  accepter: telnet(rfc2217),tcp(nodelay),127.0.0.1,$telnet_port
  connector: serialdev,$line,1000000o81,local
  options:
    chardelay: false
YAML
  ser2net -n -c "$PWD/ser2net.yaml" -P "$PWD/ser2net.pid" >ser2net.log 2>&1 &
  ser2net_pid=$!
  trap 'kill "$ser2net_pid" 2>/dev/null || true; stop_sim' EXIT
  for _ in $(seq 1 100); do
    python3 -c "import socket,sys; socket.create_connection(('127.0.0.1',$telnet_port),1).close()" 2>/dev/null && break
    sleep 0.1
  done
  run windows-network-before wine_run 300 "$cli_exe" --port "socket://127.0.0.1:$raw_port" --device console ls --json
  expect_status windows-network-before 0
  for url in "socket://127.0.0.1:$raw_port" "rfc2217://127.0.0.1:$telnet_port"; do
    kind=${url%%:*}
    run "windows-$kind-put" wine_run 300 "$cli_exe" --port "$url" --device console put data.bin
    expect_status "windows-$kind-put" 0
    run "windows-$kind-flash" wine_run 300 "$cli_exe" --port "$url" --device console flash main.fwb
    expect_status "windows-$kind-flash" 0
    cmp -n 65535 main.fwb network-store/image || fail "$url: the console holds another image than was written"
    rm -f network-store/image
  done
  run windows-network-ls wine_run 300 "$cli_exe" --port "socket://127.0.0.1:$raw_port" --device console ls --json
  expect_status windows-network-ls 0
  python3 -c 'import json,sys; b,a=(json.load(open(f))["files"] for f in sys.argv[1:]); assert a[:len(b)] == b and [f["size"] for f in a[len(b):]] == [300, 300]' \
    windows-network-before.out windows-network-ls.out || fail "the uploads through the device server are not listed: $(cat windows-network-ls.out)"
  kill "$ser2net_pid" 2>/dev/null || true
  wait "$ser2net_pid" 2>/dev/null || true
  trap stop_sim EXIT
  stop_sim
  echo "brimsel-cli.exe through ser2net (raw and RFC 2217): put and a 64 KiB flash, as written"
else
  echo "device runs: ser2net is not installed: the runs through a device server are left out" >&2
fi

# The paced transfer: an 8 KiB image written and verified at the console's line rate (the
# whole 64 KiB takes minutes under Wine, each command waiting on Wine's serial writes).
head -c 8192 main.fwb >paced.fwb
timed_flash() {  # SIDE: seconds of a paced flash
  start_sim "paced-$1" --pace
  local t0 t1
  t0=$(date +%s.%N)
  run "paced-$1" "${1}_cli" flash paced.fwb; expect_status "paced-$1" 0
  t1=$(date +%s.%N)
  stop_sim
  python3 -c "print(f'{$t1 - $t0:.2f}')"
}
linux_time=$(timed_flash linux)
windows_time=$(timed_flash windows)
ratio=$(python3 -c "print(f'{$windows_time / $linux_time:.2f}')")
echo "paced flash of 8 KiB: Linux ${linux_time} s, Windows under Wine ${windows_time} s (ratio $ratio)" |
  tee "$out/transfer-ratio.txt"

scripts_dir=$root/scripts/windows
"$scripts_dir/window-runs.sh" "$window_exe" "$out"
