#!/usr/bin/env python3
"""Seeded mutation of compiled class files and jars, run through vorlek-cli.

Makes mutated copies of real class files (byte flips, boundary values in 16- and 32-bit
fields, cut-offs, copied and dropped runs) and small jars of them (mutated members, hostile
entry names, damaged zip structure), runs `vorlek-cli print` on every class and
`vorlek-cli export` on every jar, and counts what went wrong:

  sanitizer   a report of AddressSanitizer, LeakSanitizer or UBSan on standard error
  crash       death by a signal, or an exit status the program never returns
  slow        a run over the time limit (killed)
  memory      a run whose peak resident memory is over the memory limit
  output      an exported archive with a name that leaves the archive's folder, an empty
              .java, or a .java whose braces do not close

The same seed gives the same inputs. The run stops making new inputs once its time budget is
spent (seven tenths of it for classes). Exit status 1 when a sanitizer report, crash, slow or memory run was seen (and, with
--strict-output, an output finding), 0 otherwise.

  tools/mutate.py --cli build-asan/vorlek-cli --seeds build/fixtures/g --classes 2000 \\
      --jars 200 --jobs 4 --budget 150 --seed 1 --keep /tmp/findings
"""

import argparse
import io
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
from concurrent.futures import ThreadPoolExecutor

SANITIZER = re.compile(rb"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|"
                       rb"SUMMARY: (AddressSanitizer|UndefinedBehaviorSanitizer)")
EXIT_CODES = {0, 1, 2, 3}  # success, failure, usage, export with failed entries: what vorlek-cli returns


def interesting16(rng, old):
    return rng.choice([0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, old + 1, old - 1, old * 2,
                       rng.randrange(0x10000)]) & 0xFFFF


def interesting32(rng, old):
    return rng.choice([0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x10000, old + 1, old - 1,
                       old * 16, rng.randrange(1 << 32)]) & 0xFFFFFFFF


def mutate_bytes(rng, data):
    """One to eight mutations of a byte string; never returns the input unchanged."""
    out = bytearray(data)
    for _ in range(rng.choice([1, 1, 1, 2, 2, 3, 4, 8])):
        if not out:
            out.extend(rng.randbytes(rng.randrange(1, 16)))
            continue
        kind = rng.randrange(9)
        at = rng.randrange(len(out))
        if kind == 0:  # flip one bit
            out[at] ^= 1 << rng.randrange(8)
        elif kind == 1:  # one byte set to a boundary or random value
            out[at] = rng.choice([0, 1, 0x7F, 0x80, 0xFF, rng.randrange(256)])
        elif kind == 2 and at + 2 <= len(out):  # a 16-bit field (counts, indexes, lengths)
            old = struct.unpack_from(">H", out, at)[0]
            struct.pack_into(">H", out, at, interesting16(rng, old))
        elif kind == 3 and at + 4 <= len(out):  # a 32-bit field (attribute and code lengths)
            old = struct.unpack_from(">I", out, at)[0]
            struct.pack_into(">I", out, at, interesting32(rng, old))
        elif kind == 4:  # cut off
            del out[at:]
        elif kind == 5:  # drop a run
            del out[at:at + rng.randrange(1, 64)]
        elif kind == 6:  # copy a run elsewhere
            run = out[at:at + rng.randrange(1, 64)]
            to = rng.randrange(len(out) + 1)
            out[to:to] = run
        elif kind == 7:  # overwrite a run with one value (nested shapes, long runs of opcodes)
            length = rng.randrange(1, 32)
            out[at:at + length] = bytes([rng.randrange(256)]) * min(length, len(out) - at)
        else:  # random bytes inserted
            out[at:at] = rng.randbytes(rng.randrange(1, 16))
    if bytes(out) == data:
        out.append(rng.randrange(256))
    return bytes(out)


