#!/usr/bin/env python3
"""Generates random, deterministic, terminating Java programs for the round-trip harness.

Each program is one top-level class whose main runs generated methods on fixed inputs and
prints their results, so that the output of the original and of its decompiled and recompiled
form can be compared. Every loop is guarded by its own counter, every division has an odd
divisor and every array index is masked into range, so a program always ends and never throws
by accident; the exceptions it does throw are its own and are caught and printed.

The level says which compilers accept the program:
  13  Java 1.3 (no generics, boxing, lambdas, enums, string switches): every configuration
  8   Java 8 (lambdas, method references, enums, string switches, try-with-resources)
  17  Java 17 (switch expressions, arrow switches, pattern instanceof)

Usage: gen.py SEED [--level 13|8|17] [--name CLASS]   (the source on standard output)
"""
import argparse
import random
import sys

NUMERIC = ["int", "long", "float", "double", "char", "byte", "short"]
INTEGRAL = ["int", "long", "char", "byte", "short"]
SCALAR = NUMERIC + ["boolean"]
RANK = {"byte": 1, "short": 2, "char": 2, "int": 3, "long": 4, "float": 5, "double": 6}
CHAR_LITERALS = ["'a'", "'Z'", "'0'", "'q'", "'\\n'", "'\\''", "'\\\\'", "'\\u00e9'",
                 "'\\ud800'", "'\\u0000'", "' '", "'~'", "'\\uffff'", "'\\t'"]
STRING_LITERALS = ['"s"', '"ab"', '""', '"x y"', '"\\t"', '"\\u00e9"', '"q\\"q"', '"7"']
EXCEPTIONS = ["IllegalStateException", "IllegalArgumentException", "ArithmeticException",
              "UnsupportedOperationException"]


def promote(a, b):
    """The binary numeric promotion of two primitive types."""
    if "double" in (a, b):
        return "double"
    if "float" in (a, b):
        return "float"
    if "long" in (a, b):
        return "long"
    return "int"


class Var:
    def __init__(self, name, type, final=False, array=0, readonly=False):
        self.name = name
        self.type = type
        self.final = final  # may be captured by a lambda or a class body
        self.readonly = readonly or final  # never assigned by generated statements
        self.array = array  # dimensions


class Scope:
    def __init__(self):
        self.frames = [[]]

    def push(self):
        self.frames.append([])

    def pop(self):
        self.frames.pop()

    def add(self, var):
        self.frames[-1].append(var)

    def all(self):
        return [v for frame in self.frames for v in frame]


class Method:
    def __init__(self, name, ret, params, static):
        self.name = name
        self.ret = ret
        self.params = params  # list of (type, name)
        self.static = static
        self.calls = False  # whether its body calls another generated method


