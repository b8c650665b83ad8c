#!/usr/bin/env python3
"""Measures how well decompiled sources keep the line numbers of their class files.

    tools/line-alignment.py CLASSES_DIR DECOMPILED_DIR [--list N]

--list N names up to N entries off their line and N entries without a label.

CLASSES_DIR holds class files (a jar unpacked, or javac's output directory); DECOMPILED_DIR
holds the sources decompiled from them, one .java file a top-level class, as
`vorlek-cli export --labels` writes them into its .src.zip (unzipped) or
`vorlek-cli print --labels` prints them.

An entry is one source line of one method's LineNumberTable (rows that repeat a line in the
same method, such as copies of a finally block, count once). For every entry the tool reads
the instructions javac recorded for that line and takes from them the words that must appear
in the Java code of the line: names of the methods called (a constructor counts as its class
name, or this/super), of the fields read or written, of the classes created, cast to or tested,
of the local variables (when the class has a LocalVariableTable), and the string and number
constants. Boxing, string building and a try-with-resources' close calls are not spelled out
in Java and give no word. An entry sits on its line when line N of the decompiled file holds at least one of
its words as a whole word (strings: the start of the literal's text); an entry whose
instructions carry no such word (a return of a local, a loop's jump back, a void method's
return at its closing brace) sits on its line when line N is not blank and not a comment.
In a method shown as its byte code listing, an entry also sits on its line when line N is
the listing's row of an instruction where the entry's code starts.
Local and anonymous classes that the decompiled file only names in a comment, where it could
not write them, are not shown and not counted.
Constructors javac adds by itself (the default one, an enum's, an anonymous class's) and
synthetic methods other than lambda bodies are not shown by the viewer and not counted. A
number counts as found when the line holds it or a character literal. The members javac
gives a record (toString, hashCode, equals, accessors, the canonical constructor) also sit on
their line when it holds the record's header.

An entry has a label when the line labels listed at the end of the file (the comment
`// line labels: 3=3 7=7,8`, editor line = label[,other lines of its code]) name its line
anywhere. Without such a listing, labels are not counted.
"""

import os
import re
import struct
import sys

OPCODE_LENGTHS = {}


def _init_lengths():
    fixed = {
        0x10: 2, 0x11: 3, 0x12: 2, 0x13: 3, 0x14: 3, 0x15: 2, 0x16: 2, 0x17: 2, 0x18: 2, 0x19: 2,
        0x36: 2, 0x37: 2, 0x38: 2, 0x39: 2, 0x3A: 2, 0x84: 3, 0xA9: 2, 0xBC: 2,
        0xB2: 3, 0xB3: 3, 0xB4: 3, 0xB5: 3, 0xB6: 3, 0xB7: 3, 0xB8: 3, 0xB9: 5, 0xBA: 5,
        0xBB: 3, 0xBD: 3, 0xC0: 3, 0xC1: 3, 0xC5: 4, 0xC6: 3, 0xC7: 3, 0xC8: 5, 0xC9: 5,
    }
    for op in range(0x99, 0xA9):
        fixed[op] = 3
    for op in range(256):
        OPCODE_LENGTHS[op] = fixed.get(op, 1)


_init_lengths()


