#!/usr/bin/env bash
# Builds the receive-path fuzzer with clang and runs it for the given number of seconds
# (default 60) from the seed corpus.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
dir=build-fuzz
. scripts/compiler-cache.sh
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler_launcher[@]}" \
  -DBRIMSEL_BUILD_GUI=OFF -DBRIMSEL_BUILD_TESTS=OFF -DBRIMSEL_BUILD_BENCH=OFF -DBRIMSEL_FUZZ=ON >/dev/null
cmake --build "$dir" --target fuzz_receive
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp bench/fuzz/corpus/* "$work/"
"$dir/bench/fuzz/fuzz_receive" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 "$work" 2>&1 | tail -n 15
