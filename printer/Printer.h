// A printer for a whole document: the class writer's target.
#pragma once

#include "printer/BasePrinter.h"

/// A document: Start, the compilation unit's calls, then End, which lays the document out
/// and delivers it (to a page or a stream) and leaves the printer empty for the next one.
class Printer : public virtual BasePrinter {
public:
    virtual void Start() = 0;
    /// Delivers the document; the result carries no meaning for a document printer.
    virtual bool End() = 0;
};
