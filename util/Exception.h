// The program's exception family. Exceptions are thrown as heap objects
// (`throw new LoaderException(...)`) and deleted by the handler that catches them.
#pragma once

#include <wx/string.h>

/// text cut to at most limit characters, "..." marking the cut: a name or signature taken
/// from a class file can be 65535 characters long, more than a message can show.
inline wxString ShortenForMessage(const wxString& text, size_t limit = 200) {
    if (text.length() <= limit)
        return text;
    return text.Left(limit) + wxS("...");
}

/// Base of every failure raised while reading, analysing or writing a class.
class Exception {
public:
    /// A message quoting a whole class-file string is cut to a readable length.
    explicit Exception(const wxString& message = wxString()) : message(ShortenForMessage(message, 1000)) {}
    virtual ~Exception() = default;

    const wxString& GetMessage() const { return message; }

private:
    wxString message; ///< The only thing callers read
};

/// The byte input did not deliver the requested bytes.
class IOException : public Exception {
public:
    using Exception::Exception;
};

/// A class file breaks the format.
class DeserializationException : public Exception {
public:
    using Exception::Exception;
};

/// An index outside a container.
class OutOfBoundException : public Exception {
public:
    using Exception::Exception;
};

/// Pop or peek on an empty stack.
class EmptyStackException : public Exception {
public:
    using Exception::Exception;
};

/// A class source cannot supply a file.
class LoaderException : public Exception {
public:
    using Exception::Exception;
};

/// A type or method signature cannot be parsed; the message is the signature itself, cut
/// to a readable length.
class SignatureFormatException : public Exception {
public:
    explicit SignatureFormatException(const wxString& signature)
        : Exception(signature.empty() ? wxString(wxS("Empty signature")) : ShortenForMessage(signature)) {}
};

/// The analysis or structuring met an instruction it cannot place.
class UnexpectedInstructionException : public Exception {
public:
    using Exception::Exception;
};

/// An invariant of the decompiler broke (a pass met a state an earlier pass should never
/// leave): a fault of the program, reported as such and never as bad input.
class InternalError : public Exception {
public:
    using Exception::Exception;
};

/// The message of e for a reader: never empty, so that "...: %s" always says something;
/// the containers raise their exceptions without one.
inline wxString DescribeFailure(const Exception& e) {
    if (!e.GetMessage().empty())
        return e.GetMessage();
    if (dynamic_cast<const OutOfBoundException*>(&e) != nullptr)
        return wxS("Index out of bounds");
    if (dynamic_cast<const EmptyStackException*>(&e) != nullptr)
        return wxS("Operand stack empty");
    if (dynamic_cast<const IOException*>(&e) != nullptr)
        return wxS("Can not read the data");
    if (dynamic_cast<const UnexpectedInstructionException*>(&e) != nullptr)
        return wxS("Unexpected instruction");
    return wxS("Malformed class file");
}
