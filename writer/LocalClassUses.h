// Where the code of a method names one of its local classes.
#pragma once

#include <cstdint>

class ClassFile;
class ConstantPool;
class Instruction;
class InvokeNew;
class LocalVariables;

/// The uses of a local class that decide where its declaration goes: a creation of it, or a
/// declared variable of its type.
class LocalClassUses {
public:
    /// Whether statement's own expressions use the class (not the statements nested in it).
    /// The first creation found is stored in creation (may be null) when that is still null.
    static bool Own(Instruction* statement, const ClassFile& local, const ConstantPool& pool,
                    LocalVariables* localVariables, InvokeNew** creation);
    /// Whether statement uses the class anywhere, nested lists included; the first creation
    /// found is stored in creation (may be null) when that is still null.
    static bool Deep(Instruction* statement, const ClassFile& local, const ConstantPool& pool,
                     LocalVariables* localVariables, InvokeNew** creation, int depth = 0);
};
