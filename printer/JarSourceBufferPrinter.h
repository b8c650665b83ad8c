// A buffer of the export printer family.
#pragma once

#include "printer/BufferPrinter.h"
#include "printer/JarSourceBasePrinter.h"

/// Records a part of an exported document that the creator appends or drops.
class JarSourceBufferPrinter : public BufferPrinter, public JarSourceBasePrinter {
public:
    explicit JarSourceBufferPrinter(const wxString& indentation);

    /// Empties the buffer: items and indentation (lastKind stays).
    void Start() override;
    /// True when the buffer holds no item.
    bool End() override;
};
