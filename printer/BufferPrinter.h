// A temporary printer whose recorded items are later moved into another printer.
#pragma once

#include "printer/BasePrinter.h"

/// A buffer made by BasePrinter::CreateBuffer, used to print a part only when it turns out
/// non-empty, or to drop a part whose writing failed.
class BufferPrinter : public virtual BasePrinter {
public:
    /// Empties the buffer (items, indentation and styles).
    virtual void Start() = 0;
    /// True when nothing was recorded since Start (or since creation).
    virtual bool End() = 0;
};
