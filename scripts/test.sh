#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite and the outcome
# oracle's sample; the Debian package installed on a clean Debian 12; the whole program
# cross-built for Windows (Qt for Windows built once and kept outside the checkout, or
# unpacked from a cache archive), its tests, its installer and its programs against the
# simulated device run under Wine; a short fuzzing run of the receive path; then the whole
# suite again built with the address and undefined-behaviour sanitizers. Ends with a table
# of its stages and their times.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen

started=$SECONDS
stage_names=()
stage_times=()
# stage NAME COMMAND...: runs the command and records how long it took.
stage() {
  local name=$1 t=$SECONDS; shift
  "$@"
  stage_names+=("$name")
  stage_times+=("$((SECONDS - t))")
}
print_stages() {
  local i
  echo
  echo "test.sh: where the time went"
  printf '  %-44s %6s\n' "stage" "s"
  for i in "${!stage_names[@]}"; do printf '  %-44s %6d\n' "${stage_names[$i]}" "${stage_times[$i]}"; done
  if [ -f build-windows/timings.txt ]; then
    while IFS=$'\t' read -r name secs; do printf '    %-42s %6d\n' "Windows: $name" "$secs"; done \
      <build-windows/timings.txt
  fi
  printf '  %-44s %6d\n' "total" "$((SECONDS - started))"
}
qt_job=
# A stage that fails before the Windows one stops the Qt build running beside it.
trap 'print_stages; [ -z "$qt_job" ] || kill -- -"$qt_job" 2>/dev/null || true' EXIT
rm -f build-windows/timings.txt

# Built as the package is (release, Debian's hardening flags), so the package test below
# packages the very programs this suite tests.
# Unity builds here and for the sanitizers (docs/TESTING.md); the Windows build compiles
# file by file, which keeps each file's own includes checked.
stage "native build (packages, configure, build)" \
  env PACKAGE_FLAGS=1 scripts/setup.sh -DBRIMSEL_BUILD_TESTS=ON -DBRIMSEL_BUILD_BENCH=ON -DBRIMSEL_UNITY_BUILD=ON \
    -DBRIMSEL_WERROR=ON
stage "native tests" ctest --test-dir build --output-on-failure -j2 --timeout 300

# Qt for Windows, where it must be built from source (no prefix and no matching archive),
# is the longest stage of a fresh machine and needs nothing of the stages before the
# Windows one: it builds beside the oracle and the package test, whose time goes mostly to
# the simulated device's pace and the package mirror. The Windows stage then finds it.
if [ "${BRIMSEL_SKIP_WINDOWS:-0}" != 1 ]; then
  # In a session of its own, so a failing stage before it stops it with all it started;
  # at a lower priority, so the timed stages beside it get the processor when they ask.
  setsid nice -n 10 scripts/build-qt-windows.sh >build/qt-windows.log 2>&1 &
  qt_job=$!
fi
wait_for_qt() {
  local job=$qt_job
  qt_job=
  if ! wait "$job"; then
    tail -40 build/qt-windows.log >&2
    echo "test.sh: Qt for Windows failed; its log: build/qt-windows.log" >&2
    return 1
  fi
  grep '^build-qt-windows:' build/qt-windows.log || true
}

# The outcome oracle's fixed sample (docs/RELIABILITY.md): what the command line says held
# against what the simulated device holds, under every fault at chosen moments; and beside
# it the oracle over sequences' sample: the window with a second operation started at
# moments of a first, held against what the simulated device holds, and the sample through
# ser2net, the server killed at moments of each operation. Most of the first one's time
# goes to runs waiting out the watchdog, which leaves the processor to the others; their
# reports follow the first's.
oracles() {
  local status=0 sequences network
  scripts/oracle.sh --sequences >build/oracle-sequences.log 2>&1 &
  sequences=$!
  scripts/oracle.sh --network >build/oracle-network.log 2>&1 &
  network=$!
  scripts/oracle.sh || status=$?
  wait "$sequences" || status=1
  wait "$network" || status=1
  cat build/oracle-sequences.log build/oracle-network.log
  return "$status"
}
stage "outcome oracles (samples: one operation, sequences, ser2net)" oracles

# The Debian package, made, checked and installed on a clean Debian 12 (needs root: it
# bootstraps a system and mounts into it).
if [ "${BRIMSEL_SKIP_PACKAGE:-0}" != 1 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    stage "package (made, installed on a clean Debian 12)" scripts/test-package.sh
  else
    echo "test.sh: the package test needs root; skipped" >&2
  fi
fi

# The whole program cross-built for Windows and tested under Wine (docs/WINDOWS.md).
if [ "${BRIMSEL_SKIP_WINDOWS:-0}" != 1 ]; then
  stage "Qt for Windows (the rest of its wait)" wait_for_qt
  stage "Windows (in all; its stages below)" scripts/test-windows.sh
fi

if [ "${BRIMSEL_SKIP_FUZZ:-0}" != 1 ]; then
  stage "fuzzing the receive path" bench/fuzz/run_fuzz.sh 60
fi

if [ "${BRIMSEL_SKIP_SANITIZERS:-0}" != 1 ]; then
  stage "sanitizer build" env BUILD_DIR=build-asan BUILD_TYPE=Debug \
    scripts/setup.sh -DBRIMSEL_SANITIZE=address,undefined -DBRIMSEL_BUILD_TESTS=ON -DBRIMSEL_BUILD_BENCH=OFF \
    -DBRIMSEL_UNITY_BUILD=ON -DBRIMSEL_WERROR=ON
  stage "sanitizer tests" env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j2 --timeout 600
fi
