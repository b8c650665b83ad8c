// The state one compilation unit's writers hand down to one another while they write it.
#pragma once

#include "util/List.h"

#include <cstdint>

class ByteCodeSourceWriterVisitor;
class ClassFile;
class InvokeNew;

/// An anonymous or local class whose body is being written where its instance is created.
/// A read of a captured field in the body prints the value the creation captured, through
/// the writer of the creating code. Each entry lives in the frame of the writer that pushed it.
struct AnonymousCapture {
    const ClassFile* anonymous;           ///< The class whose body is written
    const InvokeNew* creation;            ///< Its creation in the creating code
    ByteCodeSourceWriterVisitor* creator; ///< The writer of the creating code
    const AnonymousCapture* outer;        ///< The body being written around this one, or null
    uint32_t depth;                       ///< Bodies around this one
};

/// Made by the writer of a unit for one writing of it and passed down explicitly, so that
/// writing the same model twice gives the same text and two units may be written on two
/// threads at once. Nothing of it is kept in the model.
class WriteContext {
public:
    /// The innermost body being written, or null outside anonymous and local class bodies.
    const AnonymousCapture* capture = nullptr;
};

/// Makes entry the innermost body for as long as the scope lasts, however it ends.
class CaptureScope {
public:
    CaptureScope(WriteContext& context, const AnonymousCapture* entry)
        : context(context), saved(context.capture) {
        context.capture = entry;
    }
    ~CaptureScope() { context.capture = saved; }
    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;

private:
    WriteContext& context;
    const AnonymousCapture* saved;
};
