// Rewrites of the code javac generates around some statements back into those statements.
#pragma once

#include "classfile/Instruction.h"
#include "util/List.h"

class ClassFile;
class EnumSwitchMaps;
class Method;

/// The statement forms javac compiles through synthetic members: switches on enums (through
/// a switch map of a synthetic class), assert statements (through $assertionsDisabled) and
/// switches on strings (through a switch on the hash code that numbers the cases).
/// The passes run on a structured method body; what they do not recognise stays as it is.
class CompilerScaffolding {
public:
    /// Both rewrites below on every statement list of method's structured body.
    /// maps may be null (switches on enums then keep their case numbers).
    static void Rewrite(ClassFile& classFile, Method& method, EnumSwitchMaps* maps);

    /// switch (Outer$1.$SwitchMap$pkg$E[Objects.requireNonNull(e).ordinal()]) { case 1: }
    ///   => switch (e) { case A: }
    /// Only when the map names every case; the switch is kept otherwise.
    static bool RewriteEnumSwitch(ClassFile& classFile, Instruction* statement, EnumSwitchMaps& maps);

    /// String t = s; int i = -1; switch (t.hashCode()) { case H: if (t.equals("a")) i = 0; ... }
    /// switch (i) { case 0: ... }  =>  switch (s) { case "a": ... }
    /// list[index] is the first of the four statements; returns false and changes nothing when
    /// they are not exactly that shape.
    static bool RewriteStringSwitch(ClassFile& classFile, Method& method, PtrList<Instruction>& list,
                                    uint32_t index);

    /// if (!$assertionsDisabled && !(cond)) throw new AssertionError(msg);
    ///   => assert cond : msg;
    /// Returns the assert statement that replaces statement (which is then deleted by the
    /// caller), or null when statement is no such if.
    static Instruction* MakeAssert(ClassFile& classFile, Instruction* statement);

    /// Drops "$assertionsDisabled = !C.class.desiredAssertionStatus();" from the static
    /// initialiser (the field is hidden, and its assignment would name it), and the read of
    /// the field an interface's initialiser makes to have its holder class initialised.
    static void RemoveAssertionStatusInitialisation(ClassFile& classFile);

    /// True for a read of this class's synthetic "$assertionsDisabled", or of the one javac
    /// keeps for an interface in a numbered synthetic class of it.
    static bool IsAssertionsDisabledRead(const ClassFile& classFile, const Instruction* node);

};
