#!/usr/bin/env python3
"""Checks tools/strip-debug.py on a compiled fixture jar: the local-variable tables go (and
the line tables with --lines), the code and declarations stay byte for byte as javap shows
them, and a class file it cannot parse is copied unchanged and reported."""
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

TOOL = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "strip-debug.py")
JAR = sys.argv.pop(1) if len(sys.argv) > 1 else None


def javap(jar, classes, *flags):
    return subprocess.run(["javap", "-p", *flags, "-cp", jar, *classes], check=True,
                          capture_output=True, text=True).stdout


class StripDebug(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        with zipfile.ZipFile(JAR) as z:
            self.classes = sorted(n[:-6] for n in z.namelist() if n.endswith(".class"))[:40]

    def tearDown(self):
        self.work.cleanup()

    def strip(self, *flags, source=JAR):
        out = os.path.join(self.work.name, "out.jar")
        result = subprocess.run([sys.executable, TOOL, source, out, *flags], capture_output=True, text=True)
        return out, result

    def test_tables_go_and_everything_else_stays(self):
        for flags, gone, kept in [((), ["LocalVariableTable", "LocalVariableTypeTable"], ["LineNumberTable"]),
                                  (("--lines",), ["LocalVariableTable", "LineNumberTable"], [])]:
            with self.subTest(flags=flags):
                out, result = self.strip(*flags)
                self.assertEqual(result.returncode, 0, result.stderr)
                before = javap(JAR, self.classes, "-l", "-c")
                after = javap(out, self.classes, "-l", "-c")
                self.assertIn("LocalVariableTable", before)
                for name in gone:
                    self.assertNotIn(name, after)
                for name in kept:
                    self.assertIn(name, after)
                self.assertEqual(javap(JAR, self.classes, "-c"), javap(out, self.classes, "-c"))

    def test_a_class_it_cannot_parse_is_copied_unchanged(self):
        broken = os.path.join(self.work.name, "broken.jar")
        truncated = b"\xca\xfe\xba\xbe\x00\x00\x00\x34\x00\x05\x01\x00"
        with zipfile.ZipFile(broken, "w") as z:
            z.writestr("a/T.class", truncated)
            z.writestr("a/readme.txt", b"text")
        out, result = self.strip(source=broken)
        self.assertEqual(result.returncode, 1)
        self.assertIn("a/T.class copied unchanged", result.stderr)
        with zipfile.ZipFile(out) as z:
            self.assertEqual(z.read("a/T.class"), truncated)
            self.assertEqual(z.read("a/readme.txt"), b"text")


if __name__ == "__main__":
    unittest.main()
