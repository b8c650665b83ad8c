// A buffer of the source printer family.
#include "printer/JavaSourceBufferPrinter.h"

// Records into its own item list while sharing the creator's links and class-file set, so Start
// empties the recording but leaves that set alone.
JavaSourceBufferPrinter::JavaSourceBufferPrinter(PtrList<VkLinkInfo>* links,
                                                 StringToValueMap<unsigned char>* ownClassFiles,
                                                 const wxString& indentation)
    : JavaSourceBasePrinter(links, ownClassFiles, indentation) {}

void JavaSourceBufferPrinter::Start() {
    ClearRecording();
}

bool JavaSourceBufferPrinter::End() {
    // A single structural item without text already makes the buffer non-empty.
    return items.IsEmpty();
}
