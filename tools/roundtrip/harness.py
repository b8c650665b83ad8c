#!/usr/bin/env python3
"""Differential round trip: compile a Java program, decompile it with vorlek-cli, compile the
output again, run both and compare what they print and how they end.

Each program runs in every configuration its language level fits:
  j8g   javac --release 8 -g         j8n   javac --release 8 -g:none
  j17g  javac --release 17 -g        j17n  javac --release 17 -g:none
  e8    ecj -source 1.8 -target 1.8  e13   ecj -source 1.3 -target 1.3 (jsr/ret, class$)
A run is classified as
  same       recompiled, same output and ending
  marked     a method of the output is shown as byte code (the decompiler said it could not)
  recompile  the output does not compile
  wrong      recompiled, no method shown as byte code, but different output or ending
  invalid    the original itself did not compile or did not end (a fault of the generator)
Programs are processed in batches: one compiler run, one export and one JVM per batch and
configuration.

Usage: harness.py [--seeds A..B | --programs DIR] [-j N] [--batch N] [--work DIR]
                  [--cli PATH] [--strict] [--minimise]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
from concurrent.futures import ProcessPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import gen  # noqa: E402

CONFIGS = [
    ("j8g", ["javac", "--release", "8", "-g"], {3, 8}),
    ("j8n", ["javac", "--release", "8", "-g:none"], {3, 8}),
    ("j17g", ["javac", "--release", "17", "-g"], {3, 8, 17}),
    ("j17n", ["javac", "--release", "17", "-g:none"], {3, 8, 17}),
    ("e8", ["ecj", "-source", "1.8", "-target", "1.8", "-proc:none"], {3, 8}),
    ("e13", ["ecj", "-source", "1.3", "-target", "1.3", "-proc:none"], {3}),
]
RUN_MILLIS = 10000
MARK = "// Byte code:"


class Program:
    def __init__(self, name, source, level, allow_marked=False):
        self.name = name
        self.source = source
        self.level = level
        self.allow_marked = allow_marked  # --strict accepts a method shown as byte code


def level_number(level):
    return 3 if level == 13 else level


def seed_program(seed):
    level = gen.level_of(seed)
    name = "Rt%d" % seed
    return Program(name, gen.Generator(seed, level, name).generate(), level_number(level))


def file_program(path):
    source = open(path, encoding="utf-8").read()
    m = re.search(r"//\s*roundtrip-level:\s*(\d+)", source)
    level = level_number(int(m.group(1))) if m else 8
    # a program whose forms the decompiler may refuse: it must never come back wrong
    allow = re.search(r"//\s*roundtrip-allow:\s*marked", source) is not None
    return Program(os.path.splitext(os.path.basename(path))[0], source, level, allow)


def run(cmd, cwd=None, timeout=600):
    p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    return p.returncode, p.stdout.decode("utf-8", "replace")


def runner_dir(work):
    """The compiled Runner, built once into the work folder."""
    out = os.path.join(work, "runner")
    if not os.path.exists(os.path.join(out, "Runner.class")):
        tmp = tempfile.mkdtemp(dir=work)
        code, log = run(["javac", "-nowarn", "-Xlint:none", "-d", tmp, os.path.join(HERE, "Runner.java")])
        if code != 0:
            raise SystemExit("roundtrip: cannot compile the runner:\n" + log)
        try:
            os.rename(tmp, out)
        except OSError:
            shutil.rmtree(tmp, ignore_errors=True)
    return out


def compile_sources(cmd, files, out, cwd):
    """Compiles files with cmd into out; returns the set of files that failed (every file is
    retried alone when the whole set does not compile) and the log of each failing file."""
    os.makedirs(out, exist_ok=True)
    code, log = run(cmd + ["-nowarn", "-encoding", "UTF-8", "-d", out] + files, cwd=cwd)
    if code == 0 and not re.search(r"\bERROR in\b", log):
        return {}, log
    failed = {}
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out, exist_ok=True)
    for f in files:
        code, one = run(cmd + ["-nowarn", "-encoding", "UTF-8", "-d", out, f], cwd=cwd)
        if code != 0 or re.search(r"\bERROR in\b", one):
            failed[f] = one
    return failed, log


def recompile(files, out, cwd):
    """javac on the decompiled files, taking out those with errors until a round has none.
    Returns {file: first error line} for the files that do not compile."""
    failed = {}
    remaining = list(files)
    while remaining:
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out, exist_ok=True)
        code, log = run(["javac", "-nowarn", "-encoding", "UTF-8", "-XDshould-stop.ifError=FLOW",
                         "-proc:none", "-d", out] + remaining, cwd=cwd)
        if code == 0:
            break
        bad = {}
        for m in re.finditer(r"^(\S+\.java):(\d+): error: (.*)$", log, re.M):
            f = m.group(1)
            if f in remaining and f not in bad:
                bad[f] = m.group(3)
        if not bad:
            for f in remaining:
                failed[f] = "javac: " + log.strip().splitlines()[-1] if log.strip() else "javac failed"
            break
        failed.update(bad)
        remaining = [f for f in remaining if f not in bad]
    return failed


def run_classes(work, classes, out, names):
    os.makedirs(out, exist_ok=True)
    if not names:
        return {}
    run(["java", "-Xss4m", "-cp", runner_dir(work), "Runner", classes, out, str(RUN_MILLIS)] + names,
        timeout=60 + len(names) * (RUN_MILLIS / 1000 + 2))
    result = {}
    for n in names:
        try:
            result[n] = open(os.path.join(out, n + ".out"), encoding="utf-8", errors="replace").read()
        except OSError:
            result[n] = "== no output"
    return result


def zip_dir(folder, path):
    with zipfile.ZipFile(path, "w") as z:
        for base, _, files in os.walk(folder):
            for f in sorted(files):
                full = os.path.join(base, f)
                z.write(full, os.path.relpath(full, folder))


def process_batch(args):
    """Runs one batch of programs through every configuration; returns result rows
    (program, config, class, detail)."""
    programs, work, cli, keep_failures = args
    batch = tempfile.mkdtemp(prefix="batch.", dir=work)
    rows = []
    src = os.path.join(batch, "src")
    os.makedirs(src)
    for p in programs:
        with open(os.path.join(src, p.name + ".java"), "w", encoding="utf-8") as f:
            f.write(p.source)
    for cfg, cmd, levels in CONFIGS:
        chosen = [p for p in programs if p.level in levels]
        if not chosen:
            continue
        d = os.path.join(batch, cfg)
        orig = os.path.join(d, "orig")
        failed, _ = compile_sources(cmd, [os.path.join(src, p.name + ".java") for p in chosen], orig, batch)
        valid = []
        for p in chosen:
            f = os.path.join(src, p.name + ".java")
            if f in failed:
                rows.append((p.name, cfg, "invalid", "does not compile: " + first_error(failed[f])))
            else:
                valid.append(p)
        if not valid:
            continue
        jar = os.path.join(d, "orig.jar")
        zip_dir(orig, jar)
        srczip = os.path.join(d, "out.src.zip")
        code, log = run([cli, "export", "-j", "1", jar, srczip], timeout=900)
        dec = os.path.join(d, "dec")
        os.makedirs(dec, exist_ok=True)
        # 3: the export completed, some classes failed (their sources say why)
        if code not in (0, 3) or not os.path.exists(srczip):
            for p in valid:
                rows.append((p.name, cfg, "recompile", "export failed: " + log.strip()[-200:]))
            continue
        with zipfile.ZipFile(srczip) as z:
            z.extractall(dec)
        expected = run_classes(work, orig, os.path.join(d, "orig.out"), [p.name for p in valid])
        tocompile = []
        marked = set()
        for p in valid:
            f = os.path.join(dec, p.name + ".java")
            if not os.path.exists(f):
                continue
            text = open(f, encoding="utf-8", errors="replace").read()
            if MARK in text:
                marked.add(p.name)
            tocompile.append(f)
        # the further top-level classes a program's file declares come back as files of their own
        mains = set(tocompile)
        tocompile += sorted(os.path.join(dec, f) for f in os.listdir(dec)
                            if f.endswith(".java") and os.path.join(dec, f) not in mains)
        rec = os.path.join(d, "rec")
        bad = recompile(tocompile, rec, batch)
        ok = [p for p in valid if p.name not in marked and os.path.join(dec, p.name + ".java") in tocompile
              and os.path.join(dec, p.name + ".java") not in bad]
        actual = run_classes(work, rec, os.path.join(d, "rec.out"), [p.name for p in ok])
        for p in valid:
            f = os.path.join(dec, p.name + ".java")
            exp = expected[p.name]
            if exp.rstrip().endswith("== timeout") or "== load failed" in exp or "== no output" in exp:
                rows.append((p.name, cfg, "invalid", "original: " + exp.strip().splitlines()[-1]))
                continue
            if p.name in marked:
                rows.append((p.name, cfg, "marked" if not p.allow_marked else "marked-allowed", marked_reason(f)))
            elif f not in tocompile:
                rows.append((p.name, cfg, "recompile", "no source exported"))
            elif f in bad:
                rows.append((p.name, cfg, "recompile", bad[f]))
            elif actual.get(p.name) == exp:
                rows.append((p.name, cfg, "same", ""))
            else:
                rows.append((p.name, cfg, "wrong", first_difference(exp, actual.get(p.name, ""))))
        if keep_failures:
            for name, c, kind, _ in rows:
                if c == cfg and kind in ("wrong", "recompile", "marked"):
                    keep = os.path.join(keep_failures, "%s-%s-%s" % (kind, name, cfg))
                    os.makedirs(keep, exist_ok=True)
                    shutil.copy(os.path.join(src, name + ".java"), os.path.join(keep, "original.java"))
                    if os.path.exists(os.path.join(dec, name + ".java")):
                        shutil.copy(os.path.join(dec, name + ".java"), os.path.join(keep, "decompiled.java"))
                    for which in ("orig.out", "rec.out"):
                        o = os.path.join(d, which, name + ".out")
                        if os.path.exists(o):
                            shutil.copy(o, os.path.join(keep, which))
    shutil.rmtree(batch, ignore_errors=True)
    return rows


def first_error(log):
    for line in log.splitlines():
        if "error" in line.lower():
            return line.strip()[:200]
    return log.strip()[:200]


def marked_reason(path):
    text = open(path, encoding="utf-8", errors="replace").read()
    m = re.search(r"// ERROR //.*|// Byte code:.*", text)
    return m.group(0)[:160] if m else ""


def first_difference(a, b):
    al, bl = a.splitlines(), b.splitlines()
    for i in range(max(len(al), len(bl))):
        x = al[i] if i < len(al) else "<end>"
        y = bl[i] if i < len(bl) else "<end>"
        if x != y:
            return "line %d: expected %r, got %r" % (i + 1, x[:80], y[:80])
    return "same lines, different ending"


def parse_seeds(text):
    m = re.fullmatch(r"(\d+)\.\.(\d+)", text)
    if not m:
        raise SystemExit("roundtrip: --seeds takes A..B")
    a, b = int(m.group(1)), int(m.group(2))
    return list(range(a, b + 1))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seeds")
    parser.add_argument("--programs", action="append", default=[])
    parser.add_argument("-j", type=int, default=os.cpu_count())
    parser.add_argument("--batch", type=int, default=16)
    parser.add_argument("--work")
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "vorlek-cli"))
    parser.add_argument("--keep", help="folder that receives the sources and outputs of every failed run")
    parser.add_argument("--strict", action="store_true", help="fail unless every run gives the same output")
    parser.add_argument("--only", help="comma-separated configurations to run")
    parser.add_argument("--results", help="file that receives one row per run")
    args = parser.parse_args()
    if args.only:
        wanted = set(args.only.split(","))
        CONFIGS[:] = [c for c in CONFIGS if c[0] in wanted]
    cli = os.path.abspath(args.cli)
    if not os.access(cli, os.X_OK):
        raise SystemExit("roundtrip: %s is not executable" % cli)
    for tool in ("javac", "java", "ecj"):
        if not shutil.which(tool):
            raise SystemExit("roundtrip: %s not found" % tool)
    work = args.work or tempfile.mkdtemp(prefix="roundtrip.")
    os.makedirs(work, exist_ok=True)
    runner_dir(work)
    keep = os.path.abspath(args.keep) if args.keep else None

    batches = []
    if args.seeds:
        seeds = parse_seeds(args.seeds)
        for i in range(0, len(seeds), args.batch):
            batches.append(("seeds", seeds[i:i + args.batch]))
    files = []
    for folder in args.programs:
        files += sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".java"))
    for i in range(0, len(files), args.batch):
        batches.append(("files", files[i:i + args.batch]))

    def materialise(batch):
        kind, items = batch
        return [seed_program(s) for s in items] if kind == "seeds" else [file_program(f) for f in items]

    rows = []
    with ProcessPoolExecutor(max_workers=max(1, args.j)) as pool:
        futures = [pool.submit(process_batch, (materialise(b), work, cli, keep)) for b in batches]
        for fut in futures:
            rows += fut.result()
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)

    if args.results:
        with open(args.results, "w", encoding="utf-8") as f:
            for r in sorted(rows):
                f.write("\t".join(r) + "\n")
    count = {}
    for _, _, kind, _ in rows:
        count[kind] = count.get(kind, 0) + 1
    for name, cfg, kind, detail in sorted(rows):
        if kind in ("wrong", "invalid") or (args.strict and kind not in ("same", "marked-allowed")):
            print("%-10s %-12s %-5s %s" % (kind, name, cfg, detail))
    reasons = {}
    for _, _, kind, detail in rows:
        if kind == "recompile":
            key = re.sub(r"'[^']*'|\"[^\"]*\"|\b[a-z]\w*\d+\b", "_", detail)[:90]
            reasons[key] = reasons.get(key, 0) + 1
    for key, n in sorted(reasons.items(), key=lambda kv: -kv[1])[:8]:
        print("  recompile %5d  %s" % (n, key))
    programs = len({r[0] for r in rows})
    marked = count.get("marked", 0) + count.get("marked-allowed", 0)
    print("runs: %d (a program runs in each configuration its language level fits: 1.3 in 6, 8 in 5, "
          "17 in 2), %d marked as byte code, %d invalid" % (len(rows), marked, count.get("invalid", 0)))
    print("roundtrip: %d programs x %d configurations, %d recompile, %d same output, %d silently wrong"
          % (programs, len(CONFIGS), count.get("recompile", 0), count.get("same", 0), count.get("wrong", 0)))
    failed = count.get("wrong", 0) > 0 or count.get("invalid", 0) > 0
    if args.strict and count.get("same", 0) + count.get("marked-allowed", 0) != len(rows):
        failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