class Generator:
    def __init__(self, seed, level, name):
        self.r = random.Random(seed)
        self.level = 3 if level == 13 else level  # ordered: 3 (Java 1.3) < 8 < 17
        self.name = name
        self.counter = 0
        self.lines = []
        self.indent = 0
        self.methods = []
        self.static_fields = []
        self.fields = []
        self.scope = None
        self.loops = []  # stack of (label or None, is_switch)
        self.static_ctx = True
        self.in_lambda = False
        self.in_finally = 0
        self.no_return = 0  # inside a switch expression: no return, break or continue out of it
        self.depth = 0
        # small programs are the most: one fault does not hide the others of the program
        self.size = self.r.choice([1, 1, 1, 2, 2, 3])
        self.sb = "StringBuffer" if self.level == 3 else "StringBuilder"

    # -- output -------------------------------------------------------------------------------
    def emit(self, text):
        self.lines.append("    " * self.indent + text)

    def open(self, text):
        self.emit(text)
        self.indent += 1

    def close(self, text="}"):
        self.indent -= 1
        self.emit(text)

    def fresh(self, prefix="v"):
        self.counter += 1
        return "%s%d" % (prefix, self.counter)

    def chance(self, p):
        return self.r.random() < p

    def pick(self, seq):
        return self.r.choice(seq)

    # -- literals -----------------------------------------------------------------------------
    def literal(self, type):
        r = self.r
        if type == "int":
            return self.pick(["0", "1", "-1", "7", "100", "-3", str(r.randint(-50, 50)), "2147483647",
                              "-2147483648", "0x7f", "65535"])
        if type == "long":
            return self.pick(["0L", "1L", "-1L", "5L", str(r.randint(-99, 99)) + "L",
                              "9223372036854775807L", "4294967296L", "-9223372036854775808L"])
        if type == "float":
            return self.pick(["0.0f", "1.5f", "-2.25f", "3.0f", "1.0E10f", "0.1f", "-0.0f"])
        if type == "double":
            return self.pick(["0.0", "2.5", "-1.75", "1.0E100", "0.1", "3.0", "-0.0", "1.0E-5"])
        if type == "char":
            return self.pick(CHAR_LITERALS)
        if type == "byte":
            return "(byte) " + self.pick(["1", "-128", "127", "3", "-7"])
        if type == "short":
            return "(short) " + self.pick(["1", "-32768", "32767", "300", "-9"])
        if type == "boolean":
            return self.pick(["true", "false"])
        if type == "String":
            return self.pick(STRING_LITERALS)
        raise ValueError(type)

    # -- variables ----------------------------------------------------------------------------
    def visible(self, type, array=0, writable=False):
        out = []
        for v in self.scope.all():
            if self.in_lambda and not v.final:
                continue
            if v.type == type and v.array == array and not (writable and (v.readonly or self.in_lambda)):
                out.append(v.name)
        fields = list(self.static_fields)
        if not self.static_ctx:
            fields += self.fields
        for v in fields:
            if v.type == type and v.array == array and not (writable and v.readonly):
                out.append(v.name if self.static_ctx or self.chance(0.5) or v in self.static_fields
                           else "this." + v.name)
        return out

    def lvalue(self, type):
        """A place of the type to store into: local, field or array element."""
        cands = self.visible(type, writable=True)
        arrays = self.visible(type, array=1)
        arrays2 = self.visible(type, array=2)
        if arrays and self.chance(0.25):
            return "%s[%s]" % (self.pick(arrays), self.index(7))
        if arrays2 and self.chance(0.2):
            return "%s[%s][%s]" % (self.pick(arrays2), self.index(3), self.index(3))
        if cands:
            return self.pick(cands)
        return None

    def index(self, mask):
        return "(%s) & %d" % (self.expr("int", 2), mask) if self.chance(0.7) else str(self.r.randint(0, mask))

    # -- expressions --------------------------------------------------------------------------
    def expr(self, type, budget=None):
        if budget is None:
            budget = self.r.randint(1, 4)
        self.depth += 1
        try:
            if budget <= 0 or self.depth > 12:
                return self.leaf(type)
            return self.compound(type, budget)
        finally:
            self.depth -= 1

    def leaf(self, type):
        if type in SCALAR or type == "String":
            cands = self.visible(type)
            if cands and self.chance(0.75):
                return self.pick(cands)
            arrays = self.visible(type, array=1)
            if arrays and self.chance(0.3):
                return "%s[%s]" % (self.pick(arrays), self.r.randint(0, 7))
            return self.literal(type)
        raise ValueError(type)

    def paren(self, e):
        return "(" + e + ")"

    def compound(self, type, b):
        r = self.r
        sub = b - 1
        if type == "boolean":
            k = r.randint(0, 9)
            if k <= 2:
                t = self.pick(NUMERIC)
                op = self.pick(["<", "<=", ">", ">=", "==", "!="])
                return "%s %s %s" % (self.paren(self.expr(t, sub)), op, self.paren(self.expr(t, sub)))
            if k == 3:
                return "!" + self.paren(self.expr("boolean", sub))
            if k <= 5:
                return "%s %s %s" % (self.paren(self.expr("boolean", sub)), self.pick(["&&", "||"]),
                                     self.paren(self.expr("boolean", sub)))
            if k == 6:
                return "%s %s %s" % (self.paren(self.expr("boolean", sub)), self.pick(["&", "|", "^"]),
                                     self.paren(self.expr("boolean", sub)))
            if k == 7:
                return "%s ? %s : %s" % (self.paren(self.expr("boolean", sub)), self.paren(self.expr("boolean", sub)),
                                         self.paren(self.expr("boolean", sub)))
            if k == 8 and self.visible("Object"):
                o = self.pick(self.visible("Object"))
                return "%s instanceof %s" % (o, self.pick(["String", "Integer", "int[]", "Number"]))
            return "%s.equals(%s)" % (self.paren(self.expr("String", sub)), self.expr("String", sub))
        if type == "String":
            k = r.randint(0, 7)
            if k <= 3:
                parts = [self.expr(self.pick(SCALAR + ["String"]), sub) for _ in range(r.randint(1, 3))]
                if k == 1:
                    parts = [self.expr(self.pick(NUMERIC), sub) for _ in range(r.randint(2, 3))]
                if k == 0:
                    return self.literal("String") + " + " + " + ".join(self.paren(p) for p in parts)
                if k == 1 and len(parts) > 1:
                    # a non-string first operand: the concatenation starts as arithmetic
                    return " + ".join(self.paren(p) for p in parts) + " + " + self.literal("String")
                return self.paren(parts[0]) + " + \"\" + " + " + ".join(self.paren(p) for p in parts[1:] or ['"e"'])
            if k == 4:
                t = self.pick(SCALAR)
                return "String.valueOf(%s)" % self.expr(t, sub)
            if k == 5:
                return "%s ? %s : %s" % (self.paren(self.expr("boolean", sub)), self.paren(self.expr("String", sub)),
                                         self.paren(self.expr("String", sub)))
            if k == 6:
                return "new %s().append(%s).append(%s).toString()" % (
                    self.sb, self.expr(self.pick(SCALAR + ["String"]), sub), self.expr(self.pick(SCALAR), sub))
            return self.literal("String")
        # numeric
        k = r.randint(0, 13)
        if k <= 3:
            ops = ["+", "-", "*"]
            if type in ("int", "long"):
                ops += ["&", "|", "^"]
            op = self.pick(ops)
            if type in ("byte", "short", "char"):
                t = "int"
                return "(%s) (%s %s %s)" % (type, self.paren(self.expr(t, sub)), op, self.paren(self.expr(t, sub)))
            lt = type if self.chance(0.6) else self.narrower(type)
            rt = type if lt != type else self.narrower(type)
            return "%s %s %s" % (self.paren(self.expr(lt, sub)), op, self.paren(self.expr(rt, sub)))
        if k == 4:
            # division and remainder with a divisor that is never zero
            if type in ("int", "long"):
                one = "1" if type == "int" else "1L"
                return "%s %s (%s | %s)" % (self.paren(self.expr(type, sub)), self.pick(["/", "%"]),
                                            self.paren(self.expr(type, sub)), one)
            if type in ("float", "double"):
                return "%s %s %s" % (self.paren(self.expr(type, sub)), self.pick(["/", "%"]),
                                     self.paren(self.expr(type, sub)))
        if k == 5 and type in ("int", "long"):
            op = self.pick(["<<", ">>", ">>>"])
            return "%s %s %s" % (self.paren(self.expr(type, sub)), op, self.paren(self.expr(self.pick(["int", "long"]), sub)))
        if k == 6:
            # an explicit conversion, widening or narrowing
            src = self.pick(NUMERIC)
            return "(%s) %s" % (type, self.paren(self.expr(src, sub)))
        if k == 7:
            return "%s ? %s : %s" % (self.paren(self.expr("boolean", sub)), self.paren(self.expr(type, sub)),
                                     self.paren(self.literal(type) if self.chance(0.5) else self.expr(type, sub)))
        if k == 8 and type in ("int", "long", "float", "double"):
            return "-" + self.paren(self.expr(type, sub))
        if k == 9 and type in ("int", "long"):
            return "~" + self.paren(self.expr(type, sub))
        if k == 10 and type == "int":
            return self.pick(["%s.length()" % self.paren(self.expr("String", sub)),
                              "Math.max(%s, %s)" % (self.expr("int", sub), self.expr("int", sub)),
                              "Math.abs(%s)" % self.expr("int", sub)])
        if k == 11 and not self.in_lambda:
            # an assignment used as a value
            lv = self.lvalue(type)
            if lv is not None:
                form = r.randint(0, 3)
                if form == 0:
                    return "(%s = %s)" % (lv, self.expr(type, sub))
                if form == 1:
                    op = self.pick(["+=", "-=", "*="] + (["&=", "|=", "^=", "<<=", ">>="] if type in INTEGRAL else []))
                    return "(%s %s %s)" % (lv, op, self.expr(self.pick(["int", type]), sub))
                return "(%s%s)" % (lv, self.pick(["++", "--"])) if form == 2 else "(%s%s)" % (self.pick(["++", "--"]), lv)
        if k == 12 and type in ("int", "long", "double", "char") and self.callable(type):
            return self.call(type, sub)
        if k == 13 and type == "char":
            return "%s.charAt(0)" % self.paren(self.literal("String")[:-1] + 'k"' + " + " + self.paren(self.expr("String", sub)))
        return self.leaf(type)

    def narrower(self, type):
        lower = [t for t in NUMERIC if RANK[t] <= RANK[type] and t != type] or [type]
        return self.pick(lower)

    def callable(self, type):
        # only methods that call nothing themselves, so the work of a program stays small
        return [m for m in self.methods if m.ret == type and not m.calls and (m.static or not self.static_ctx)]

    def call(self, type, budget):
        m = self.pick(self.callable(type))
        self.current.calls = True
        args = ", ".join(self.expr(t, max(0, budget - 1)) for t, _ in m.params)
        return "%s(%s)" % (m.name, args)

    # -- statements ---------------------------------------------------------------------------
    def block(self, budget):
        n = self.r.randint(1, 3) if budget > 0 else 1
        for _ in range(n):
            self.statement(budget)

    def declare(self, type, final=False):
        name = self.fresh("f" if final else "v")
        init = self.expr(type)
        self.emit("%s%s %s = %s;" % ("final " if final else "", type, name, init))
        self.scope.add(Var(name, type, final))
        return name

    def statement(self, budget):
        r = self.r
        if budget <= 0 or self.indent > 9:
            return self.simple()
        k = r.randint(0, 21)
        sub = budget - 1
        if k <= 4:
            return self.simple()
        if k == 5:
            return self.if_chain(sub)
        if k == 6:
            return self.while_loop(sub)
        if k == 7:
            return self.for_loop(sub)
        if k == 8:
            return self.do_loop(sub)
        if k == 9:
            return self.switch_int(sub)
        if k == 10:
            return self.try_stmt(sub)
        if k == 11 and self.loops:
            return self.jump()
        if k == 12:
            return self.sync(sub)
        if k == 13:
            return self.early_return()
        if k == 14:
            return self.inner_use()
        if k == 15 and self.level >= 8:
            return self.lambda_use()
        if k == 16 and self.level >= 8:
            return self.switch_string_or_enum(sub)
        if k == 17 and self.level >= 8:
            return self.resource(sub)
        if k == 18 and self.level >= 17:
            return self.switch_expr(sub)
        if k == 19:
            return self.array_stmt()
        if k == 20:
            return self.labelled_loop(sub)
        if k == 21:
            return self.instanceof_stmt()
        return self.simple()

    def print_value(self, e):
        self.emit("p(%s);" % e)

    def simple(self):
        r = self.r
        k = r.randint(0, 6)
        if k == 0:
            return self.declare(self.pick(SCALAR + ["String"]))
        if k <= 2:
            type = self.pick(SCALAR)
            lv = self.lvalue(type)
            if lv is None:
                return self.declare(type)
            if type == "boolean":
                op = self.pick(["=", "&=", "|=", "^="])
                self.emit("%s %s %s;" % (lv, op, self.expr("boolean")))
            else:
                form = r.randint(0, 3)
                if form == 0:
                    self.emit("%s = %s;" % (lv, self.expr(type)))
                elif form == 1:
                    ops = ["+=", "-=", "*="] + (["&=", "|=", "^=", "<<=", ">>=", ">>>="] if type in INTEGRAL else [])
                    if type in ("int", "long"):
                        ops.append("/=")
                    op = self.pick(ops)
                    rhs = self.expr(self.pick(["int", type]))
                    if op == "/=":
                        rhs = "(%s) | 1" % rhs
                    self.emit("%s %s %s;" % (lv, op, rhs))
                else:
                    self.emit("%s%s;" % (lv, self.pick(["++", "--"])) if form == 2 else "%s%s;" % (self.pick(["++", "--"]), lv))
            return None
        if k == 3:
            self.print_value("\"%s \" + %s" % (self.fresh("t"), self.paren(self.expr(self.pick(SCALAR + ["String"])))))
            return None
        if k == 4:
            # a value printed through the overloads of append and valueOf
            t = self.pick(SCALAR)
            self.print_value("new %s().append(%s).toString()" % (self.sb, self.expr(t)))
            return None
        if k == 5:
            t = self.pick(["int", "long", "double", "char"])
            if self.callable(t):
                self.emit("p(\"c\" + %s);" % self.call(t, 2))
                return None
        return self.declare(self.pick(SCALAR))

    def body(self, budget):
        self.scope.push()
        self.block(budget)
        self.scope.pop()

    def if_chain(self, b):
        self.open("if (%s) {" % self.expr("boolean"))
        self.body(b)
        for _ in range(self.r.randint(0, 2)):
            self.indent -= 1
            self.open("} else if (%s) {" % self.expr("boolean"))
            self.body(b)
        if self.chance(0.5):
            self.indent -= 1
            self.open("} else {")
            self.body(b)
        self.close()

    def guard(self):
        name = self.fresh("c")
        self.emit("int %s = 0;" % name)
        return name

    def loop_body(self, b, label=None):
        self.loops.append((label, False))
        self.body(b)
        if self.chance(0.4):
            self.open("if (%s) {" % self.expr("boolean", 2))
            self.emit(self.pick(["break;", "continue;"]))
            self.close()
            self.body(max(0, b - 1))
        self.loops.pop()

    def while_loop(self, b):
        c = self.guard()
        self.open("while (%s++ < %d && %s) {" % (c, self.r.randint(1, 5), self.paren(self.expr("boolean", 2))))
        self.loop_body(b)
        self.close()

    def do_loop(self, b):
        c = self.guard()
        self.open("do {")
        self.loop_body(b)
        self.close("} while (++%s < %d && %s);" % (c, self.r.randint(1, 5), self.paren(self.expr("boolean", 2))))

    def for_loop(self, b):
        i = self.fresh("i")
        n = self.r.randint(1, 5)
        form = self.r.randint(0, 2)
        self.scope.push()
        if form == 0:
            self.open("for (int %s = 0; %s < %d; %s++) {" % (i, i, n, i))
        elif form == 1:
            j = self.fresh("j")
            self.open("for (int %s = 0, %s = %d; %s < %s; %s++, %s--) {" % (i, j, n + 3, i, j, i, j))
            self.scope.add(Var(j, "int", readonly=True))
        else:
            c = self.guard()
            self.open("for (long %s = %dL; %s > 0L && %s++ < 6; %s -= 2L) {" % (i, n * 2, i, c, i))
        self.scope.add(Var(i, "int" if form < 2 else "long", readonly=True))  # the loop variable is read, not written
        self.loop_body(b)
        self.close()
        self.scope.pop()

    def labelled_loop(self, b):
        label = self.fresh("outer")
        i = self.fresh("i")
        self.scope.push()
        self.open("%s: for (int %s = 0; %s < %d; %s++) {" % (label, i, i, self.r.randint(2, 4), i))
        self.scope.add(Var(i, "int", readonly=True))
        self.loops.append((label, False))
        self.scope.push()
        c = self.guard()
        self.open("while (%s++ < 3) {" % c)
        self.loops.append((None, False))
        self.body(b)
        self.open("if (%s) {" % self.expr("boolean", 2))
        self.emit("%s %s;" % (self.pick(["break", "continue"]), label))
        self.close()
        self.body(max(0, b - 1))
        self.loops.pop()
        self.close()
        self.scope.pop()
        self.body(max(0, b - 1))
        self.loops.pop()
        self.close()
        self.scope.pop()

    def jump(self):
        self.open("if (%s) {" % self.expr("boolean", 2))
        label, is_switch = self.loops[-1]
        loops = [l for l in self.loops if not l[1]]
        if is_switch or not loops or self.chance(0.5):
            self.emit("break;")
        else:
            self.emit("continue;")
        self.close()

    def switch_int(self, b):
        t = self.pick(["int", "char"]) if self.level >= 8 or self.chance(0.7) else "int"
        if t == "int":
            sel = "(%s) & 7" % self.expr("int", 2) if self.chance(0.7) else self.expr("int", 2)
            labels = self.r.sample(range(-2, 12), self.r.randint(1, 5))
            labels = [str(x) for x in labels]
        else:
            sel = self.expr("char", 2)
            labels = self.r.sample(["'a'", "'b'", "'0'", "'Z'", "'q'", "'\\n'"], self.r.randint(1, 4))
        self.open("switch (%s) {" % sel)
        self.loops.append((None, True))
        for lab in labels:
            self.open("case %s:" % lab) if self.chance(0.8) else self.open("case %s: {" % lab)
            braced = self.lines[-1].endswith("{")
            self.scope.push()
            self.block(b)
            self.scope.pop()
            if braced:
                if self.chance(0.7):
                    self.emit("break;")
                self.close()
            else:
                if self.chance(0.7):
                    self.emit("break;")
                self.indent -= 1
        if self.chance(0.7):
            self.open("default:")
            self.scope.push()
            self.block(b)
            self.scope.pop()
            self.indent -= 1
        self.loops.pop()
        self.close()

    def switch_string_or_enum(self, b):
        if self.chance(0.5):
            sel = self.pick(['"ab"', '"s"', '"x"']) if not self.visible("String") else self.pick(self.visible("String"))
            labels = self.r.sample(['"ab"', '"s"', '""', '"x"', '"7"', '"Aa"', '"BB"'], self.r.randint(1, 4))
        else:
            sel = "Color.values()[%s]" % ("(%s) & 1" % self.expr("int", 2))
            labels = self.r.sample(["RED", "GREEN", "BLUE"], self.r.randint(1, 3))
        self.open("switch (%s) {" % sel)
        self.loops.append((None, True))
        for lab in labels:
            self.open("case %s:" % lab)
            self.body(b)
            if self.chance(0.7):
                self.emit("break;")
            self.indent -= 1
        if self.chance(0.5):
            self.open("default:")
            self.body(b)
            self.indent -= 1
        self.loops.pop()
        self.close()

    def switch_expr(self, b):
        type = self.pick(["int", "String", "char", "long"])
        name = self.fresh("v")
        form = self.r.randint(0, 2)
        if form == 0:
            sel = "(%s) & 3" % self.expr("int", 2)
            labels = ["0", "1, 2"]
        elif form == 1:
            sel = self.pick(self.visible("String") or ['"s"'])
            labels = ['"s"', '"ab", "x"']
        else:
            sel = "Color.values()[(%s) & 1]" % self.expr("int", 2)
            labels = ["RED", "GREEN, BLUE"]
        if self.chance(0.5):
            self.open("%s %s = switch (%s) {" % (type, name, sel))
            for lab in labels[: self.r.randint(1, 2)]:
                if self.chance(0.5):
                    self.emit("case %s -> %s;" % (lab, self.expr(type, 2)))
                else:
                    self.open("case %s -> {" % lab)
                    saved, self.loops = self.loops, []
                    self.no_return += 1
                    self.body(max(0, b - 1))
                    self.no_return -= 1
                    self.loops = saved
                    self.emit("yield %s;" % self.expr(type, 2))
                    self.close()
            self.emit("default -> %s;" % self.expr(type, 2))
            self.close("};")
            self.scope.add(Var(name, type))
        else:
            self.open("switch (%s) {" % sel)
            self.loops.append((None, True))
            for lab in labels[: self.r.randint(1, 2)]:
                self.open("case %s -> {" % lab)
                self.body(b)
                self.close()
            if self.chance(0.5):
                self.emit("default -> p(\"d\" + %s);" % self.paren(self.expr("int", 1)))
            self.loops.pop()
            self.close()

    def try_stmt(self, b):
        self.open("try {")
        self.scope.push()
        self.block(b)
        if self.chance(0.6):
            self.open("if (%s) {" % self.expr("boolean", 2))
            self.emit("throw new %s(\"e\" + %s);" % (self.pick(EXCEPTIONS), self.paren(self.expr("int", 1))))
            self.close()
            self.block(max(0, b - 1))
        self.scope.pop()
        kinds = self.r.randint(0, 2)
        has_catch = False
        caught = set()
        for _ in range(kinds):
            e = self.fresh("e")
            if self.level >= 8 and self.chance(0.4) and not caught & {"IllegalStateException", "ArithmeticException"}:
                ex = "IllegalStateException | ArithmeticException"
                caught |= {"IllegalStateException", "ArithmeticException"}
            else:
                left = [x for x in EXCEPTIONS if x not in caught]
                ex = self.pick(left + ["RuntimeException"])
                caught.add(ex)
            self.indent -= 1
            self.open("} catch (%s %s) {" % (ex, e))
            self.scope.push()
            self.emit("p(\"caught \" + %s.getMessage());" % e)
            self.block(max(0, b - 1))
            self.scope.pop()
            has_catch = True
            if ex == "RuntimeException":
                break
        if not has_catch or self.chance(0.5):
            self.indent -= 1
            self.open("} finally {")
            self.in_finally += 1
            self.scope.push()
            self.emit("p(\"finally\");")
            self.block(max(0, b - 1))
            self.scope.pop()
            self.in_finally -= 1
        self.close()

    def sync(self, b):
        self.open("synchronized (%s) {" % self.pick(["LOCK", "%s.class" % self.name] if self.level >= 8 or True else ["LOCK"]))
        self.body(b)
        self.close()

    def early_return(self):
        if self.in_finally or self.in_lambda or self.no_return:
            return self.simple()
        self.open("if (%s) {" % self.expr("boolean", 2))
        if self.ret == "void":
            self.emit("p(\"early\");")
            self.emit("return;")
        else:
            self.emit("return %s;" % self.expr(self.ret, 2))
        self.close()

    def array_stmt(self):
        t = self.pick(["int", "long", "double", "char", "String", "boolean"])
        name = self.fresh("a")
        form = self.r.randint(0, 2)
        if form == 0:
            elems = ", ".join(self.expr(t, 1) for _ in range(self.r.randint(1, 4)))
            self.emit("%s[] %s = {%s};" % (t, name, elems))
            self.print_value("\"%s \" + %s.length + \" \" + %s[0]" % (name, name, name))
        elif form == 1:
            self.emit("%s[][] %s = new %s[4][4];" % (t, name, t))
            self.emit("%s[%s][%s] = %s;" % (name, self.index(3), self.index(3), self.expr(t, 2)))
            self.print_value("\"%s \" + %s[1][2] + %s[3].length" % (name, name, name))
        else:
            self.emit("%s[][] %s = {{%s}, {%s, %s}};" % (t, name, self.expr(t, 1), self.expr(t, 1), self.expr(t, 1)))
            self.print_value("\"%s \" + %s[1][1] + %s[0][0]" % (name, name, name))

    def instanceof_stmt(self):
        name = self.fresh("o")
        choices = ["%s" % self.expr("String", 1), "new int[] {1, 2}"]
        if self.level >= 8:
            choices += ["Integer.valueOf(%s)" % self.expr("int", 1), "Long.valueOf(%s)" % self.expr("long", 1)]
        self.emit("Object %s = %s ? (Object) %s : (Object) %s;" % (name, self.paren(self.expr("boolean", 2)),
                                                 self.paren(self.pick(choices)), self.paren(self.pick(choices))))
        if self.level >= 17 and self.chance(0.5):
            s = self.fresh("s")
            self.open("if (%s instanceof String %s && %s.length() > 0) {" % (name, s, s))
            self.print_value("\"str \" + %s" % s)
        else:
            self.open("if (%s instanceof String) {" % name)
            self.print_value("\"str \" + ((String) %s).length()" % name)
        self.indent -= 1
        self.open("} else if (%s instanceof int[]) {" % name)
        self.print_value("\"arr \" + ((int[]) %s)[1]" % name)
        self.indent -= 1
        self.open("} else {")
        self.print_value("\"num \" + %s" % ("((Number) %s).longValue()" % name if self.level >= 8 else name))
        self.close()
        self.scope.add(Var(name, "Object"))

    def captures(self):
        """A final local copied from a live value, for a lambda or class body to capture."""
        return self.declare(self.pick(["int", "long", "char", "String"]), final=True)

    def inner_use(self):
        k = self.r.randint(0, 2)
        f = self.captures()
        ftype = [v for v in self.scope.all() if v.name == f][0].type
        if k == 0:
            # an anonymous class reading a captured local and a private static field
            name = self.fresh("op")
            self.open("Op %s = new Op() {" % name)
            self.open("public int ap(int x) {")
            self.emit("return x * 3 + %s + sp;" % self.as_int(f, ftype))
            self.close()
            self.close("};")
            self.print_value("\"anon \" + %s.ap(%s)" % (name, self.expr("int", 1)))
        elif k == 1:
            # a local class with a constructor and a captured local
            cls = self.fresh("Loc")
            self.open("class %s {" % cls)
            self.emit("int g;")
            self.open("%s(int g0) {" % cls)
            self.emit("g = g0 + %s;" % self.as_int(f, ftype))
            self.close()
            self.open("int h() {")
            self.emit("return g * 2 + sp;")
            self.close()
            self.close()
            self.print_value("\"loc \" + new %s(%s).h()" % (cls, self.expr("int", 1)))
        else:
            if self.static_ctx:
                self.print_value("\"inner \" + new %s().new Inner(%s).get()" % (self.name, self.expr("int", 1)))
                self.print_value("\"nested \" + new Nested(%s).twice()" % self.expr("long", 1))
            else:
                self.print_value("\"inner \" + new Inner(%s).get()" % self.expr("int", 1))
                self.print_value("\"outer \" + this.new Inner(%s).bump()" % self.expr("int", 1))

    def as_int(self, name, type):
        if type == "String":
            return "%s.length()" % name
        if type == "long":
            return "(int) %s" % name
        return name

    def lambda_use(self):
        f = self.captures()
        ftype = [v for v in self.scope.all() if v.name == f][0].type
        k = self.r.randint(0, 4)
        name = self.fresh("fn")
        saved = self.in_lambda
        if k == 0:
            x = self.fresh("x")
            self.scope.push()
            self.scope.add(Var(x, "int", True))
            self.in_lambda = True
            body = self.expr("int", 2)
            self.in_lambda = saved
            self.scope.pop()
            self.emit("java.util.function.IntUnaryOperator %s = %s -> %s + %s;" % (name, x, self.paren(body), self.as_int(f, ftype)))
            self.print_value("\"lam \" + %s.applyAsInt(%s)" % (name, self.expr("int", 1)))
        elif k == 1:
            x = self.fresh("x")
            y = self.fresh("y")
            self.open("java.util.function.BinaryOperator<String> %s = (%s, %s) -> {" % (name, x, y))
            self.emit("String %s = %s + %s;" % (self.fresh("t"), x, y))
            self.emit("return %s + %s + %s;" % (y, x, f))
            self.close("};")
            self.print_value("%s.apply(%s, %s)" % (name, self.expr("String", 1), self.expr("String", 1)))
        elif k == 2:
            self.emit("java.util.function.IntBinaryOperator %s = %s;" % (name, self.pick(["Math::max", "Integer::sum", "Math::floorMod", "Integer::compare"])))
            self.print_value("\"ref \" + %s.applyAsInt(%s, (%s) | 1)" % (name, self.expr("int", 1), self.expr("int", 1)))
        elif k == 3:
            self.emit("java.util.function.Function<Object, String> %s = String::valueOf;" % name)
            self.print_value("%s.apply(%s)" % (name, self.expr(self.pick(["String", "int"]), 1)))
        else:
            self.emit("java.util.function.Supplier<String> %s = () -> %s + sp + %s;" % (name, '"sup"', f))
            self.print_value("%s.get()" % name)

    def resource(self, b):
        name = self.fresh("r")
        self.open("try (Res %s = new Res(\"%s\")) {" % (name, name))
        self.scope.push()
        self.emit("%s.use(%s);" % (name, self.expr("int", 1)))
        self.block(max(0, b - 1))
        self.scope.pop()
        if self.chance(0.5):
            e = self.fresh("e")
            self.indent -= 1
            self.open("} catch (RuntimeException %s) {" % e)
            self.emit("p(\"res caught \" + %s.getMessage());" % e)
        self.close()

    # -- methods and class --------------------------------------------------------------------
    def method(self, index):
        ret = self.pick(["int", "long", "double", "char", "boolean", "String", "void", "float"])
        nparams = self.r.randint(0, 3)
        params = [(self.pick(["int", "long", "char", "double", "boolean", "String"]), "p%d" % i) for i in range(nparams)]
        static = self.chance(0.6)
        m = Method("m%d" % index, ret, params, static)
        self.current = m
        self.ret = ret
        self.static_ctx = static
        self.scope = Scope()
        for t, n in params:
            self.scope.add(Var(n, t))
        self.open("%s%s %s(%s) {" % ("static " if static else "", ret, m.name, ", ".join("%s %s" % p for p in params)))
        self.block(self.r.randint(1, self.size + 1))
        if ret != "void":
            self.emit("return %s;" % self.expr(ret))
        self.close()
        self.emit("")
        self.methods.append(m)
        return m

    def generate(self):
        r = self.r
        self.emit("// generated by tools/roundtrip/gen.py")
        self.open("public class %s {" % self.name)
        self.emit("static final Object LOCK = new Object();")
        self.emit("private static int sp = trace(\"sp\", 3);")
        statics = [("int", "si"), ("long", "sl"), ("double", "sd"), ("char", "sc"), ("boolean", "sz"),
                   ("String", "ss"), ("float", "sf"), ("short", "sh"), ("byte", "sb")]
        for t, n in statics:
            self.emit("static %s %s = %s;" % (t, n, self.literal(t)))
            self.static_fields.append(Var(n, t))
        self.emit("static int[] ia = {3, 1, 4, 1, 5, 9, 2, 6};")
        self.emit("static long[] la = new long[8];")
        self.emit("static char[] ca = {'v', 'o', 'r', 'l', 'e', 'k', '!', '?'};")
        self.emit("static double[][] da = new double[4][4];")
        self.static_fields += [Var("ia", "int", array=1), Var("la", "long", array=1), Var("ca", "char", array=1),
                               Var("da", "double", array=2)]
        self.emit("static final int K = %d;" % r.randint(1, 9))
        self.static_fields.append(Var("K", "int", final=True))
        self.emit("private int fi = %s;" % self.literal("int"))
        self.emit("private long fl = %s;" % self.literal("long"))
        self.emit("private char fc = %s;" % self.literal("char"))
        self.emit("private boolean fz = %s;" % self.literal("boolean"))
        self.emit("private String fs = %s;" % self.literal("String"))
        self.fields += [Var("fi", "int"), Var("fl", "long"), Var("fc", "char"), Var("fz", "boolean"), Var("fs", "String")]
        self.open("static {")
        self.emit("trace(\"static block\", sp);")
        self.emit("si = trace(\"si\", sp + 1);")
        self.close()
        self.emit("static int later = trace(\"later\", si * 2);")
        self.emit("")
        self.open("static int trace(String what, int v) {")
        self.emit("System.out.println(\"init \" + what + \" \" + v);")
        self.emit("return v;")
        self.close()
        self.open("static void p(String s) {")
        self.emit("System.out.println(s);")
        self.close()
        self.open("interface Op {")
        self.emit("int ap(int x);")
        self.close()
        if self.level >= 8:
            self.open("enum Color {")
            self.emit("RED, GREEN, BLUE;")
            self.close()
            self.open("static class Res implements AutoCloseable {")
            self.emit("final String n;")
            self.open("Res(String n) {")
            self.emit("this.n = n;")
            self.emit("p(\"open \" + n);")
            self.close()
            self.open("void use(int x) {")
            self.open("if (x == 13) {")
            self.emit("throw new IllegalStateException(\"use \" + n);")
            self.close()
            self.emit("p(\"use \" + n + \" \" + x);")
            self.close()
            self.open("public void close() {")
            self.emit("p(\"close \" + n);")
            self.close()
            self.close()
        self.open("class Inner {")
        self.emit("private int w;")
        self.open("Inner(int w) {")
        self.emit("this.w = w + fi;")
        self.close()
        self.open("int get() {")
        self.emit("return w + fi * 2 + sp;")
        self.close()
        self.open("int bump() {")
        self.emit("fi += w;")
        self.emit("return %s.this.fi;" % self.name)
        self.close()
        self.close()
        self.open("static class Nested {")
        self.emit("static int count = trace(\"Nested\", 1);")
        self.emit("private final long v;")
        self.open("Nested(long v) {")
        self.emit("this.v = v;")
        self.emit("count++;")
        self.close()
        self.open("long twice() {")
        self.emit("return v * 2L + count;")
        self.close()
        self.close()
        self.emit("")
        for i in range(r.randint(1, 2 * self.size)):
            self.method(i)
        self.open("public static void main(String[] args) {")
        self.emit("%s o = new %s();" % (self.name, self.name))
        for m in self.methods:
            for _ in range(2):
                self.static_ctx = True
                self.scope = Scope()
                args = ", ".join(self.literal(t) if t != "String" else self.literal("String") for t, _ in m.params)
                target = m.name if m.static else "o." + m.name
                self.open("try {")
                if m.ret == "void":
                    self.emit("%s(%s);" % (target, args))
                else:
                    self.emit("p(\"%s \" + %s(%s));" % (m.name, target, args))
                self.indent -= 1
                self.open("} catch (RuntimeException e) {")
                self.emit("p(\"threw \" + e.getClass().getName() + \" \" + e.getMessage());")
                self.close()
        self.emit("p(\"fields \" + si + \" \" + sl + \" \" + sd + \" \" + sc + \" \" + sz + \" \" + ss + \" \" + sf + \" \" + sh + \" \" + sb + \" \" + o.fi + \" \" + o.fl + \" \" + o.fc + \" \" + o.fs);")
        self.emit("p(\"arrays \" + ia[0] + ia[7] + la[3] + ca[2] + da[1][1]);")
        self.close()
        self.close()
        return "\n".join(self.lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("seed", type=int)
    parser.add_argument("--level", type=int, choices=[13, 8, 17])
    parser.add_argument("--name")
    args = parser.parse_args()
    level = args.level or level_of(args.seed)
    name = args.name or "Rt%d" % args.seed
    sys.stdout.write(Generator(args.seed, level, name).generate())


def level_of(seed):
    """The language level a seed's program is generated at: a quarter each for 1.3 and 17."""
    return {0: 13, 1: 8, 2: 8, 3: 17}[seed % 4]


if __name__ == "__main__":
    main()
