#!/bin/sh
# ctest's emulator for the Windows test programs: test-under-wine.sh WINE PROGRAM [ARGS...].
#
# The Windows run keeps Wine quiet (WINEDEBUG=-all); here Wine's own errors are let through
# and a failing exit status is said, because ctest shows a failed test's output, and a
# program that Wine could not start would otherwise fail with none.
#
# A test program prints (and flushes) its first lines before any test of ours runs. One that
# ends in failure having printed nothing at all never reached a test: Wine did not start it
# (seen rarely, under load, in about 20 ms). Such a run is made once more, and said on
# standard error and in $BRIMSEL_WINE_RESTART_LOG when the run names one, so a rerun is seen
# even when the second run passes. A program that fails before its first line every time
# still fails.
wine=$1
shift
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
for attempt in 1 2; do
  WINEDEBUG=${BRIMSEL_TEST_WINEDEBUG:--all,err+all} "$wine" "$@" >"$out"
  status=$?
  cat "$out"
  [ "$status" -eq 0 ] && exit 0
  echo "under Wine: $1 ended with exit status $status" >&2
  [ -s "$out" ] && break
  [ "$attempt" -eq 1 ] || break
  note="under Wine: $* ended with exit status $status before printing anything; run once more"
  echo "$note" >&2
  [ -n "${BRIMSEL_WINE_RESTART_LOG:-}" ] && echo "$note" >>"$BRIMSEL_WINE_RESTART_LOG"
done
exit "$status"
