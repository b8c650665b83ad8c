// A buffer of the export printer family.
#include "printer/JarSourceBufferPrinter.h"

JarSourceBufferPrinter::JarSourceBufferPrinter(const wxString& indentation)
    : JarSourceBasePrinter(indentation) {}

void JarSourceBufferPrinter::Start() {
    ClearRecording();
}

bool JarSourceBufferPrinter::End() {
    return items.IsEmpty();
}
