#!/usr/bin/env python3
"""Compares the declarations vorlek-cli writes for every top-level class of a jar with what
`javap -p -v` reports for the same class files.

Usage: compare-javap.py [--cli PATH] [--show N] JAR...

For every class written (top-level classes and their member classes) it checks the class
header (kind, modifiers, type parameters, super types), the fields (modifiers, type, name),
the enum constants, the methods (modifiers, type parameters, return type, name, parameter
types, throws clause), and that every class the declarations name outside the class's own
package and java.lang is imported. Members the writer hides on purpose (synthetic and bridge
members, an enum's values/valueOf and the constructor that only passes its name and ordinal
on, the constructor the compiler adds by itself, an empty static initialiser) are left out of
the javap side. Types are compared by their simple names, since the import check covers the
packages.

Exit status 0 when every class agrees, 1 otherwise.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import zipfile

MODIFIERS = {"public", "private", "protected", "static", "final", "abstract", "native", "synchronized",
             "transient", "volatile", "strictfp", "default", "sealed", "non-sealed"}
QUALIFIED = re.compile(r"(?:[A-Za-z_$][\w$]*[./$])+([A-Za-z_$][\w$]*)")


def norm_type(text):
    text = text.replace("...", "[]").strip()
    text = QUALIFIED.sub(lambda m: m.group(1), text)
    # A type parameter bounded by Object alone says nothing (javap spells it out).
    text = re.sub(r"(?<![?]) extends Object(?=[,>])", "", text)
    return re.sub(r"\s+", " ", text)


def split_top(text, sep=","):
    """Splits at sep outside <> and ()."""
    parts, depth, current = [], 0, ""
    for c in text:
        if c in "<(":
            depth += 1
        elif c in ">)":
            depth -= 1
        if c == sep and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += c
    if current.strip():
        parts.append(current)
    return [p.strip() for p in parts]


def tokens_top(text):
    """Splits at spaces outside <> and ()."""
    return [t for t in split_top(text, " ") if t]


def parse_member(decl, class_simple):
    """A declaration line (without ';') into ('field'|'method', canonical text, name)."""
    decl = re.split(r" = ", decl, 1)[0]
    throws = []
    m = re.search(r"\)\s+throws\s+(.*)$", decl)
    if m:
        throws = sorted(norm_type(t) for t in split_top(m.group(1)))
        decl = decl[:m.start() + 1]
    if decl.endswith(")"):
        depth = 0
        for i in range(len(decl) - 1, -1, -1):
            if decl[i] == ")":
                depth += 1
            elif decl[i] == "(":
                depth -= 1
                if depth == 0:
                    break
        params = split_top(decl[i + 1:-1])
        head = tokens_top(decl[:i])
        mods = sorted(t for t in head if t in MODIFIERS)
        rest = [t for t in head if t not in MODIFIERS]
        tparams = ""
        if rest and rest[0].startswith("<"):
            tparams = norm_type(rest.pop(0))
        name = rest[-1] if rest else ""
        ret = " ".join(rest[:-1])
        simple = re.split(r"[.$]", name)[-1]
        if not ret and simple == class_simple:
            name = "<init>"
        # Parameters are compared by type only: a declaration may carry names.
        types = []
        for p in params:
            words = tokens_top(p)
            if len(words) >= 2 and re.match(r"^[A-Za-z_$][\w$]*$", words[-1]) and not p.endswith("]"):
                words = words[:-1]
            types.append(norm_type(" ".join(words)))
        return "method", name, types, re.sub(r" +", " ", "%s %s %s %s(%s) throws %s" % (
            " ".join(mods), tparams, norm_type(ret), name, ", ".join(types), ", ".join(throws)))
    words = tokens_top(decl)
    mods = sorted(t for t in words if t in MODIFIERS)
    rest = [t for t in words if t not in MODIFIERS]
    name = rest[-1]
    return "field", name, None, "%s %s %s" % (" ".join(mods), norm_type(" ".join(rest[:-1])), name)


class ClassInfo:
    def __init__(self):
        self.name = ""          # internal name
        self.kind = ""          # class, interface, enum, @interface
        self.modifiers = []
        self.tparams = ""
        self.extends = []
        self.implements = []
        self.fields = []
        self.methods = []
        self.constants = []
        self.members = []       # ClassInfo of member classes
        self.types = set()      # qualified names its declarations mention (javap side)
        self.components = None  # a record's components, [(type, name)]
        self.permits = []       # simple names of the permitted subclasses


def parse_header(decl):
    """'mods kind Name<..> extends .. implements ..' into kind, mods, name, tparams, extends, implements."""
    words = tokens_top(decl)
    mods, i = [], 0
    while i < len(words) and words[i] not in ("class", "interface", "enum", "@interface", "record"):
        mods.append(words[i])
        i += 1
    kind = words[i]
    name_part = words[i + 1]
    tparams = ""
    if "<" in name_part:
        tparams = norm_type(name_part[name_part.index("<"):])
        name_part = name_part[:name_part.index("<")]
    rest = " ".join(words[i + 2:])
    extends, implements = [], []
    m = re.match(r"^(?:extends (.*?))?\s*(?:implements (.*?))?\s*(?:permits (.*))?$", rest)
    permits = []
    if m:
        extends = [norm_type(t) for t in split_top(m.group(1) or "")]
        implements = [norm_type(t) for t in split_top(m.group(2) or "")]
        permits = sorted(norm_type(t) for t in split_top(m.group(3) or ""))
    parse_header.permits = permits
    return kind, mods, name_part, tparams, extends, implements


def split_record_components(decl):
    """A record header without its component list, and the components as [(type, name)]."""
    start = re.search(r"(^| )record [\w$]+", decl).end()
    depth, i = 0, start
    while i < len(decl) and not (decl[i] == "(" and depth == 0):
        depth += 1 if decl[i] == "<" else -1 if decl[i] == ">" else 0
        i += 1
    depth, j = 0, i
    while j < len(decl):
        depth += 1 if decl[j] == "(" else -1 if decl[j] == ")" else 0
        j += 1
        if depth == 0:
            break
    components = []
    for part in split_top(decl[i + 1:j - 1]):
        words = tokens_top(part)
        components.append((norm_type(" ".join(words[:-1])), words[-1]))
    return decl[:i] + decl[j:], components


# ---------------------------------------------------------------- javap side

def run_javap(jar, names):
    out = []
    for i in range(0, len(names), 300):
        batch = [n.replace("/", ".") for n in names[i:i + 300]]
        result = subprocess.run(["javap", "-p", "-v", "-cp", jar] + batch, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, universal_newlines=True)
        out.append(result.stdout)
    return "\n".join(out)


def parse_javap(text):
    classes = {}
    for chunk in text.split("Classfile jar:")[1:]:
        lines = chunk.split("\n")
        info = ClassInfo()
        header_index = next(i for i, l in enumerate(lines) if not l.startswith(" ") and i > 0 and l.strip())
        header = lines[header_index]
        flags_line = next(l for l in lines[header_index:] if l.startswith("  flags:"))
        this_line = next(l for l in lines[header_index:] if l.startswith("  this_class:"))
        info.name = this_line.split("// ")[1].strip()
        class_flags = int(re.search(r"0x([0-9a-f]+)", flags_line).group(1), 16)
        kind, mods, _, tparams, extends, implements = parse_header(header)
        info.types |= set(QUALIFIED_NAMES.findall(header))
        info.flags = class_flags
        info.kind = "@interface" if class_flags & 0x2000 else "enum" if class_flags & 0x4000 else \
            "interface" if class_flags & 0x0200 else "class"
        info.modifiers = mods
        info.tparams = tparams
        info.extends, info.implements = extends, implements
        # Members: between the lines "{" and "}".
        start = lines.index("{")
        end = len(lines) - 1 - lines[::-1].index("}")
        members, current = [], None
        for line in lines[start + 1:end]:
            if line.startswith("  ") and not line.startswith("   ") and line.strip():
                current = {"decl": line.strip().rstrip(";"), "flags": 0, "code": [], "descriptor": "",
                           "exceptions": False, "annotated": False}
                members.append(current)
            elif current is not None:
                s = line.strip()
                if s.startswith("descriptor:"):
                    current["descriptor"] = s.split(":", 1)[1].strip()
                elif s.startswith("flags:"):
                    current["flags"] = int(re.search(r"0x([0-9a-f]+)", s).group(1), 16)
                elif s.startswith("Exceptions:"):
                    current["exceptions"] = True
                elif s.startswith("RuntimeVisibleAnnotations:") or s.startswith("RuntimeInvisibleAnnotations:"):
                    if line.startswith("    R"):
                        current["annotated"] = True
                else:
                    # Code lines right-align their offsets in ten columns.
                    m = re.match(r"^( +)(\d+): (\w+)(.*)$", line)
                    if m and current.get("in_code", True) and len(m.group(1)) + len(m.group(2)) == 10:
                        current["code"].append((m.group(3), m.group(4)))
        info.raw_members = members
        tail = lines[end:]
        info.component_descriptors = []
        if "Record:" in tail:
            info.components = []
            for line in tail[tail.index("Record:") + 1:]:
                if line.strip() and not line.startswith("  "):
                    break
                if not line.startswith("   ") and line.strip().endswith(";"):
                    words = tokens_top(line.strip().rstrip(";"))
                    info.components.append((norm_type(" ".join(words[:-1])), words[-1]))
                elif line.strip().startswith("descriptor:"):
                    info.component_descriptors.append(line.split(":", 1)[1].strip())
            if info.kind == "class":
                info.kind = "record"
        info.permitted = []
        if "PermittedSubclasses:" in tail:
            for line in tail[tail.index("PermittedSubclasses:") + 1:]:
                if not line.startswith("  "):
                    break
                info.permitted.append(line.strip())
        # javac seals an enum whose constants have bodies; its source cannot say so.
        if class_flags & 0x4000:
            info.permitted = []
        info.permits = sorted(re.split(r"[/$]", n)[-1] for n in info.permitted)
        # The direct super types, as internal names (the header's qualified names).
        info.supers = [n.replace(".", "/") for n in re.findall(r"[\w$]+(?:\.[\w$]+)+", header)]
        # This class's own InnerClasses row gives a member class its source modifiers.
        inner = [l for l in lines[end:] if "=class " in l and " of class " in l]
        info.inner_rows = []
        for l in inner:
            m = re.match(r"^\s*(.*?)#\d+= #\d+ of #\d+;\s*// [\w$]+=class (\S+) of class (\S+)", l)
            if m:
                info.inner_rows.append((m.group(1).split(), m.group(2), m.group(3)))
        classes[info.name] = info
    return classes


QUALIFIED_NAMES = re.compile(r"\b((?:[a-z_][\w]*\.)+[A-Z_$][\w$]*)")


def descriptor_parameter_count(descriptor):
    return len(re.findall(r"\[*(?:[BCDFIJSZ]|L[^;]*;)", descriptor[1:descriptor.index(")")]))


def expected_members(info, classes):
    simple = re.split(r"[/$]", info.name)[-1]
    is_enum = info.kind == "enum"
    own_flags = info.flags
    for mods, inner, outer in info.inner_rows:
        if inner == info.name:
            info.modifiers = [m for m in mods]
            own_flags = (own_flags & ~0x7) | sum({"public": 1, "private": 2, "protected": 4}.get(m, 0) for m in mods)
    is_inner = "$" in info.name
    non_static_member = is_inner and "static" not in info.modifiers
    # Sealed and non-sealed are no flags: javap's header leaves them out.
    if info.permitted and not is_enum:
        info.modifiers = info.modifiers + ["sealed"]
    elif info.kind in ("class", "interface") and not own_flags & 0x0010 and not info.permitted and \
            any(s in classes and info.name in classes[s].permitted for s in info.supers):
        info.modifiers = info.modifiers + ["non-sealed"]
    is_record = info.kind == "record"
    component_names = [n for _, n in info.components or []]
    canonical_descriptor = "(%s)V" % "".join(getattr(info, "component_descriptors", []))
    fields, methods, constants = [], [], []
    optional = set()
    info.optional = optional
    constructor_count = sum(1 for m in info.raw_members if not m["flags"] & 0x1040 and m["decl"] != "static {}" and
                            parse_member(m["decl"], simple)[1] == "<init>")
    for m in info.raw_members:
        flags = m["flags"]
        decl = m["decl"]
        if not flags & 0x1040:
            info.types |= set(QUALIFIED_NAMES.findall(decl))
        if decl == "static {}":
            # Whether one is written depends on the statements left after the field
            # initialisers moved out; not a declaration to compare.
            continue
        kind, name, params, canonical = parse_member(decl, simple)
        if kind == "field":
            if flags & 0x1000:
                continue
            if is_record and flags & 0x001A == 0x0012 and name in component_names:
                continue
            if flags & 0x4000:
                constants.append(name)
                continue
            fields.append(canonical)
            continue
        if flags & 0x1040:
            continue
        if is_record:
            # The members javac generates for the components are not written.
            code = [c[0] for c in m["code"]]
            if name in ("toString", "hashCode", "equals") and "invokedynamic" in code and len(code) <= 4:
                continue
            if name in component_names and not params and len(code) == 3 and code[:2] == ["aload_0", "getfield"]:
                continue
            if name == "<init>" and m["descriptor"] == canonical_descriptor:
                body = code[2:-1]
                plain = code[:2] == ["aload_0", "invokespecial"] and code[-1:] == ["return"] and \
                    len(body) == 3 * len(component_names) and all(
                        body[k] == "aload_0" and re.match(r"^[ilfda]load", body[k + 1]) and
                        body[k + 2] == "putfield" for k in range(0, len(body), 3))
                if plain and (flags & 0x7) == (own_flags & 0x7):
                    continue
        if is_enum and name == "<init>":
            # Written without the name and ordinal javac adds (javap shows them when no
            # Signature attribute leaves them out); hidden when it takes nothing else and
            # only passes them on.
            code = [c[0] for c in m["code"]]
            if m["descriptor"] == "(Ljava/lang/String;I)V" and code == ["aload_0", "aload_1", "iload_2",
                                                                        "invokespecial", "return"]:
                continue
            if len(params) == descriptor_parameter_count(m["descriptor"]) and params[:2] == ["String", "int"]:
                params = params[2:]
                canonical = re.sub(r"\(String, int(, )?", "(", canonical)
            methods.append(canonical)
            continue
        if is_enum and flags == 0x0009 and (
                (name == "values" and m["descriptor"] == "()[L%s;" % info.name) or
                (name == "valueOf" and m["descriptor"] == "(Ljava/lang/String;)L%s;" % info.name)):
            continue
        if name == "<init>":
            code = [c[0] for c in m["code"]]
            # javac adds a constructor only to a class that declares none.
            only = constructor_count == 1
            outer_only = non_static_member and len(params) == 1 and \
                params[0] == norm_type(info.name.rsplit("$", 1)[0].replace("/", "."))
            trivial = (code == ["aload_0", "invokespecial", "return"] and
                       m["code"][1][1].strip().endswith('"<init>":()V')) or \
                (outer_only and code == ["aload_0", "aload_1", "putfield", "aload_0", "invokespecial", "return"])
            default_shape = (m["descriptor"] == "()V" or outer_only) and not m["exceptions"] and \
                not m["annotated"] and (flags & 0x7) == (own_flags & 0x7) and only
            if trivial and default_shape:
                continue
            # Only field initialisers besides super() (nothing reads a local but this): once
            # they move into the declarations the constructor is the compiler's own and may go
            # unwritten.
            local_ops = re.compile(r"^([ilfda](load|store)(_\d)?|iinc|ret|wide)$")
            # (An inner class's stores its enclosing instance first.)
            body = code[3:] if outer_only and code[:3] == ["aload_0", "aload_1", "putfield"] else code
            if non_static_member and params and params[0] == norm_type(info.name.rsplit("$", 1)[0].replace("/", ".")):
                # The outer instance, which the source does not declare.
                canonical = canonical.replace("(%s, " % params[0], "(").replace("(%s)" % params[0], "()")
            if default_shape and all(op == "aload_0" or not local_ops.match(op) for op in body):
                optional.add(canonical)
        if info.kind == "@interface":
            canonical = re.sub(r"\bdefault ", "", canonical)
        methods.append(canonical)
    return fields, methods, constants


# ---------------------------------------------------------------- source side

def literal_end(text, i):
    """Index after the string or char literal starting at i. A char literal that does not close
    within a few characters (a body printed wrongly) is taken as a lone quote."""
    q, j, n = text[i], i + 1, len(text)
    while j < n and text[j] != q and text[j] != "\n":
        j += 2 if text[j] == "\\" else 1
    if q == "'" and (j - i > 8 or j >= n or text[j] != q):
        return i + 1
    return j + 1


def strip_source(text):
    """Removes comments and annotations; keeps string and char literals intact."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c in "\"'":
            j = literal_end(text, i)
            out.append(text[i:j])
            i = j
        elif text.startswith("/*", i):
            i = text.index("*/", i) + 2
        elif text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            # The layout can pull a closing brace onto the last line of a byte code listing
            # (see the report); keep such braces, which no listing line ends with otherwise.
            m = re.search(r"((?:\s*\})+)\s*$", text[i:end])
            if m:
                out.append(m.group(1))
            i = end
        elif c == "@" and not text.startswith("@interface", i):
            j = i + 1
            while j < n and (text[j].isalnum() or text[j] in "._$"):
                j += 1
            if j < n and text[j] == "(":
                depth = 0
                while j < n:
                    if text[j] in "\"'":
                        q = text[j]
                        j += 1
                        while j < n and text[j] != q:
                            j += 2 if text[j] == "\\" else 1
                    elif text[j] == "(":
                        depth += 1
                    elif text[j] == ")":
                        depth -= 1
                        if depth == 0:
                            j += 1
                            break
                    j += 1
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def enum_constant_names(decl):
    """The names of a run of enum constants, or None when decl is no such run."""
    items, current, depth, i = [], "", 0, 0
    while i < len(decl):
        c = decl[i]
        if c in "\"'":
            j = literal_end(decl, i)
            current += decl[i:j]
            i = j
            continue
        depth += 1 if c == "(" else -1 if c == ")" else 0
        if c == "," and depth == 0:
            items.append(current.strip())
            current = ""
        else:
            current += c
        i += 1
    items.append(current.strip())
    names = []
    for item in items:
        if not item:
            continue
        match = re.match(r"^([\w$]+)\s*(\(.*\))?$", item, re.S)
        if match is None:
            return None
        names.append(match.group(1))
    return names


