// The decompilation pipeline: one class of a class source turned into Java text.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <atomic>

class ClassFile;
class Loader;
class Method;
class Printer;
class ReferenceMap;
class SyntheticAccess;

/// Load, analyse, collect references, write. A failing method is marked and listed as byte
/// code, a member class the loader cannot supply is left out; any other failure raises.
class Decompiler {
public:
    /// Decompiles entryPath (an internal class name + ".class") of loader into printer,
    /// which the caller owns and has not started. Raises any exception of the program's
    /// family; everything created here is destroyed before it returns or raises.
    /// stopRequest (may be null, not owned) is read between methods: once it is true, the
    /// methods not analysed yet are written as marked listings and the class is finished.
    /// missingTypes (may be null) receives the classes whose supertypes the analysis asked
    /// for and no loader had: their variables kept the types the byte code declares.
    static void DecompileClass(Loader& loader, Printer& printer, const wxString& entryPath,
                               const std::atomic<bool>* stopRequest = nullptr,
                               wxArrayString* missingTypes = nullptr);

    /// Member classes first, depth first; then field renames, the methods, the enum pass.
    /// Calls of synthetic accessors are rewritten into the accesses they stand for; their
    /// owners are looked up among the loaded classes and then through loader (may be null).
    static void AnalyseClass(ReferenceMap& referenceMap, ClassFile& classFile, Loader* loader = nullptr);

    /// Every method that is neither synthetic nor a bridge, each one contained: a method
    /// whose analysis raises is marked failed and the others go on.
    /// access, when given, rewrites the calls of synthetic accessors.
    static void AnalyseMethods(ReferenceMap& referenceMap, ClassFile& classFile,
                               SyntheticAccess* access = nullptr);

    /// Splits the descriptor of every method reference of the pool into its parameter
    /// descriptors and its return descriptor.
    static void PrepareMethodReferences(ClassFile& classFile);

    /// Drops the implicit super() and the trailing return of the analysed bodies; a
    /// constructor with statements of its own before this(...) or super(...) is marked
    /// failed instead, since Java cannot write them there.
    static void TrimMethodBodies(ClassFile& classFile);

private:
    /// The synthetic lambda$ methods, whose bodies the writer prints where the lambda is
    /// created; a failure marks the method failed and the lambda is then written as a call.
    static void AnalyseLambdaBodies(ReferenceMap& referenceMap, ClassFile& classFile,
                                    SyntheticAccess* access);
    /// For an anonymous class, how its constructor's parameters split into the creation's
    /// own arguments and the captured values (ClassFile::anonymousCreationKnown and lists).
    static void RecordAnonymousCreation(ClassFile& classFile);
    /// Leaves in an anonymous class's trimmed constructor only the statements of its body's
    /// instance initialiser (the super call goes: the creation passes its arguments). False
    /// when those statements cannot stand in the body: they read the constructor's
    /// parameters, or are more than simple statements.
    static bool PrepareAnonymousInitialiser(ClassFile& classFile);
    /// The per-method passes (instruction list, local variables, expressions, structure).
    static void AnalyseMethod(ReferenceMap& referenceMap, ClassFile& classFile, Method& method,
                              SyntheticAccess* access);
    /// Moves leading static and instance field assignments into the field declarations.
    static void MoveFieldInitialValues(ClassFile& classFile);
    /// Moves an enum's constant creations from its synthetic values array to the class.
    static void MoveEnumValues(ClassFile& classFile);
};
