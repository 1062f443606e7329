#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite and the outcome
# oracle's sample; the Debian package installed on a clean Debian 12; the whole program
# cross-built for Windows (Qt for Windows built once and kept outside the checkout), its
# tests, its installer and its programs against the simulated device run under Wine; a short
# fuzzing run of the receive path; then the whole suite again built with the address and
# undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen

scripts/setup.sh -DBRIMSEL_BUILD_TESTS=ON -DBRIMSEL_BUILD_BENCH=ON
ctest --test-dir build --output-on-failure -j2 --timeout 300

# The outcome oracle's fixed sample (docs/RELIABILITY.md): what the command line says held
# against what the simulated device holds, under every fault at chosen moments.
scripts/oracle.sh

# The Debian package, made, checked and installed on a clean Debian 12 (needs root: it
# bootstraps a system and mounts into it).
if [ "${BRIMSEL_SKIP_PACKAGE:-0}" != 1 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    scripts/test-package.sh
  else
    echo "test.sh: the package test needs root; skipped" >&2
  fi
fi

# The whole program cross-built for Windows and tested under Wine (docs/WINDOWS.md).
if [ "${BRIMSEL_SKIP_WINDOWS:-0}" != 1 ]; then
  scripts/test-windows.sh
fi

if [ "${BRIMSEL_SKIP_FUZZ:-0}" != 1 ]; then
  bench/fuzz/run_fuzz.sh 60
fi

if [ "${BRIMSEL_SKIP_SANITIZERS:-0}" != 1 ]; then
  BUILD_DIR=build-asan BUILD_TYPE=Debug scripts/setup.sh -DBRIMSEL_SANITIZE=address,undefined -DBRIMSEL_BUILD_TESTS=ON -DBRIMSEL_BUILD_BENCH=OFF
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j2 --timeout 600
fi
