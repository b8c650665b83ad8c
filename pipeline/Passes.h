// The decompiler's passes, in the order they run (the list itself is in Passes.cpp).
#pragma once

#include "classfile/Method.h"

#include <wx/string.h>

#include <cstdint>

class ClassFile;
class DecompilationContext;

/// One rewrite of one method's body. The driver runs the method passes in list order on
/// every method it analyses, each one contained: the first pass that raises marks the
/// method failed with its name and message, and the method is written as byte code.
struct MethodPass {
    const char* name;    ///< The name on the command line (--skip) and in failure reasons
    const char* rewrite; ///< "before => after", one line
    BodyForm needs;      ///< The body form the pass reads; the driver checks it first
    BodyForm leaves;     ///< The body form the pass leaves
    bool withoutCode;    ///< Also runs on a method without code (abstract, native)
    void (*run)(Method& method, ClassFile& classFile, DecompilationContext& context);
};

/// Where a class pass runs: on every class of the unit, member classes before the class
/// that declares them, or once on the whole unit after that.
enum class ClassPassScope : uint8_t { kEachClass, kUnit };

/// One rewrite of a class (or of the whole unit) and its analysed methods.
struct ClassPass {
    const char* name;
    const char* rewrite;
    ClassPassScope scope;
    /// The form every method body of the class must have: kByteCode before the methods are
    /// analysed; kStructured after (failed methods and those not analysed are exempt).
    BodyForm needs;
    bool required; ///< Cannot be skipped: without it nothing later has bodies to work on
    void (*run)(ClassFile& classFile, DecompilationContext& context);
};

/// The ordered lists, and the operations on them by name.
class Passes {
public:
    static const MethodPass* MethodList(uint32_t& count);
    static const ClassPass* ClassList(uint32_t& count);

    /// Marks the pass called name skipped in context (null: only checks the name); a group
    /// name ("structuring") marks every pass of the group ("structuring.try-blocks", ...).
    /// False with a reason in error when no pass has the name or it cannot be skipped.
    static bool Skip(DecompilationContext* context, const wxString& name, wxString& error);

    /// The pipeline in order, one pass a line with its forms and its before => after, as
    /// `vorlek-cli print --passes` shows it.
    static wxString Describe();

    /// "byte code", "flat list", "structured".
    static const char* FormName(BodyForm form);
};
