#!/usr/bin/env python3
"""Copies a jar with the local-variable debug tables taken out of every class file.

Usage: tools/strip-debug.py IN.jar OUT.jar [--lines]

Every class file loses the LocalVariableTable and LocalVariableTypeTable attributes of its
Code attributes (with --lines, also LineNumberTable); every other byte of the class file is
kept, so the copy is what javac's -g:source,lines (or -g:source) would have produced. Other
entries are copied as they are. A class file that cannot be parsed is copied unchanged and
named on standard error. The input jar is only read.
"""
import struct
import sys
import zipfile

# Constant-pool entry sizes after the tag byte; long and double take two slots.
_FIXED = {3: 4, 4: 4, 5: 8, 6: 8, 7: 2, 8: 2, 9: 4, 10: 4, 11: 4, 12: 4, 15: 3, 16: 2,
          17: 4, 18: 4, 19: 2, 20: 2}


class ClassFormatError(Exception):
    pass


class _Reader:
    def __init__(self, data, pos=0, end=None):
        self.data = data
        self.pos = pos
        self.end = len(data) if end is None else end

    def take(self, n):
        if n < 0 or self.pos + n > self.end:
            raise ClassFormatError("truncated at offset %d" % self.pos)
        start = self.pos
        self.pos += n
        return self.data[start:self.pos]

    def u2(self):
        return struct.unpack(">H", self.take(2))[0]

    def u4(self):
        return struct.unpack(">I", self.take(4))[0]


def _read_pool(r):
    count = r.u2()
    utf8 = {}
    i = 1
    while i < count:
        tag = r.take(1)[0]
        if tag == 1:
            length = r.u2()
            utf8[i] = r.take(length)
        elif tag in _FIXED:
            r.take(_FIXED[tag])
        else:
            raise ClassFormatError("unknown constant tag %d at entry %d" % (tag, i))
        i += 2 if tag in (5, 6) else 1
    return utf8


def _copy_attributes(r, out, utf8, drop, depth=0):
    """Copies an attribute table from r to out, leaving out the attributes named in drop
    inside Code attributes. Returns nothing; raises ClassFormatError on bad lengths."""
    if depth > 4:
        raise ClassFormatError("attributes nested too deeply")
    count = r.u2()
    kept = []
    for _ in range(count):
        name_index = r.u2()
        length = r.u4()
        body = r.take(length)
        name = utf8.get(name_index)
        if depth > 0 and name in drop:
            continue
        if name == b"Code":
            body = _strip_code(body, utf8, drop, depth)
        kept.append(struct.pack(">HI", name_index, len(body)) + body)
    out.append(struct.pack(">H", len(kept)))
    out.extend(kept)


def _strip_code(body, utf8, drop, depth):
    r = _Reader(body)
    max_stack_locals = r.take(4)
    code_length = r.u4()
    code = r.take(code_length)
    handlers = r.u2()
    table = r.take(8 * handlers)
    out = [max_stack_locals, struct.pack(">I", code_length), code, struct.pack(">H", handlers), table]
    _copy_attributes(r, out, utf8, drop, depth + 1)
    if r.pos != r.end:
        raise ClassFormatError("Code attribute longer than its contents")
    return b"".join(out)


def strip_class(data, drop):
    """Returns the class file bytes without the attributes in drop inside Code attributes."""
    r = _Reader(data)
    if r.take(4) != b"\xca\xfe\xba\xbe":
        raise ClassFormatError("not a class file")
    r.take(4)  # minor, major
    utf8 = _read_pool(r)
    r.take(6)  # access flags, this, super
    r.take(2 * r.u2())  # interfaces
    head = data[:r.pos]
    out = [head]
    for _members in range(2):  # fields, then methods
        count = r.u2()
        out.append(struct.pack(">H", count))
        for _ in range(count):
            out.append(r.take(6))  # access flags, name, descriptor
            _copy_attributes(r, out, utf8, drop, 0)
    _copy_attributes(r, out, utf8, drop, 0)
    if r.pos != len(data):
        raise ClassFormatError("bytes after the class file's end")
    return b"".join(out)


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    flags = [a for a in argv if a.startswith("--")]
    if len(args) != 2 or any(f != "--lines" for f in flags):
        sys.stderr.write(__doc__.split("\n\n")[1] + "\n")
        return 2
    drop = {b"LocalVariableTable", b"LocalVariableTypeTable"}
    if "--lines" in flags:
        drop.add(b"LineNumberTable")
    source, target = args
    if source == target:
        sys.stderr.write("strip-debug: the output must not be the input\n")
        return 2
    unchanged = 0
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as zout:
        for info in zin.infolist():
            data = zin.read(info)
            if info.filename.endswith(".class") and not info.is_dir():
                try:
                    data = strip_class(data, drop)
                except ClassFormatError as error:
                    sys.stderr.write("strip-debug: %s copied unchanged: %s\n" % (info.filename, error))
                    unchanged += 1
            zout.writestr(info, data)
    return 1 if unchanged else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
