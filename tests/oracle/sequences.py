#!/usr/bin/env python3
"""The oracle over sequences (docs/RELIABILITY.md): the window's sweep of two overlapping
operations, tests/sequences/window_sequences_test.cpp, run in shards at once, its runs
gathered into one table: operation A, operation B, fault, runs, violations, longest to end.

Each run of the sweep appends a line to a results file: pair, device, fault, moment,
violated (0/1), seconds from the device's last answer to the end, case name, and what it
found and what the window said. Exits 1 when any run broke a rule or a shard failed
without saying why."""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time
from collections import OrderedDict

OPS = OrderedDict([
    ("Listing", "listing"),
    ("Upload", "upload"),
    ("DeleteByNumber", "delete by number"),
    ("DeleteByName", "delete by name"),
    ("Erase", "erase"),
    ("Image", "image write"),
])
EXTRAS = {
    "SameRowTwice": ("delete by number", "the same row again"),
    "RowBelow": ("delete by number", "the row below A's"),
}
FAULTS = OrderedDict([
    ("None", "none"),
    ("AnswerLost", "answer lost"),
    ("AnswerTwice", "answer twice"),
    ("SilentAfter", "silent after N"),
    ("HangUpAfter", "hang-up after N"),
])


def pair_ops(pair):
    if pair in EXTRAS:
        return EXTRAS[pair]
    a, b = pair.split("_")
    return OPS[a], OPS[b]


def pair_order(pair):
    names = list(OPS)
    if pair in EXTRAS:
        return (len(names), list(EXTRAS).index(pair))
    a, b = pair.split("_")
    return (names.index(a), names.index(b))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default="build")
    parser.add_argument("--table", required=True)
    parser.add_argument("--full", action="store_true", help="every moment of A, every fault")
    parser.add_argument("--jobs", type=int, default=2, help="shards run at once")
    parser.add_argument("--filter", default="*", help="a gtest filter over the cases")
    args = parser.parse_args()

    program = os.path.join(args.build, "tests", "sequences", "test_sequences")
    if not os.access(program, os.X_OK):
        sys.exit(f"sequences: {program} is not built")
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="brimsel-sequences-") as folder:
        results = os.path.join(folder, "results.tsv")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", BRIMSEL_SEQUENCES_RESULTS=results,
                   BRIMSEL_SEQUENCES_FULL="1" if args.full else "0", GTEST_TOTAL_SHARDS=str(args.jobs))
        shards = []
        for index in range(args.jobs):
            log = open(os.path.join(folder, f"shard{index}.log"), "w+")
            shard_env = dict(env, GTEST_SHARD_INDEX=str(index))
            shards.append((subprocess.Popen([program, f"--gtest_filter={args.filter}"], env=shard_env,
                                            stdout=log, stderr=subprocess.STDOUT), log))
        failed_cases, broken = set(), []
        for index, (shard, log) in enumerate(shards):
            code = shard.wait()
            log.seek(0)
            output = log.read()
            failed_cases |= set(re.findall(r"^\[  FAILED  \] Sweep/WindowSequences\.TellTheTruth/([^\s,]+)", output, re.M))
            if code not in (0, 1) or (code == 1 and "FAILED TEST" not in output):
                broken.append(f"shard {index} ended with {code}:\n" + output[-3000:])
            elif code == 1 and not failed_cases and "FAILED TEST" in output:
                broken.append(f"shard {index} failed outside the cases:\n" + output[-3000:])
        lines = []
        if os.path.exists(results):
            with open(results, encoding="utf-8", errors="replace") as f:
                lines = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    elapsed = time.monotonic() - started

    rows = OrderedDict()
    violations = []
    reported = set()
    for pair, device, fault, moment, violated, to_end, case, found in lines:
        key = (pair, fault)
        row = rows.setdefault(key, [0, 0, 0.0])
        row[0] += 1
        row[1] += int(violated)
        row[2] = max(row[2], float(to_end))
        reported.add(case)
        if violated == "1":
            violations.append((case, found))
    for case in sorted(failed_cases - reported):
        violations.append((case, "the case failed without a result line (see its output)"))

    def table_key(key):
        pair, fault = key
        return (pair_order(pair), list(FAULTS).index(fault))

    out = ["| operation A | operation B | fault | runs | violations | longest to end (s) |",
           "|---|---|---|---:|---:|---:|"]
    for key in sorted(rows, key=table_key):
        pair, fault = key
        a, b = pair_ops(pair)
        runs, bad, longest = rows[key]
        out.append(f"| {a} | {b} | {FAULTS[fault]} | {runs} | {bad} | {longest:.1f} |")
    kind = "full sweep" if args.full else "sample"
    summary = f"{kind}: {len(lines)} runs, {sum(1 for l in lines if l[4] == '1')} with violations, {elapsed:.0f} s"
    out += ["", summary, ""]
    os.makedirs(os.path.dirname(os.path.abspath(args.table)), exist_ok=True)
    with open(args.table, "w", encoding="utf-8") as f:
        f.write("\n".join(out))
    print("\n".join(out))

    full = "BRIMSEL_SEQUENCES_FULL=1 " if args.full else ""
    for case, found in violations:
        print(f"VIOLATION {case}: {found}")
        print(f"  repeat: {full}{program} --gtest_filter='Sweep/WindowSequences.TellTheTruth/{case}'")
    for text in broken:
        print(text, file=sys.stderr)
    print(f"table written to {args.table}")
    return 1 if violations or broken else 0


if __name__ == "__main__":
    sys.exit(main())
