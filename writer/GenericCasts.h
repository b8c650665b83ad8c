// Where a value is cast back to the generic type erasure took from it.
#pragma once

#include <wx/string.h>

#include <cstdint>

class ClassFile;
class ClassHierarchy;
class ConstantPool;
class LocalVariables;

/// The generic casts of an analysed unit, decided before it is written. Erasure leaves a
/// value with the type the byte code gives it (Object for a T), so where a value is stored,
/// returned or passed to a place of a generic type that differs, the source needs a cast to
/// that type, and a cast the compiler emitted to the type's erasure is written as the type.
/// The decision is kept on the value's node (Instruction::genericCast, an index into its
/// class's genericCastTypes); the writer prints what it finds there and decides nothing.
class GenericCasts {
public:
    /// Decides the casts of every body of unit and its member classes: methods, lambda
    /// bodies (which print inside their creating method, without its return type), field
    /// initial values and enum constant arguments. hierarchy (may be null) gives the generic
    /// signatures of the classes called into; without it only the unit's own types count.
    static void Decide(ClassFile& unit, ClassHierarchy* hierarchy);

    /// The type of the variable in slot at offset as the source declares it: its generic
    /// signature, else its descriptor; empty when there is no such variable.
    static wxString VariableType(const ConstantPool& constants, const LocalVariables* variables, int32_t slot,
                                 int32_t offset);
};