def member_regions(data):
    """Byte ranges of a class file past its constant pool: the code arrays, then every
    attribute body, then the whole rest. Mutations aimed there reach the decompiler instead
    of stopping in the pool. Empty when the file does not parse."""
    try:
        at = 10
        count = struct.unpack_from(">H", data, 8)[0]
        index = 1
        while index < count:
            tag = data[at]
            if tag == 1:
                at += 3 + struct.unpack_from(">H", data, at + 1)[0]
            elif tag in (5, 6):
                at += 9
                index += 1
            elif tag in (7, 8, 16, 19, 20):
                at += 3
            elif tag == 15:
                at += 4
            elif tag in (3, 4, 9, 10, 11, 12, 17, 18):
                at += 5
            else:
                return []
            index += 1
        pool_end = at
        at += 6
        at += 2 + 2 * struct.unpack_from(">H", data, at)[0]
        codes, bodies = [], []

        def attributes(at):
            """Reads the attribute table at at; returns the offset after it."""
            count = struct.unpack_from(">H", data, at)[0]
            at += 2
            for _ in range(count):
                length = struct.unpack_from(">I", data, at + 2)[0]
                body = at + 6
                if body + length > len(data):
                    raise IndexError
                bodies.append((body, body + length))
                if length >= 12:
                    code_length = struct.unpack_from(">I", data, body + 4)[0]
                    if body + 8 + code_length <= body + length:
                        codes.append((body + 8, body + 8 + code_length))
                at = body + length
            return at

        for _ in range(2):  # fields, then methods: flags, name, descriptor, attributes
            members = struct.unpack_from(">H", data, at)[0]
            at += 2
            for _ in range(members):
                at = attributes(at + 6)
        return [r for r in codes if r[1] > r[0]] + [r for r in bodies if r[1] > r[0]] + \
            [(pool_end, len(data))]
    except (struct.error, IndexError):
        return []


def mutate_class(rng, data):
    """A class file mutated mostly in place inside its members, sometimes anywhere."""
    regions = member_regions(data)
    if not regions or rng.random() < 0.25:
        return mutate_bytes(rng, data)
    out = bytearray(data)
    for _ in range(rng.choice([1, 1, 1, 2, 3])):
        start, end = regions[rng.randrange(min(len(regions), 3))] if rng.random() < 0.5 else \
            rng.choice(regions)
        # A region read from a length field may claim bytes past the file's end.
        end = min(end, len(out))
        if start >= end:
            continue
        at = rng.randrange(start, end)
        kind = rng.randrange(5)
        if kind == 0:
            out[at] ^= 1 << rng.randrange(8)
        elif kind == 1:
            out[at] = rng.choice([0, 1, 0x7F, 0x80, 0xFF, rng.randrange(256)])
        elif kind == 2 and at + 2 <= min(end, len(out)):
            struct.pack_into(">H", out, at, interesting16(rng, struct.unpack_from(">H", out, at)[0]))
        elif kind == 3 and at + 4 <= min(end, len(out)):
            struct.pack_into(">I", out, at, interesting32(rng, struct.unpack_from(">I", out, at)[0]))
        else:  # a run of the region copied over another place of it
            length = rng.randrange(1, 16)
            source = rng.randrange(start, end)
            run = out[source:min(source + length, end)]
            n = min(len(run), end - at)
            out[at:at + n] = run[:n]  # in place: the file keeps its length
    if bytes(out) == data:
        return mutate_bytes(rng, data)
    return bytes(out)


HOSTILE_NAMES = ["../../evil.txt", "../../Evil.class", "/etc/x", "a/../../b.txt", "dir\\..\\x.txt",
                 "C:/x.txt", "ctl\x01\x1b[31m.txt", "", "dup.txt", "dup.txt", "a//b.txt", "./x.txt"]


def make_jar(rng, seeds):
    """A small jar of real and mutated classes and resources, sometimes with damaged zip bytes."""
    buffer = io.BytesIO()
    members = rng.sample(seeds, min(len(seeds), rng.randrange(1, 8)))
    with zipfile.ZipFile(buffer, "w") as jar:
        jar.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n")
        for path, name in members:
            with open(path, "rb") as f:
                data = f.read()
            if rng.random() < 0.6:
                data = mutate_class(rng, data)
            method = zipfile.ZIP_DEFLATED if rng.random() < 0.7 else zipfile.ZIP_STORED
            jar.writestr(zipfile.ZipInfo(name), data, compress_type=method)
        for _ in range(rng.randrange(0, 3)):
            name = rng.choice(HOSTILE_NAMES + ["res/a.txt", "res/b.xml"])
            if rng.random() < 0.3 and members:
                name = rng.choice(["../../", "/", "x/../../"]) + rng.choice(members)[1]
            info = zipfile.ZipInfo(name)
            try:
                jar.writestr(info, rng.randbytes(rng.randrange(0, 200)))
            except (ValueError, UnicodeEncodeError):
                pass
    data = buffer.getvalue()
    if rng.random() < 0.4:
        data = mutate_bytes(rng, data)
    return data