def parse_source(text, package):
    text = strip_source(text)
    statements, current, i = [], "", 0
    while i < len(text):
        c = text[i]
        if c in "\"'":
            j = literal_end(text, i)
            current += text[i:j]
            i = j
            continue
        if c == "{" and re.search(r"(new\s+[\w.$<>]+(\s*\[\s*\])+|=|\bdefault|->)\s*$", current):
            # An array initialiser, also an element's default, and a lambda body of a field's
            # value belong to their declaration: keep their braces in it.
            depth, j = 0, i
            while j < len(text):
                if text[j] in "\"'":
                    j = literal_end(text, j)
                    continue
                depth += 1 if text[j] == "{" else -1 if text[j] == "}" else 0
                j += 1
                if depth == 0:
                    break
            current += text[i:j]
            i = j
            continue
        if c in ";{}":
            statements.append((re.sub(r"\s+", " ", current).strip(), c))
            current = ""
        else:
            current += c
        i += 1
    imports, stack, top = [], [], None
    body_depth = 0
    # A field initialiser can hold braces of its own (a block lambda, an anonymous class body,
    # also in a static field's value): the declaration is
    # kept until the ";" after them.
    init_decl, init_depth = None, 0
    for decl, term in statements:
        if body_depth:
            body_depth += 1 if term == "{" else -1 if term == "}" else 0
            continue
        if init_decl is not None:
            if init_depth:
                init_depth += 1 if term == "{" else -1 if term == "}" else 0
                continue
            if term == "{":
                init_depth = 1
                continue
            if term != ";":
                continue
            decl, init_decl = init_decl, None
        elif term == "{" and "=" in decl and stack and decl != "static":
            init_decl, init_depth = decl, 1
            continue
        if term == ";" and decl.startswith("import "):
            imports.append(decl[7:])
            continue
        if term == ";" and decl.startswith("package "):
            continue
        if term == "{" and re.search(r"(^| )(class|interface|enum|@interface|record) ", decl):
            components = None
            if re.search(r"(^| )record ", decl):
                decl, components = split_record_components(decl)
            kind, mods, name, tparams, extends, implements = parse_header(decl)
            info = ClassInfo()
            info.components = components
            info.permits = parse_header.permits
            info.kind, info.modifiers, info.tparams = kind, mods, tparams
            info.extends, info.implements = extends, implements
            info.simple = name
            info.first = True
            if stack:
                stack[-1].members.append(info)
            else:
                top = info
            stack.append(info)
            continue
        if term == "}":
            if decl:
                raise ValueError("text before '}': " + decl)
            stack.pop()
            continue
        cls = stack[-1]
        if cls.kind == "enum" and (cls.first or getattr(cls, "in_constants", False)):
            # Constants with arguments ("A(1, \"a\")") or bodies ("B { ... }"), the bodies
            # splitting the list into several statements.
            names = enum_constant_names(decl)
            if names is not None and (names or getattr(cls, "in_constants", False)):
                cls.constants = getattr(cls, "constants", []) + names
                cls.first = False
                cls.in_constants = term == "{"
                if term == "{":
                    body_depth = 1
                continue
        if term == "{":
            # A method body (empty while bodies are not decompiled) or a static initialiser.
            body_depth = 1
            if cls.kind == "record" and re.match(r"^([\w-]+ )*%s$" % re.escape(cls.simple), decl):
                # A compact canonical constructor: its parameters are the components.
                decl += "(%s)" % ", ".join(t for t, _ in cls.components)
            if decl != "static":
                cls.methods.append(parse_member(decl, cls.simple)[3])
            cls.first = False
            continue
        if cls.kind == "enum" and cls.first and re.match(r"^[\w$]+(, [\w$]+)*$|^$", decl):
            cls.constants = [c for c in decl.split(", ") if c]
            cls.first = False
            continue
        cls.first = False
        if cls.kind == "@interface" and re.match(r"^[^=]*\)(\s+default\b.*)?$", decl, re.S):
            # Elements are written as the source has them: with their defaults and without
            # the public abstract that every element is.
            decl = "public abstract " + re.sub(r"\)\s+default\b.*$", ")", decl, flags=re.S)
        kind, name, params, canonical = parse_member(decl, cls.simple)
        (cls.methods if kind == "method" else cls.fields).append(canonical)
    return top, imports


