// The recording export printer.
#include "printer/JarSourceBasePrinter.h"

#include "printer/JarSourceBufferPrinter.h"

JarSourceBasePrinter::JarSourceBasePrinter(const wxString& indentation)
    : SourceRecordingPrinter(true, indentation) {}

BufferPrinter* JarSourceBasePrinter::CreateBuffer() {
    auto* buffer = new JarSourceBufferPrinter(indentation);
    ContinueIn(*buffer);
    return buffer;
}
