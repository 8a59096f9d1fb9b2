#!/usr/bin/env python3
"""Our log beside spdlog's asynchronous logger on the same work, whole processes in turn.

  python3 bench/log/compare.py BUILD_DIR [--pairs 5] [--spdlog-queue 8192]

Runs bench_log (A) and bench_log_spdlog (B) in turn, A B A B, one warm-up pair and then
--pairs pairs, and prints for the lines with the time and without it the medians of the
callers' rate and of the rate until the file holds every line, and the median of the
pair-by-pair ratios A/B, with the load of the machine. Each program fails by itself when
its files miss a line; here both must also have written the same megabytes in each part
(the same lines, the same width). bench_log_spdlog is built only where spdlog is installed
(Debian libspdlog-dev); without it this says so and stops. spdlog's queue holds 8192 lines
unless --spdlog-queue says otherwise (its default, about our 4 MB bound in memory).
"""
import argparse
import os
import re
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "anchors"))
from anchors import load, measure  # noqa: E402

PART = re.compile(
    r"(?m)^(.*)\n  callers' rate: +(\d+) lines/s.*\n  written rate: +(\d+) lines/s \(([\d.]+) s until on disk, ([\d.]+) MB\)"
)


def parts(text):
    """[(with time?, callers' rate, written rate, MB)] in the order printed."""
    found = [(("no time" not in m.group(1)), int(m.group(2)), int(m.group(3)), m.group(5)) for m in PART.finditer(text)]
    if len(found) != 2:
        sys.exit("FAILED: expected two parts in the output:\n" + text)
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--pairs", type=int, default=5)
    ap.add_argument("--spdlog-queue", type=int, default=8192)
    args = ap.parse_args()
    ours = os.path.join(args.build, "bench", "log", "bench_log")
    theirs = os.path.join(args.build, "bench", "log", "bench_log_spdlog")
    if not os.access(theirs, os.X_OK):
        print("spdlog's twin is not built (install libspdlog-dev and configure again): skipped")
        return
    print("load at start %s; spdlog's queue %d lines" % (load(), args.spdlog_queue))
    rows = []
    for n in range(args.pairs + 1):
        a, b = measure([ours]), measure([theirs, str(args.spdlog_queue)])
        pa, pb = parts(a[3]), parts(b[3])
        for x, y in zip(pa, pb):
            if x[0] != y[0] or x[3] != y[3]:
                sys.exit("FAILED: the two did different work (thread ids of another width?): %r against %r" % (x, y))
        if n > 0:
            rows.append((a, b, pa, pb))
    med = statistics.median
    print("median of %d pairs after a warm-up pair, load %s" % (args.pairs, load()))
    print("  %-34s %14s %14s %10s" % ("", "ours", "spdlog async", "ours/spdlog"))
    for i, title in enumerate(("with the time", "without the time")):
        for j, what in ((1, "callers' rate, lines/s"), (2, "written rate, lines/s")):
            ra, rb = [r[2][i][j] for r in rows], [r[3][i][j] for r in rows]
            ratio = med(x / y for x, y in zip(ra, rb))
            print("  %-34s %14.0f %14.0f %10.2f" % ("%s: %s" % (title, what), med(ra), med(rb), ratio))
    wa, wb = [r[0][0] for r in rows], [r[1][0] for r in rows]
    print("  %-34s %14.3f %14.3f %10.2f" % ("whole process, wall s", med(wa), med(wb), med(x / y for x, y in zip(wa, wb))))
    ca, cb = [r[0][1] for r in rows], [r[1][1] for r in rows]
    print("  %-34s %14.3f %14.3f %10.2f" % ("whole process, cpu s", med(ca), med(cb), med(x / y for x, y in zip(ca, cb))))
    ma, mb = [r[0][2] for r in rows], [r[1][2] for r in rows]
    print("  %-34s %14.1f %14.1f %10.2f" % ("peak resident MB", med(ma), med(mb), med(x / y for x, y in zip(ma, mb))))
    print("load at end %s" % load())


if __name__ == "__main__":
    main()