# ---------------------------------------------------------------- comparison

def header_key(info):
    mods = set(info.modifiers)
    if info.kind in ("interface", "@interface"):
        mods.discard("abstract")
    if info.kind in ("interface", "@interface", "enum"):
        # A member enum or interface is static by definition; the source need not say so.
        mods.discard("static")
    if info.kind == "enum":
        # The source cannot say final or abstract of an enum; the compiler decides them.
        mods -= {"final", "abstract"}
    if info.kind == "record":
        # A record is final, and static as a member, by definition; its super class is Record.
        mods -= {"final", "static"}
    extends = [e for e in info.extends if e != "Object"]
    implements = list(info.implements)
    if info.kind == "enum":
        extends, implements = [], sorted(implements)
    if info.kind == "@interface":
        extends, implements = [], []
    if info.kind == "record":
        extends = []
    if info.kind == "interface":
        # javap lists super-interfaces after extends; the source may too.
        extends, implements = sorted(extends + implements), []
    key = "%s %s %s extends %s implements %s" % (" ".join(sorted(mods)), info.kind, info.tparams,
                                                ", ".join(extends), ", ".join(implements))
    if info.components is not None:
        key += " components (%s)" % ", ".join("%s %s" % c for c in info.components)
    if info.permits:
        key += " permits " + ", ".join(info.permits)
    return key