def peak_rss_run(argv, limit_seconds):
    """Runs argv; returns (status, stderr bytes, seconds, peak RSS in KiB, timed out)."""
    start = time.monotonic()
    with tempfile.TemporaryFile() as err:
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                                   start_new_session=True)
        timed_out = False
        while True:
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid != 0:
                break
            if time.monotonic() - start > limit_seconds:
                timed_out = True
                os.killpg(process.pid, signal.SIGKILL)
                pid, status, usage = os.wait4(process.pid, 0)
                break
            time.sleep(0.005)
        process.returncode = os.waitstatus_to_exitcode(status)
        err.seek(0)
        text = err.read()
    return process.returncode, text, time.monotonic() - start, usage.ru_maxrss, timed_out


# A package-info or module-info source has no braces by nature. The exporter keeps a second
# entry of one name as NAME.N.EXT (package-info.2.java), so those are excused alike; and since
# it names a source after its entry, a package-info class under another entry name is known
# by its text: a package declaration with no brace at all.
INFO_SOURCE = re.compile(r"(?:^|/)(?:package|module)-info(?:\.[0-9]+)?\.java$")
COMMENT = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)


def is_info_source(name, text=""):
    if INFO_SOURCE.search(name) is not None:
        return True
    code = COMMENT.sub("", text)
    return "{" not in code and re.search(r"^\s*package\s", code, re.M) is not None and \
        code.rstrip().endswith(";")


def check_export(path):
    """Output findings of an exported archive (empty list when it is sound)."""
    findings = []
    try:
        with zipfile.ZipFile(path) as out:
            for info in out.infolist():
                name = info.filename
                parts = name.replace("\\", "/").split("/")
                if name.startswith("/") or ".." in parts or re.match(r"^[A-Za-z]:", name) or \
                        any(ord(ch) < 32 for ch in name):
                    findings.append("unsafe name %r" % name)
                if name.endswith(".java"):
                    text = out.read(info).decode("utf-8", "replace")
                    if not text.strip():
                        findings.append("empty %s" % name)
                    elif not text.rstrip().endswith("}") and "// ERROR //" not in text and \
                            not is_info_source(name, text):
                        findings.append("unclosed %s" % name)
                    elif "// Byte code:" in text and text.count("{") < text.count("}"):
                        findings.append("unbalanced listing %s" % name)
    except (zipfile.BadZipFile, OSError, RuntimeError, NotImplementedError) as e:
        findings.append("unreadable output: %s" % e)
    return findings


