// The recording source printer: styles, links, line marks, own class files and versions.
#include "printer/JavaSourceBasePrinter.h"

#include "printer/JavaSourceBufferPrinter.h"

// Adds class-file data to the recording: the set of declared class files and the version of the
// first class. Buffers get the same link list and set by pointer, but keep a version of their own,
// which AppendBuffer hands over.
JavaSourceBasePrinter::JavaSourceBasePrinter(PtrList<VkLinkInfo>* links,
                                             StringToValueMap<unsigned char>* ownClassFiles,
                                             const wxString& indentation)
    : SourceRecordingPrinter(false, indentation), links(links), ownClassFiles(ownClassFiles) {}

void JavaSourceBasePrinter::AppendBuffer(BufferPrinter* buffer) {
    SourceRecordingPrinter::AppendBuffer(buffer);
    // The cast gives null for a buffer of another printer family, which has no version to take
    // over.
    JavaSourceBasePrinter* other = dynamic_cast<JavaSourceBasePrinter*>(buffer);
    if (other != nullptr && majorVersion == 0) {
        majorVersion = other->majorVersion;
        minorVersion = other->minorVersion;
    }
}

void JavaSourceBasePrinter::StartOfClass(const wxString& classFile, uint16_t major, uint16_t minor) {
    // A buffer writes to the shared set at once, without waiting for its append.
    if (ownClassFiles != nullptr)
        ownClassFiles->Put(classFile, 1);
    // Zero means no class yet, so after 52 a later class with 50 leaves 52.
    if (majorVersion == 0) {
        majorVersion = major;
        minorVersion = minor;
    }
    SourceRecordingPrinter::StartOfClass(classFile, major, minor);
}

BufferPrinter* JavaSourceBasePrinter::CreateBuffer() {
    JavaSourceBufferPrinter* buffer = new JavaSourceBufferPrinter(links, ownClassFiles, indentation);
    buffer->SetLinePlacement(linePlacement);
    ContinueIn(*buffer);
    return buffer;
}