def compare(jar, cli, show):
    workdir = tempfile.mkdtemp(prefix="vorlek-javap-")
    out = os.path.join(workdir, "out.src.zip")
    subprocess.run([cli, "export", "-j", str(os.cpu_count() or 1), jar, out], check=True,
                   stderr=subprocess.DEVNULL)
    sources = {}
    with zipfile.ZipFile(out) as z:
        for name in z.namelist():
            if name.endswith(".java"):
                sources[name[:-5]] = z.read(name).decode("utf-8")
    # javap for the written classes and, level by level, their member classes.
    classes, pending = {}, sorted(sources)
    while pending:
        found = parse_javap(run_javap(jar, pending))
        classes.update(found)
        pending = sorted({inner for info in found.values() for _, inner, outer in info.inner_rows
                          if outer == info.name and inner not in classes})
    problems, checked = [], 0

    def check(expected, actual, where):
        nonlocal checked
        checked += 1
        fields, methods, constants = expected_members(expected, classes)
        mismatch = []
        if header_key(expected) != header_key(actual):
            mismatch.append("header: javap %r, written %r" % (header_key(expected), header_key(actual)))
        for label, want, got in (("field", fields, actual.fields), ("method", methods, actual.methods)):
            for item in sorted(set(want) - set(got) - expected.optional):
                mismatch.append("%s missing: %s" % (label, item))
            for item in sorted(set(got) - set(want)):
                mismatch.append("%s not in javap: %s" % (label, item))
        if constants != actual.constants:
            mismatch.append("enum constants: javap %s, written %s" % (constants, actual.constants))
        members = {}
        for _, inner, outer in expected.inner_rows:
            if outer == expected.name and inner in classes and not re.search(r"\$\d", inner):
                flags = classes[inner].flags
                members[re.split(r"\$", inner)[-1]] = inner
        written = {m.simple: m for m in actual.members}
        for simple, inner in sorted(members.items()):
            row_mods = next((mods for mods, i, o in classes[inner].inner_rows if i == inner), [])
            if "synthetic" in row_mods:
                continue
            if simple not in written:
                mismatch.append("member class missing: " + simple)
            else:
                check(classes[inner], written[simple], where + "$" + simple)
        for simple in sorted(set(written) - set(members)):
            mismatch.append("member class not in javap: " + simple)
        for m in mismatch:
            problems.append("%s: %s" % (where, m))
        return expected.types

    import_problems = 0
    skipped = [name for name in sources if name.endswith("/package-info") or name == "package-info"]
    for name in sorted(set(sources) - set(skipped)):
        if name not in classes:
            problems.append("%s: javap has no such class" % name)
            continue
        package = name.rsplit("/", 1)[0].replace("/", ".") if "/" in name else ""
        try:
            top, imports = parse_source(sources[name], package)
        except Exception as e:  # a text the parser cannot follow is a failure too
            problems.append("%s: cannot parse the written source: %s" % (name, e))
            continue
        check(classes[name], top, name)
        # Every class the declarations of the unit mention outside its own package and
        # java.lang must be imported.
        mentioned = set()
        stack = [classes[name]]
        while stack:
            info = stack.pop()
            mentioned |= info.types
            stack += [classes[i] for _, i, o in info.inner_rows if o == info.name and i in classes]
        for qualified in sorted(mentioned):
            pkg = qualified.rsplit(".", 1)[0]
            text = qualified.replace("$", ".")
            if pkg in (package, "java.lang"):
                continue
            # Written in full where it is not imported (the writer collects no references from
            # the methods whose analysis failed, so their headers spell such names out).
            # A member class is imported through its top-level class (Map, for Map.Entry).
            top_level = pkg + "." + qualified[len(pkg) + 1:].split("$")[0]
            if text not in imports and top_level not in imports and text not in sources[name]:
                problems.append("%s: not imported: %s" % (name, text))
                import_problems += 1
        for imported in imports:
            pkg = imported.rsplit(".", 1)[0]
            if pkg == "java.lang" or (package and imported.startswith(package + ".") and
                                      "." not in imported[len(package) + 1:]):
                problems.append("%s: needless import %s" % (name, imported))
    print("%s: %d classes compared (%d top-level; %d package-info files not compared), %d differences" % (
        os.path.basename(jar), checked, len(sources) - len(skipped), len(skipped), len(problems)))
    for p in problems[:show]:
        print("  " + p)
    return not problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", default=os.path.join(os.path.dirname(__file__), "..", "build", "vorlek-cli"))
    parser.add_argument("--show", type=int, default=40, help="differences to print per jar")
    parser.add_argument("jars", nargs="+")
    args = parser.parse_args()
    ok = all([compare(jar, args.cli, args.show) for jar in args.jars])
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