class ClassFile:
    def __init__(self, data):
        self.data = data
        self.pos = 8
        count = self.u2()
        self.pool = [None] * count
        i = 1
        while i < count:
            tag = self.u1()
            if tag == 1:
                length = self.u2()
                raw = data[self.pos:self.pos + length]
                self.pos += length
                self.pool[i] = ('utf8', raw.decode('utf-8', 'replace'))
            elif tag in (3, 4):
                raw = self.take(4)
                value = struct.unpack('>i', raw)[0] if tag == 3 else struct.unpack('>f', raw)[0]
                self.pool[i] = ('int' if tag == 3 else 'float', value)
            elif tag in (5, 6):
                raw = self.take(8)
                value = struct.unpack('>q', raw)[0] if tag == 5 else struct.unpack('>d', raw)[0]
                self.pool[i] = ('long' if tag == 5 else 'double', value)
                i += 1
            elif tag in (7, 8, 16, 19, 20):
                self.pool[i] = ({7: 'class', 8: 'string', 16: 'mtype', 19: 'module', 20: 'package'}[tag],
                                self.u2())
            elif tag in (9, 10, 11, 12, 17, 18):
                self.pool[i] = ({9: 'ref', 10: 'ref', 11: 'ref', 12: 'nat', 17: 'dyn', 18: 'dyn'}[tag],
                                self.u2(), self.u2())
            elif tag == 15:
                self.pool[i] = ('handle', self.u1(), self.u2())
            else:
                raise ValueError('bad constant tag %d' % tag)
            i += 1
        self.flags = self.u2()
        self.this_class = self.class_name(self.u2())
        self.super_class = self.class_name(self.u2())
        interfaces = self.u2()
        self.pos += 2 * interfaces
        self.fields = [self.member() for _ in range(self.u2())]
        self.methods = [self.member() for _ in range(self.u2())]

    def u1(self):
        self.pos += 1
        return self.data[self.pos - 1]

    def u2(self):
        self.pos += 2
        return struct.unpack('>H', self.data[self.pos - 2:self.pos])[0]

    def u4(self):
        self.pos += 4
        return struct.unpack('>I', self.data[self.pos - 4:self.pos])[0]

    def take(self, n):
        self.pos += n
        return self.data[self.pos - n:self.pos]

    def utf8(self, index):
        entry = self.pool[index]
        return entry[1] if entry and entry[0] == 'utf8' else ''

    def class_name(self, index):
        entry = self.pool[index]
        return self.utf8(entry[1]) if entry and entry[0] == 'class' else ''

    def member(self):
        flags, name, descriptor = self.u2(), self.u2(), self.u2()
        attributes = {}
        for _ in range(self.u2()):
            attribute = self.utf8(self.u2())
            length = self.u4()
            attributes[attribute] = (self.pos, length)
            self.pos += length
        return {'flags': flags, 'name': self.utf8(name), 'attributes': attributes}

    def ref_name(self, index):
        entry = self.pool[index]
        if not entry:
            return '', ''
        if entry[0] == 'ref':
            owner = self.class_name(entry[1])
            nat = self.pool[entry[2]]
            return owner, self.utf8(nat[1])
        if entry[0] == 'dyn':
            nat = self.pool[entry[2]]
            return '', self.utf8(nat[1])
        return '', ''


def simple_name(internal):
    name = internal.rsplit('/', 1)[-1]
    name = name.rsplit('$', 1)[-1]
    name = name.lstrip('[').rstrip(';')
    # An anonymous class has no name in the source: its creation reads "new".
    return 'new' if name.isdigit() else name.lstrip('0123456789')


