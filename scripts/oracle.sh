#!/usr/bin/env bash
# The outcome oracle (docs/RELIABILITY.md): brimsel-cli against the simulated device under
# every fault, each struck at a moment of the operation, held against what the device then
# holds. Without arguments a fixed sample (what CI runs); --full takes every moment. Other
# arguments go to tests/oracle/oracle.py (--op, --fault, --moment, --repeats, --keep DIR).
# The table is written to build/oracle-table.md (build/oracle-full.md for --full).
# --sequences runs the oracle over sequences instead: the window's sweep of two overlapping
# operations (tests/sequences/), its sample or with --full every moment, its table in
# build/oracle-sequences.md (build/oracle-sequences-full.md); other arguments go to
# tests/oracle/sequences.py (--jobs N, --filter GTEST_FILTER).
# --network runs the single operations through the real ser2net instead (socket:// to a raw
# accepter on 127.0.0.1), the fault the server killed after command N; its table in
# build/oracle-network.md (build/oracle-network-full.md with --full).
# Exits 1 when any run breaks a rule.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/install-missing.sh
install_missing python3

BUILD_DIR=${BUILD_DIR:-build}
if [ ! -x "$BUILD_DIR/cli/brimsel-cli" ] || [ ! -x "$BUILD_DIR/tools/brimsel-sim" ]; then
  if [ -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake --build "$BUILD_DIR" -j"$(nproc)" --target brimsel-cli brimsel-sim
  else
    BUILD_DIR=$BUILD_DIR scripts/setup.sh
  fi
fi

sequences=0
for arg in "$@"; do [ "$arg" = --sequences ] && sequences=1; done
if [ "$sequences" = 1 ]; then
  cmake --build "$BUILD_DIR" -j"$(nproc)" --target test_sequences
  table="$BUILD_DIR/oracle-sequences.md"
  args=()
  for arg in "$@"; do
    case "$arg" in
      --sequences) ;;
      --full) table="$BUILD_DIR/oracle-sequences-full.md"; args+=("$arg") ;;
      *) args+=("$arg") ;;
    esac
  done
  exec python3 tests/oracle/sequences.py --build "$BUILD_DIR" --table "$table" "${args[@]}"
fi

table="$BUILD_DIR/oracle-table.md" full="$BUILD_DIR/oracle-full.md"
for arg in "$@"; do
  if [ "$arg" = --network ]; then
    install_missing ser2net
    table="$BUILD_DIR/oracle-network.md" full="$BUILD_DIR/oracle-network-full.md"
  fi
done
for arg in "$@"; do [ "$arg" = --full ] && table=$full; done
exec python3 tests/oracle/oracle.py --build "$BUILD_DIR" --table "$table" "$@"
