// The program's exception family. Exceptions are thrown as heap objects
// (`throw new LoaderException(...)`) and deleted by the handler that catches them.
#pragma once

#include <wx/string.h>

/// Base of every failure raised while reading, analysing or writing a class.
class Exception {
public:
    explicit Exception(const wxString& message = wxString()) : message(message) {}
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

/// A type or method signature cannot be parsed; the message is the signature itself.
class SignatureFormatException : public Exception {
public:
    using Exception::Exception;
};

/// The analysis or structuring met an instruction it cannot place.
class UnexpectedInstructionException : public Exception {
public:
    using Exception::Exception;
};