def code_entries(cf, method):
    """{line: set of words} for one method."""
    code = method['attributes'].get('Code')
    if not code:
        return {}
    data, start, _ = cf.data, code[0], code[1]
    code_length = struct.unpack('>I', data[start + 4:start + 8])[0]
    body = start + 8
    pos = body + code_length
    table_length = struct.unpack('>H', data[pos:pos + 2])[0]
    pos += 2 + 8 * table_length
    rows, locals_ = [], {}
    attribute_count = struct.unpack('>H', data[pos:pos + 2])[0]
    pos += 2
    for _ in range(attribute_count):
        name = cf.utf8(struct.unpack('>H', data[pos:pos + 2])[0])
        length = struct.unpack('>I', data[pos + 2:pos + 6])[0]
        at = pos + 6
        if name == 'LineNumberTable':
            for k in range(struct.unpack('>H', data[at:at + 2])[0]):
                pc, line = struct.unpack('>HH', data[at + 2 + 4 * k:at + 6 + 4 * k])
                rows.append((pc, line))
        elif name == 'LocalVariableTable':
            for k in range(struct.unpack('>H', data[at:at + 2])[0]):
                s, l, n, _, slot = struct.unpack('>HHHHH', data[at + 2 + 10 * k:at + 12 + 10 * k])
                locals_.setdefault(slot, []).append((s, s + l, cf.utf8(n)))
        pos = at + length
    if not rows:
        return {}
    # The constructor javac adds by itself (super() and return, on the class's line) is not
    # shown; neither are bridges and other synthetic methods but lambda bodies.
    code_bytes = data[body:body + code_length]
    if method['name'] == '<init>' and ((code_bytes[:2] == b'\x2a\xb7' and code_length == 5) or
                                       (code_bytes[:4] == b'\x2a\x2b\x1c\xb7' and code_length == 7)):
        return {}  # also an enum's, or an enum constant body's, (name, ordinal) constructor
    if method['name'] == '<init>' and re.search(r'\$[0-9]+$', cf.this_class):
        return {}  # an anonymous class's constructor is never written
    if method['flags'] & 0x1040 and not method['name'].startswith('lambda$'):
        return {}
    if cf.flags & 0x4000 and method['name'] in ('values', 'valueOf') and method['flags'] & 0x0008:
        return {}  # an enum's implicit methods
    rows.sort()
    # A record's implicit members stand on its header, which names the record.
    record_member = cf.super_class == 'java/lang/Record' and (
        method['name'] in ('toString', 'hashCode', 'equals', '<init>') or
        method['name'] in (field['name'] for field in cf.fields))
    line_at = []  # (pc, line) starts
    for pc, line in rows:
        line_at.append((pc, line))
    words = {line: set() for _, line in rows}
    for pc, line in rows:
        words[line].add(('pc', pc))
        if record_member:
            words[line].add(('|', 'record ' + simple_name(cf.this_class)))

    def line_of(pc):
        current = line_at[0][1]
        for start_pc, line in line_at:
            if start_pc > pc:
                break
            current = line
        return current

    def local_name(slot, pc):
        # A load lies in its variable's range; a store's variable starts right after it.
        # "this" is mostly implicit in the source.
        candidates = [c for c in locals_.get(slot, []) if c[2] != 'this']
        for s, e, name in candidates:
            if s <= pc < e:
                return name
        for s, e, name in candidates:
            if pc < s <= pc + 4:
                return name
        return None

    pc = 0
    while pc < code_length:
        op = data[body + pc]
        length = OPCODE_LENGTHS[op]
        word = None
        if op == 0xAA:  # tableswitch
            pad = (4 - (pc + 1) % 4) % 4
            at = body + pc + 1 + pad
            low, high = struct.unpack('>ii', data[at + 4:at + 12])
            length = 1 + pad + 12 + 4 * (high - low + 1)
        elif op == 0xAB:  # lookupswitch
            pad = (4 - (pc + 1) % 4) % 4
            at = body + pc + 1 + pad
            pairs = struct.unpack('>i', data[at + 4:at + 8])[0]
            length = 1 + pad + 8 + 8 * pairs
        elif op == 0xC4:  # wide
            length = 6 if data[body + pc + 1] == 0x84 else 4
        elif op in (0x12, 0x13, 0x14):
            index = data[body + pc + 1] if op == 0x12 else struct.unpack('>H', data[body + pc + 1:body + pc + 3])[0]
            entry = cf.pool[index]
            if entry and entry[0] == 'string':
                text = cf.utf8(entry[1])
                word = ('"', text[:12]) if text else None
            elif entry and entry[0] in ('int', 'long'):
                word = ('|', str(entry[1]), "'")
            elif entry and entry[0] == 'class':
                word = simple_name(cf.class_name(index))
        elif op in (0x10, 0x11):
            raw = data[body + pc + 1:body + pc + length]
            # A number may be written as a character literal.
            word = ('|', str(struct.unpack('>b' if op == 0x10 else '>h', raw)[0]), "'")
        elif op in (0xB2, 0xB3, 0xB4, 0xB5):
            owner, name = cf.ref_name(struct.unpack('>H', data[body + pc + 1:body + pc + 3])[0])
            word = None if name.startswith('$') or name.startswith('this$') or name.startswith('val$') else name
        elif op in (0xB6, 0xB7, 0xB8, 0xB9):
            owner, name = cf.ref_name(struct.unpack('>H', data[body + pc + 1:body + pc + 3])[0])
            if name == '<init>':
                # An implicit super() stands on the constructor's header, which names the class.
                word = ('|', simple_name(owner), 'this', 'super', simple_name(cf.this_class))
            elif name.startswith('access$') or name.startswith('lambda$') or name.startswith('$'):
                word = None
            elif name in ('valueOf', 'intValue', 'longValue', 'booleanValue', 'charValue', 'doubleValue',
                          'floatValue', 'shortValue', 'byteValue', 'append', 'toString') and \
                    owner.startswith('java/lang/'):
                word = None  # boxing and string building the source does not spell out
            elif name == 'desiredAssertionStatus':
                word = None  # the flag behind assert statements
            elif name in ('close', 'addSuppressed') and op != 0xB7:
                word = None  # the implicit closing of a try-with-resources, at its brace
            else:
                word = name
        elif op == 0xBA:
            word = ('|', '->', '::', '+', cf.ref_name(struct.unpack('>H', data[body + pc + 1:body + pc + 3])[0])[1])
        elif op in (0xBB, 0xBD, 0xC0, 0xC1, 0xC5):
            word = simple_name(cf.class_name(struct.unpack('>H', data[body + pc + 1:body + pc + 3])[0]))
            if op == 0xC1:
                word = ('|', word, 'instanceof')
        elif 0x15 <= op <= 0x19 or 0x36 <= op <= 0x3A or op == 0x84:
            word = local_name(data[body + pc + 1], pc)
        elif 0x1A <= op <= 0x2D or 0x3B <= op <= 0x4E:
            base = (op - 0x1A) if op <= 0x2D else (op - 0x3B)
            word = local_name(base % 4, pc)
        if word:
            words[line_of(pc)].add(word)
        pc += max(length, 1)
    return words


WORD_CHARS = re.compile(r'[A-Za-z0-9_$]')


LISTING_ROW = re.compile(r'^\s*//\s+(\d+): ')


