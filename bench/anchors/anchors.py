#!/usr/bin/env python3
"""The outside anchors: our interpreter and parser beside Tcl 8.6 and Lua 5.4, whole
processes side by side on one machine.

  python3 bench/anchors/anchors.py BUILD_DIR [--pairs 5] [--runs 300] [--statements 100000]

Each pair is checked first (the loop's final values agree, the generated programs hold the
same statement count), then run in turn, A B A B, one warm-up pair and then --pairs pairs;
prints the medians of wall and processor time and of peak memory, and the median of the
pair-by-pair ratios. An anchor that is not installed (Debian tcl8.6, lua5.4) is skipped.
"""
import argparse
import os
import re
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


TIME = "/usr/bin/time"


def measure(cmd):
    """One whole run: (wall s, user+sys s, peak resident MB, stdout). The peak is GNU time's:
    the kernel counts into a child's own figure the memory of the process that forked it."""
    with tempfile.NamedTemporaryFile() as peak, tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        run = [TIME, "-f", "%M", "-o", peak.name] + cmd if os.access(TIME, os.X_OK) else cmd
        actions = [(os.POSIX_SPAWN_DUP2, out.fileno(), 1), (os.POSIX_SPAWN_DUP2, err.fileno(), 2)]
        start = time.perf_counter()
        pid = os.posix_spawn(run[0], run, os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
        out.seek(0)
        err.seek(0)
        text = out.read().decode(errors="replace")
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            sys.exit("FAILED: %s exited %d\n%s%s" % (" ".join(cmd), code, text, err.read().decode(errors="replace")))
        kb = usage.ru_maxrss
        if run is not cmd:
            kb = int(open(peak.name).read().split()[-1])
    return wall, usage.ru_utime + usage.ru_stime, kb / 1024.0, text


def pair(title, a, b, pairs, check):
    """Runs A and B in turn; check(a_out, b_out) must hold for the warm-up and every pair."""
    rows = {"A": [], "B": []}
    for n in range(pairs + 1):
        ra, rb = measure(a), measure(b)
        problem = check(ra[3], rb[3])
        if problem:
            sys.exit("FAILED (%s): the two sides did different work: %s" % (title, problem))
        if n > 0:
            rows["A"].append(ra)
            rows["B"].append(rb)
    med = lambda side, i: statistics.median(r[i] for r in rows[side])
    ratio = lambda i: statistics.median(x[i] / y[i] for x, y in zip(rows["A"], rows["B"]))
    print("\n%s   (median of %d pairs, load %s)" % (title, pairs, load()))
    print("  %-44s %10s %10s %10s" % ("", "wall s", "cpu s", "peak MB"))
    label = lambda cmd: " ".join(os.path.basename(x) for x in cmd)[:42]
    print("  A %-42s %10.3f %10.3f %10.1f" % (label(a), med("A", 0), med("A", 1), med("A", 2)))
    print("  B %-42s %10.3f %10.3f %10.1f" % (label(b), med("B", 0), med("B", 1), med("B", 2)))
    print("  ratio A/B %-34s %10.2f %10.2f %10.2f" % ("", ratio(0), ratio(1), ratio(2)))


def same_values(a, b):
    va, vb = a.splitlines()[0].strip(), b.strip()
    return None if va == vb else "%r against %r" % (va, vb)


# One template a line, as in the parser's own benchmark: the model's text, Lua's text and
# the statements each holds (an if with its two branches is three, a repeat with its body two).
TEMPLATES = [
    ("    a := b + c * 2 - (a div 3);", "  a = b + c * 2 - (a // 3)", 1),
    ("    if a >= 10 then b := 'groot' else b := 'klein';", "  if a >= 10 then b = 'groot' else b = 'klein' end", 3),
    ("    ask a;", "  ask(a)", 1),
    ("    c := concat(a, ', ', upper(b), ^c);", "  c = concat(a, ', ', upper(b), c)", 1),
    ("    rows[1].n0.a := not (a = b) and (c <> 1.5);", "  rows[1].n0.a = not (a == b) and (c ~= 1.5)", 1),
    ("    call g{g}[a + 1];", "  g{g}[a + 1]()", 1),
    ("    repeat a := a - 1 until a < 0;", "  repeat a = a - 1 until a < 0", 2),
    ("    show(a);", "  show(a)", 1),
    ("    {{ checked }} goto n{n};", "  --[[ checked ]] jump(g{g}.n{n})", 1),
    ("    begin lock; callnext g{g} end;", "  do lock(); callnext(g{g}) end", 2),
]


def generate(lines, qor_path, lua_path):
    """Writes the model and the Lua program; answers the statements each holds."""
    qor, lua = ["model bench;"], []
    written = statements = 0
    g = 0
    while written < lines:
        qor += ["graph g%d;" % g, "begin"]
        lua.append("g%d = {}" % g)
        for n in range(20):
            if written >= lines:
                break
            qor += ["  node n%d;" % n, "  var a, b, c;", "  dataset rows: g%d;" % g, "  begin"]
            lua += ["function g%d.n%d()" % (g, n), "  local a, b, c", "  local rows = {}"]
            for _ in range(50):
                if written >= lines:
                    break
                q, l, count = TEMPLATES[written % len(TEMPLATES)]
                qor.append(q.format(g=g, n=n))
                lua.append(l.format(g=g, n=n))
                statements += count
                written += 1
            qor.append("  end;")
            lua.append("end")
        qor.append("end.")
        g += 1
    with open(qor_path, "w") as f:
        f.write("\n".join(qor) + "\n")
    with open(lua_path, "w") as f:
        f.write("\n".join(lua) + "\n")
    return statements


def main():
    p = argparse.ArgumentParser()
    p.add_argument("build", help="the build folder (holds bench/anchors/bench_anchor_qor)")
    p.add_argument("--pairs", type=int, default=5)
    p.add_argument("--runs", type=int, default=300, help="runs of the loop per process")
    p.add_argument("--statements", type=int, default=100000, help="lines of the generated program")
    args = p.parse_args()
    qor = os.path.join(args.build, "bench", "anchors", "bench_anchor_qor")
    if not os.access(qor, os.X_OK):
        sys.exit("no %s: build the target bench_anchor_qor" % qor)
    tcl = shutil.which("tclsh8.6")
    lua = shutil.which("lua5.4")
    luac = shutil.which("luac5.4")
    print("load at start %s, %d processors" % (load(), os.cpu_count()))

    loop = [qor, "run", os.path.join(HERE, "loop.qor"), str(args.runs)]
    ours = measure(loop)[3]
    m = re.search(r"statements (\d+) in (\d+) runs", ours)
    if not m:
        sys.exit("FAILED: the loop printed no statement count:\n" + ours)
    print("loop: %s statements a run, %s runs; values %s" % (int(m.group(1)) // int(m.group(2)), m.group(2), ours.splitlines()[0]))
    for name, prog, script in (("Tcl 8.6", tcl, "loop.tcl"), ("Lua 5.4", lua, "loop.lua")):
        if not prog:
            print("\nloop against %s: skipped, not installed" % name)
            continue
        pair("loop: ours / %s" % name, loop, [prog, os.path.join(HERE, script), str(args.runs)], args.pairs, same_values)

    with tempfile.TemporaryDirectory() as tmp:
        qor_src, lua_src = os.path.join(tmp, "program.qor"), os.path.join(tmp, "program.lua")
        expected = generate(args.statements, qor_src, lua_src)
        print("\ngenerated program: %d lines, %d statements in each language" % (args.statements, expected))
        if not luac:
            print("parse against luac -p: skipped, not installed")
            return

        def same_count(a, b):
            m = re.search(r"statements (\d+)", a)
            if not m or int(m.group(1)) != expected:
                return "our tree holds %s statements, the generator wrote %d" % (m and m.group(1), expected)
            return None

        pair("parse: ours / luac -p", [qor, "parse", qor_src], [luac, "-p", lua_src], args.pairs, same_count)
    print("\nload at end %s" % load())


if __name__ == "__main__":
    main()
