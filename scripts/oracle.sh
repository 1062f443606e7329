#!/usr/bin/env bash
# The outcome oracle (docs/RELIABILITY.md): brimsel-cli against the simulated device under
# every fault, each struck at a moment of the operation, held against what the device then
# holds. Without arguments a fixed sample (what CI runs); --full takes every moment. Other
# arguments go to tests/oracle/oracle.py (--op, --fault, --moment, --repeats, --keep DIR).
# The table is written to build/oracle-table.md (build/oracle-full.md for --full).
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

table="$BUILD_DIR/oracle-table.md"
for arg in "$@"; do [ "$arg" = --full ] && table="$BUILD_DIR/oracle-full.md"; done
exec python3 tests/oracle/oracle.py --build "$BUILD_DIR" --table "$table" "$@"
