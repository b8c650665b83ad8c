// Collecting the classes a class mentions, choosing its imports and the written form of a
// class name.
#pragma once

#include "printer/BasePrinter.h"
#include "writer/ReferenceMap.h"

#include <wx/string.h>

#include <cstdint>

class Annotation;
class Base;
class ClassFile;
class ConstantPool;
class ElementValue;
class Instruction;

/// The reference operations of the class writer. All of them only read the class file.
class ReferenceWriter {
public:
    /// Adds a class constant's name; for an array descriptor the element class, if any.
    static void AddClassName(ReferenceMap& referenceMap, const wxString& name);

    /// Fills the map for a class and, recursively, its member classes, and settles which
    /// classes the unit may name by their simple names, so that writing only reads the map.
    /// Raises SignatureFormatException for a method signature without "(".
    static void CollectReferences(ReferenceMap& referenceMap, const ClassFile& classFile);

    /// The import statements of the compilation unit, sorted by name.
    static void WriteImports(BasePrinter& printer, const ReferenceMap& referenceMap,
                             const ClassFile& classFile);

    /// The descriptor a variable of the type is declared with: an anonymous class written
    /// where it is created has no name, so its super type stands for it.
    static wxString GetDeclarableDescriptor(const ClassFile& classFile, const wxString& descriptor);

    /// The text a class name is written with: simple when it is imported or in the class's
    /// own package, otherwise fully qualified; "$" always becomes ".". A local class the
    /// unit declares is written by its simple name; any other class javac numbered
    /// ("Outer$1") by the type it stands for and a comment naming it.
    static wxString GetWrittenClassName(const ReferenceMap& referenceMap, const ClassFile& classFile,
                                        const wxString& internalName);

private:
    static wxString GetWrittenClassName(const ReferenceMap& referenceMap, const ClassFile& classFile,
                                        const wxString& internalName, uint32_t depth);

public:
    /// Adds every class of a field type signature starting at position (to nothing when
    /// referenceMap is null); returns the position after the type.
    static uint32_t WalkTypeSignature(ReferenceMap* referenceMap, const wxString& signature,
                                      uint32_t position, uint32_t depth = 0);
    /// A method signature: formal type parameters, parameters and return type.
    static void WalkMethodSignature(ReferenceMap& referenceMap, const wxString& signature);
    /// A class signature: formal type parameters and super types.
    static void WalkClassSignature(ReferenceMap& referenceMap, const wxString& signature);

    /// Adds the classes an instruction tree names: class literals, static members, created,
    /// cast and tested types, and the statement lists of structured statements.
    static void WalkInstruction(ReferenceMap& referenceMap, const ClassFile& classFile, Instruction* root);

private:
    /// The type at a local variable's UTF-8 index; indexes that name no UTF-8 constant add nothing.
    static void WalkVariableType(ReferenceMap& referenceMap, const ConstantPool& pool, int32_t index);
    static uint32_t WalkTypeParameters(ReferenceMap& referenceMap, const wxString& signature,
                                       uint32_t position);
    static void CollectAnnotations(ReferenceMap& referenceMap, const ClassFile& classFile, const Base& owner);
    static void CollectAnnotation(ReferenceMap& referenceMap, const ClassFile& classFile,
                                  const Annotation& annotation, uint32_t depth);
    static void CollectElementValue(ReferenceMap& referenceMap, const ClassFile& classFile,
                                    const ElementValue& value, uint32_t depth);
    static void CollectClass(ReferenceMap& referenceMap, const ClassFile& classFile, uint32_t depth);
};
