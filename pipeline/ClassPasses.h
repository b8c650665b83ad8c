// The class passes: the rewrites that need all of a class's methods analysed, and those
// that need the whole unit.
#pragma once

class ClassFile;
class Loader;

/// Each operation is one class pass of the pipeline (see Passes.h for their order); each
/// reads and rewrites the analysed model of one class, or of a whole unit.
class ClassPasses {
public:
    /// Splits the descriptor of every method reference of the pool into its parameter
    /// descriptors and its return descriptor.
    static void PrepareMethodReferences(ClassFile& classFile);

    /// For an anonymous class, how its constructor's parameters split into the creation's
    /// own arguments and the captured values (ClassFile::anonymousCreationKnown and lists).
    static void RecordAnonymousCreation(ClassFile& classFile);

    /// Moves leading static and instance field assignments into the field declarations.
    static void MoveFieldInitialValues(ClassFile& classFile);

    /// Drops the implicit super() and the trailing return of the analysed bodies; a
    /// constructor with statements of its own before this(...) or super(...) is marked
    /// failed instead, since Java cannot write them there.
    static void TrimMethodBodies(ClassFile& classFile);

    /// Leaves in an anonymous class's trimmed constructor only the statements of its body's
    /// instance initialiser (the super call goes: the creation passes its arguments). False
    /// when those statements cannot stand in the body: they read the constructor's
    /// parameters, or are more than simple statements.
    static bool PrepareAnonymousInitialiser(ClassFile& classFile);

    /// Moves an enum's constant creations from its synthetic values array to the class.
    static void MoveEnumValues(ClassFile& classFile);

    /// Marks the classes of unit that must say non-sealed: neither final nor sealed, and a
    /// direct subtype of a sealed type that permits them. Supertypes outside the unit are
    /// read through loader (may be null).
    static void MarkNonSealed(ClassFile& unit, Loader* loader);
};
