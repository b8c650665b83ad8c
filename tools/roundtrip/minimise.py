#!/usr/bin/env python3
"""Shrinks a program whose round trip fails to a small one that fails the same way.

The program is cut by lines and by brace-balanced blocks (whole methods, statements with
their bodies, else and catch branches, and a block replaced by its body); a cut is kept
while the original still compiles and ends and the round trip in the configuration still
ends with the same classification (and, for a recompile failure, the same javac message).
The generator writes every statement on a line of its own, which is what the cuts rely on.

Usage: minimise.py PROGRAM.java --config CFG [--kind wrong|recompile|marked] [-o OUT.java]
"""
import argparse
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import harness  # noqa: E402


def classify(lines, name, level, cfg, work, cli):
    program = harness.Program(name, "\n".join(lines) + "\n", level)
    saved = list(harness.CONFIGS)
    harness.CONFIGS[:] = [c for c in saved if c[0] == cfg]
    try:
        rows = harness.process_batch(([program], work, cli, None))
    finally:
        harness.CONFIGS[:] = saved
    if not rows:
        return None
    _, _, kind, detail = rows[0]
    if kind == "recompile":
        detail = re.sub(r"'[^']*'|\b[a-z]\w*\d+\b", "_", detail)
    else:
        detail = ""
    return kind, detail


def block_end(lines, i):
    """The index of the line that closes the block opened at the end of line i."""
    depth = 0
    for j in range(i, len(lines)):
        code = re.sub(r'"(\\.|[^"\\])*"|\'(\\.|[^\'\\])*\'', "", lines[j])
        if j == i:
            # "} else {" closes the block before it and opens this one
            code = code.lstrip().lstrip("}")
        for ch in code:
            if ch == "{":
                depth += 1
            elif ch == "}":
                depth -= 1
                if depth == 0 and j > i:
                    return j
    return None


def candidates(lines):
    """Cuts to try, biggest first: (start, end) line ranges to remove, or unwraps."""
    cuts = []
    for i, line in enumerate(lines):
        s = line.strip()
        if s.endswith("{"):
            end = block_end(lines, i)
            if end is None:
                continue
            if s.startswith("}"):
                # an else, catch or finally branch: remove up to the line that closes it
                cuts.append((end - i, ("remove", i, end - 1)))
            else:
                last = end
                while last + 1 < len(lines) and lines[last].strip().startswith("}") and lines[last].strip().endswith("{"):
                    nxt = block_end(lines, last)
                    if nxt is None:
                        break
                    last = nxt
                cuts.append((last - i + 1, ("remove", i, last)))
                if not lines[end].strip().endswith("{") and end == last:
                    cuts.append((1, ("unwrap", i, end)))
        elif s and not s.startswith("//") and s != "}":
            cuts.append((1, ("remove", i, i)))
    cuts.sort(key=lambda c: -c[0])
    return [c[1] for c in cuts]


def apply(lines, cut):
    kind, a, b = cut
    if kind == "remove":
        return lines[:a] + lines[b + 1:]
    return lines[:a] + lines[a + 1:b] + lines[b + 1:]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--config", required=True)
    parser.add_argument("--kind")
    parser.add_argument("--level", type=int)
    parser.add_argument("--cli", default=os.path.join(harness.ROOT, "build", "vorlek-cli"))
    parser.add_argument("-o", "--output")
    args = parser.parse_args()
    p = harness.file_program(args.program)
    level = harness.level_number(args.level) if args.level else p.level
    work = tempfile.mkdtemp(prefix="minimise.")
    cli = os.path.abspath(args.cli)
    lines = p.source.rstrip("\n").split("\n")
    target = classify(lines, p.name, level, args.config, work, cli)
    if target is None or target[0] in ("same", "invalid"):
        raise SystemExit("minimise: the program does not fail in %s (%s)" % (args.config, target))
    if args.kind and target[0] != args.kind:
        raise SystemExit("minimise: the program fails as %s, not %s" % (target[0], args.kind))
    print("minimise: %d lines, %s %s" % (len(lines), target[0], target[1]), file=sys.stderr)
    # after a successful cut the scan goes on from the same place of the new list of cuts, and
    # a whole pass without one ends the search
    start = 0
    while True:
        cuts = candidates(lines)
        found = False
        for k in range(start, len(cuts)):
            trial = apply(lines, cuts[k])
            if classify(trial, p.name, level, args.config, work, cli) == target:
                lines = trial
                start = k
                found = True
                print("minimise: %d lines" % len(lines), file=sys.stderr)
                break
        if not found:
            if start == 0:
                break
            start = 0
    text = "\n".join(lines) + "\n"
    if args.output:
        with open(args.output, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
