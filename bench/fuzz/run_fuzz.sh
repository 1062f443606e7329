#!/usr/bin/env bash
# Builds the fuzzers with clang and runs them from their seed corpora for the given number
# of seconds in all (default 60): two thirds to the receive path, the rest to the telnet
# codec under the network adapter, each at least one second.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
receive_seconds=$((seconds * 2 / 3))
((receive_seconds >= 1)) || receive_seconds=1
telnet_seconds=$((seconds - receive_seconds))
((telnet_seconds >= 1)) || telnet_seconds=1
dir=build-fuzz
. scripts/compiler-cache.sh
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler_launcher[@]}" \
  -DBRIMSEL_BUILD_GUI=OFF -DBRIMSEL_BUILD_TESTS=OFF -DBRIMSEL_BUILD_BENCH=OFF -DBRIMSEL_FUZZ=ON >/dev/null
cmake --build "$dir" --target fuzz_receive fuzz_telnet
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/receive" "$work/telnet"
cp bench/fuzz/corpus/* "$work/receive/"
cp bench/fuzz/telnet_corpus/* "$work/telnet/"
# Each fuzzer's coverage line and the tail of its output; both run even if one fails.
status=0
run() {
  local name=$1 seconds=$2 corpus=$3 result=0
  echo "== $name, $seconds s"
  "$dir/bench/fuzz/$name" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 "$corpus" >"$work/$name.log" 2>&1 ||
    result=$?
  grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$name.log" || true
  tail -n 15 "$work/$name.log"
  if ((result != 0)); then
    echo "$name failed ($result)"
    status=1
  fi
}
run fuzz_receive "$receive_seconds" "$work/receive"
run fuzz_telnet "$telnet_seconds" "$work/telnet"
exit "$status"
