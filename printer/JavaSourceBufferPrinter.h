// A buffer of the source printer family.
#pragma once

#include "printer/BufferPrinter.h"
#include "printer/JavaSourceBasePrinter.h"

/// Records a part of a document that the creator appends (AppendBuffer) or drops.
class JavaSourceBufferPrinter : public BufferPrinter, public JavaSourceBasePrinter {
public:
    JavaSourceBufferPrinter(PtrList<VkLinkInfo>* links, StringToValueMap<unsigned char>* ownClassFiles,
                            const wxString& indentation);

    /// Empties the buffer: items, indentation and styles (lastKind and versions stay).
    void Start() override;
    /// True when the buffer holds no item.
    bool End() override;
};
