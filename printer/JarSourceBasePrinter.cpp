// The recording export printer.
#include "printer/JarSourceBasePrinter.h"

#include "printer/JarSourceBufferPrinter.h"

// Sets up recording for export and creates buffers that start with this printer's indentation and
// line placement; each new buffer belongs to the caller.
JarSourceBasePrinter::JarSourceBasePrinter(const wxString& indentation)
    : SourceRecordingPrinter(true, indentation) {}

BufferPrinter* JarSourceBasePrinter::CreateBuffer() {
    JarSourceBufferPrinter* buffer = new JarSourceBufferPrinter(indentation);
    buffer->SetLinePlacement(linePlacement);
    ContinueIn(*buffer);
    return buffer;
}