def holds(text, word):
    if isinstance(word, tuple) and word[0] == 'pc':
        match = LISTING_ROW.match(text)
        return bool(match) and int(match.group(1)) == word[1]
    if isinstance(word, tuple):
        if word[0] == '"':
            fragment = word[1]
            escaped = fragment.replace('\\', '\\\\').replace('"', '\\"').replace('\n', '\\n') \
                .replace('\t', '\\t').replace('\r', '\\r')
            return escaped[:8] in text or fragment[:8] in text
        return any(w and holds(text, w) for w in word[1:])
    if not WORD_CHARS.match(word[:1] or ' '):
        return word in text
    start = 0
    while True:
        at = text.find(word, start)
        if at < 0:
            return False
        before = text[at - 1] if at > 0 else ' '
        after = text[at + len(word)] if at + len(word) < len(text) else ' '
        if not WORD_CHARS.match(before) and not WORD_CHARS.match(after):
            return True
        start = at + 1


CODE_LINE = re.compile(r'[A-Za-z0-9_"\'(;]')
LABELS = re.compile(r'^// line labels:(.*)$')


def main(argv):
    args = [a for a in argv[1:] if not a.startswith('--')]
    listing = 0
    if '--list' in argv:
        listing = int(argv[argv.index('--list') + 1])
        args = [a for a in args if a != str(listing)]
    if len(args) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    classes_dir, decompiled_dir = args
    total = on_line = labelled = missing_files = classes = not_shown = 0
    have_labels = False
    misses = []
    unlabelled = []
    sources = {}
    for root, _, files in os.walk(classes_dir):
        for name in sorted(files):
            if not name.endswith('.class') or name in ('module-info.class', 'package-info.class'):
                continue
            path = os.path.join(root, name)
            try:
                with open(path, 'rb') as f:
                    cf = ClassFile(f.read())
            except (ValueError, struct.error, IndexError):
                continue
            entries = {}
            for method in cf.methods:
                for line, words in code_entries(cf, method).items():
                    entries[(method['name'], line)] = words
            if not entries:
                continue
            classes += 1
            top = cf.this_class.split('$', 1)[0]
            java = os.path.join(decompiled_dir, top + '.java')
            if java not in sources:
                try:
                    with open(java, encoding='utf-8') as f:
                        text = f.read().split('\n')
                except OSError:
                    text = None
                labels = None
                if text:
                    for row in reversed(text[-3:]):
                        match = LABELS.match(row)
                        if match:
                            labels = set()
                            for item in match.group(1).split():
                                labels.update(int(x) for x in item.split('=', 1)[1].split(','))
                sources[java] = (text, labels, '\n'.join(text) if text else '')
            text, labels, _ = sources[java]
            if text is None:
                missing_files += 1
                continue
            # A local or anonymous class the viewer could not write where it belongs is named
            # in a comment instead; neither it nor the classes inside it are shown.
            dotted = cf.this_class.replace('/', '.')
            prefixes = [dotted[:i] for i in range(len(dotted)) if dotted[i] == '$'] + [dotted]
            whole = sources[java][2]
            if any(('/* anonymous class %s */' % p) in whole or ('/* local class %s */' % p) in whole
                   for p in prefixes):
                not_shown += 1
                continue
            if labels is not None:
                have_labels = True
            for (method, line), words in sorted(entries.items(), key=lambda e: e[0][1]):
                total += 1
                row = text[line - 1] if 0 < line <= len(text) else ''
                if any(not (isinstance(w, tuple) and w[0] == 'pc') for w in words):
                    ok = any(holds(row, w) for w in words)
                elif LISTING_ROW.match(row):
                    ok = any(holds(row, w) for w in words)
                else:
                    ok = bool(row.strip()) and not row.strip().startswith('//')
                if ok:
                    on_line += 1
                elif len(misses) < listing:
                    misses.append('%s:%d %s %r' % (top, line, method, row.strip()[:80]))
                if labels is not None and line in labels:
                    labelled += 1
                elif labels is not None and len(unlabelled) < listing:
                    unlabelled.append('%s:%d %s' % (top, line, method))
    if total == 0:
        print('no line-number-table entries found under %s' % classes_dir)
        return 1
    print('classes with line numbers: %d (%d without a decompiled file, %d classes not written)' %
          (classes, missing_files, not_shown))
    print('line-number-table entries: %d' % total)
    print('on their line: %d (%.2f%%)' % (on_line, 100.0 * on_line / total))
    if have_labels:
        print('with a label: %d (%.2f%%)' % (labelled, 100.0 * labelled / total))
    else:
        print('with a label: not measured (no "// line labels:" listing; export with --labels)')
    for miss in misses:
        print('  off: ' + miss)
    for entry in unlabelled:
        print('  no label: ' + entry)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
