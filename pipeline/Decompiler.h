// The decompiler driver: one class of a class source turned into Java text.
#pragma once

#include "classfile/ClassHierarchy.h"
#include "util/Failure.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <atomic>
#include <functional>

class ClassFile;
class DecompilationContext;
class Loader;
class Method;
class Printer;
class ReferenceMap;

/// How one decompilation runs, besides what it decompiles.
struct DecompileOptions {
    /// Read between passes (not owned, may be null): once it is true, the passes not run yet
    /// are not run, their methods are written as marked listings and the class is finished.
    const std::atomic<bool>* stopRequest = nullptr;
    /// Names of passes (or groups) to leave out, as Passes::Skip takes them; may be null.
    const wxArrayString* skippedPasses = nullptr;
    /// Receives the failures the written text shows, in its order (not owned, may be null).
    FailureLog* failures = nullptr;
    /// Receives the classes whose supertypes the analysis asked for and no loader had: their
    /// variables kept the types the byte code declares (not owned, may be null).
    wxArrayString* missingTypes = nullptr;
    /// The platform's classes (the JDK's runtime image, JdkImageLoader::OpenPlatformImage),
    /// where the analysis looks up the supertypes the decompiled classes' loader does not
    /// have; not owned, may be null (their variables then keep the types the byte code
    /// declares). Its loads may come from several threads at once.
    Loader* platformLoader = nullptr;
    /// Called after each method pass with the class, the method and the pass's name (for
    /// tests and tracing); may be empty.
    std::function<void(const ClassFile&, const Method&, const char*)> afterMethodPass;
    /// Class headers kept from the decompilations before this one over the same loader's
    /// view, named by sharedView (not owned, may be null; one thread at a time).
    ClassHierarchy::Shared* sharedHeaders = nullptr;
    wxString sharedView;
};

/// Loads a class with its member classes, runs the passes of Passes.cpp on it, and writes
/// it. A failing method is marked with its pass and reason and listed as byte code, a member
/// class the loader cannot supply is left out; any other failure raises.
class Decompiler {
public:
    /// Decompiles entryPath (an internal class name + ".class") of loader into printer,
    /// which the caller owns and has not started. Raises any exception of the program's
    /// family; everything created here is destroyed before it returns or raises.
    static void DecompileClass(Loader& loader, Printer& printer, const wxString& entryPath,
                               const DecompileOptions& options);
    static void DecompileClass(Loader& loader, Printer& printer, const wxString& entryPath,
                               const std::atomic<bool>* stopRequest = nullptr,
                               wxArrayString* missingTypes = nullptr, Loader* platformLoader = nullptr);

    /// Every pass up to writing on a loaded unit: the class passes on each class (member
    /// classes first, depth first), then the unit passes. Calls of synthetic accessors are
    /// rewritten into the accesses they stand for; their owners are looked up among the
    /// loaded classes and then through loader (may be null).
    static void AnalyseClass(ReferenceMap& referenceMap, ClassFile& classFile, Loader* loader = nullptr);

    /// The method passes on method, in order, contained: the first that raises (or finds
    /// the body in another form than it needs, or is not reached before the stop request)
    /// marks the method failed with its name and reason, and the rest do not run.
    static void AnalyseMethod(Method& method, ClassFile& classFile, DecompilationContext& context);

    /// Runs the passes on a loaded unit with context (which names the passes to skip).
    static void RunPasses(ClassFile& unit, DecompilationContext& context);
};
