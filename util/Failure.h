// Why a method or member is shown as byte code or as an error comment: the pass that gave
// up, what it said, and which of the kinds of failure it was.
#pragma once

#include "util/Exception.h"
#include "util/List.h"

#include <wx/string.h>

#include <cstdint>
#include <exception>

/// The kinds of failure a reader of the output must be able to tell apart.
enum class FailureKind : uint8_t {
    kBadInput,    ///< The class file breaks the format or the JVM's rules (a bad index, a branch into an
                  ///< instruction)
    kUnsupported, ///< Valid byte code this decompiler cannot put in a Java form (yet)
    kInternal,    ///< An invariant of the decompiler itself broke: a fault of the program, never of the input
    kStopped,     ///< Not attempted: the time budget ran out before the pass
};

/// One failure, as the containment that caught it recorded it.
struct Failure {
    FailureKind kind = FailureKind::kUnsupported;
    wxString className; ///< Internal name of the class ("a/b/C"); empty when not known yet
    wxString method;  ///< Name and descriptor ("run()V"), empty for a class or a member that is not a method
    wxString pass;    ///< The pass that failed ("structuring.try-blocks", "writing")
    wxString message; ///< What the pass said, cut to a readable length
    bool listing =
        false; ///< The method is shown as its byte code listing (else a member or class is left out)

    /// Where it is shown: "a.b.C.run()V" for a method listing, "a.b.C field 'x'" for a
    /// member written as its reason, "a.b.C" for a class.
    wxString Where() const {
        wxString where = className;
        where.Replace(wxS("/"), wxS("."));
        if (!method.empty())
            where += (listing ? wxS(".") : wxS(" ")) + method;
        return where;
    }

    /// The text after "// ERROR // ": "pass: message", with the kind in words except for
    /// the ordinary case of a structure this decompiler does not rebuild.
    wxString Describe() const {
        wxString text = pass.empty() ? wxString() : pass + wxS(": ");
        switch (kind) {
        case FailureKind::kBadInput:
            text += wxS("bad input: ");
            break;
        case FailureKind::kInternal:
            text += wxS("internal error: ");
            break;
        case FailureKind::kStopped:
            text += wxS("not run: ");
            break;
        case FailureKind::kUnsupported:
            break;
        }
        return text + message;
    }
};

/// The kind of failure an exception of the program's family stands for: its own classes say
/// bad input or broken invariant; the rest (UnexpectedInstructionException, and the plain
/// Exception the structuring raises for shapes it cannot place or nests too deep) are limits
/// of this decompiler.
inline FailureKind ClassifyFailure(const Exception& e) {
    if (dynamic_cast<const InternalError*>(&e) != nullptr)
        return FailureKind::kInternal;
    if (dynamic_cast<const DeserializationException*>(&e) != nullptr ||
        dynamic_cast<const IOException*>(&e) != nullptr ||
        dynamic_cast<const LoaderException*>(&e) != nullptr ||
        dynamic_cast<const SignatureFormatException*>(&e) != nullptr ||
        dynamic_cast<const OutOfBoundException*>(&e) != nullptr ||
        dynamic_cast<const EmptyStackException*>(&e) != nullptr)
        return FailureKind::kBadInput;
    return FailureKind::kUnsupported;
}

/// A failure of pass from the exception it raised.
inline Failure FailureOf(const Exception& e, const wxString& pass) {
    Failure failure;
    failure.kind = ClassifyFailure(e);
    failure.pass = pass;
    failure.message = DescribeFailure(e);
    return failure;
}

/// A failure of pass from a C++ exception (a logic error of the program, an allocation the
/// machine refused): always an internal error.
inline Failure FailureOf(const std::exception& e, const wxString& pass) {
    Failure failure;
    failure.kind = FailureKind::kInternal;
    failure.pass = pass;
    failure.message = ShortenForMessage(wxString::FromUTF8(e.what()), 1000);
    if (failure.message.empty())
        failure.message = wxS("C++ exception");
    return failure;
}

/// The failures of one decompilation, in the order they were shown.
using FailureLog = PtrList<Failure>;