def seed_classes(roots):
    seeds = []
    for root in roots:
        for folder, _, files in os.walk(root):
            for name in files:
                if name.endswith(".class"):
                    path = os.path.join(folder, name)
                    seeds.append((path, os.path.relpath(path, root)))
    seeds.sort()
    return seeds


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cli", required=True, help="vorlek-cli to run (a sanitizer build)")
    parser.add_argument("--seeds", nargs="+", required=True, help="folders of compiled classes")
    parser.add_argument("--classes", type=int, default=1000, help="mutated class inputs")
    parser.add_argument("--jars", type=int, default=100, help="mutated jars")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--budget", type=float, default=0, help="seconds; 0 for no bound")
    parser.add_argument("--time-limit", type=float, default=10.0, help="seconds per run")
    parser.add_argument("--memory-limit", type=int, default=2048, help="MiB per run")
    parser.add_argument("--keep", help="folder that receives the inputs of every finding")
    parser.add_argument("--strict-output", action="store_true", help="output findings fail the run")
    args = parser.parse_args()

    # Sanitizer reports are told apart by their text; distinct exit statuses keep them from
    # passing for the program's own failure status.
    os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=1:exitcode=86")
    os.environ.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1:exitcode=87")
    seeds = seed_classes(args.seeds)
    if not seeds:
        sys.exit("mutate: no class files under %s" % " ".join(args.seeds))
    work = tempfile.mkdtemp(prefix="vorlek-mutate-")
    # Classes get seven tenths of the budget, jars the rest, so that a short run tries both.
    begin = time.monotonic()
    class_deadline = begin + 0.7 * args.budget if args.budget > 0 else None
    deadline = begin + args.budget if args.budget > 0 else None
    counts = {"class runs": 0, "jar runs": 0, "printed": 0, "exported": 0, "sanitizer": 0, "crash": 0, "slow": 0, "memory": 0,
              "output": 0}
    worst = {"seconds": 0.0, "rss": 0}
    log = []
    lock = threading.Lock()

    def count(kind):
        with lock:
            counts[kind] += 1

    def keep(kind, label, files, detail):
        log.append("%s %s: %s" % (kind, label, detail))
        if args.keep:
            folder = os.path.join(args.keep, "%s-%s" % (kind, label))
            os.makedirs(folder, exist_ok=True)
            for file in files:
                if os.path.isfile(file):
                    shutil.copy(file, folder)
            with open(os.path.join(folder, "report.txt"), "wb") as f:
                f.write(detail.encode() if isinstance(detail, str) else detail)

    def judge(label, argv, files):
        status, err, seconds, rss, timed_out = peak_rss_run(argv, args.time_limit)
        with lock:
            worst["seconds"] = max(worst["seconds"], seconds)
            worst["rss"] = max(worst["rss"], rss)
        found = []
        if timed_out:
            found.append(("slow", "over %.0f s" % args.time_limit))
        elif SANITIZER.search(err):
            found.append(("sanitizer", err.decode("utf-8", "replace")[-4000:]))
        elif status < 0 or status not in EXIT_CODES:
            found.append(("crash", "status %d\n%s" % (status, err.decode("utf-8", "replace")[-2000:])))
        if rss > args.memory_limit * 1024:
            found.append(("memory", "%d MiB" % (rss // 1024)))
        for kind, detail in found:
            count(kind)
            keep(kind, label, files, detail)
        return status

    def class_job(i):
        if class_deadline is not None and time.monotonic() > class_deadline:
            return
        rng = random.Random("class-%d-%d" % (args.seed, i))
        path, relative = seeds[rng.randrange(len(seeds))]
        with open(path, "rb") as f:
            data = mutate_class(rng, f.read())
        folder = os.path.join(work, "c%d" % i)
        target = os.path.join(folder, relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)
        # Member classes are looked up beside the class, unmutated.
        stem = os.path.basename(path)[:-len(".class")]
        for sibling in os.listdir(os.path.dirname(path)):
            if sibling.startswith(stem + "$"):
                shutil.copy(os.path.join(os.path.dirname(path), sibling), os.path.dirname(target))
        if judge("class%d" % i, [args.cli, "print", target], [target]) == 0:
            count("printed")
        count("class runs")
        shutil.rmtree(folder, ignore_errors=True)

    def jar_job(i):
        if deadline is not None and time.monotonic() > deadline:
            return
        rng = random.Random("jar-%d-%d" % (args.seed, i))
        data = make_jar(rng, seeds)
        jar = os.path.join(work, "j%d.jar" % i)
        out = os.path.join(work, "j%d.src.zip" % i)
        with open(jar, "wb") as f:
            f.write(data)
        status = judge("jar%d" % i, [args.cli, "export", jar, out], [jar])
        if status in (0, 3) and os.path.exists(out):
            count("exported")
            findings = check_export(out)
            if findings:
                count("output")
                keep("output", "jar%d" % i, [jar, out], "\n".join(findings))
        count("jar runs")
        for leftover in (jar, out):
            if os.path.exists(leftover):
                os.remove(leftover)

    started = time.monotonic()
    try:
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            list(pool.map(class_job, range(args.classes)))
            list(pool.map(jar_job, range(args.jars)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for line in log:
        print(line.splitlines()[0] if line else line)
    print("mutate: %d class runs (%d printed), %d jar runs (%d exported) in %.0f s; sanitizer %d, crash %d, slow %d, memory %d, "
          "output %d; slowest %.1f s, peak RSS %d MiB" %
          (counts["class runs"], counts["printed"], counts["jar runs"], counts["exported"], time.monotonic() - started, counts["sanitizer"],
           counts["crash"], counts["slow"], counts["memory"], counts["output"], worst["seconds"],
           worst["rss"] // 1024))
    failed = counts["sanitizer"] + counts["crash"] + counts["slow"] + counts["memory"]
    if args.strict_output:
        failed += counts["output"]
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
