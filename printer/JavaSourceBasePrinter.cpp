// The source printer family: recording with styles and links, buffers, rendering into a page.
#include "printer/JavaSourceBasePrinter.h"

#include "printer/JavaSourceBufferPrinter.h"
#include "printer/JavaSourcePrinter.h"
#include "printer/LineAlignment.h"
#include "printer/SourceRenderer.h"

JavaSourceBasePrinter::JavaSourceBasePrinter(PtrList<VkLinkInfo>* links,
                                             StringToValueMap<unsigned char>* ownClassFiles,
                                             const wxString& indentation)
    : SourceRecordingPrinter(false, indentation), links(links), ownClassFiles(ownClassFiles) {}

void JavaSourceBasePrinter::AppendBuffer(BufferPrinter* buffer) {
    SourceRecordingPrinter::AppendBuffer(buffer);
    JavaSourceBasePrinter* other = dynamic_cast<JavaSourceBasePrinter*>(buffer);
    if (other != nullptr && majorVersion == 0) {
        majorVersion = other->majorVersion;
        minorVersion = other->minorVersion;
    }
}

void JavaSourceBasePrinter::StartOfClass(const wxString& classFile, uint16_t major, uint16_t minor) {
    if (ownClassFiles != nullptr)
        ownClassFiles->Put(classFile, 1);
    if (majorVersion == 0) {
        majorVersion = major;
        minorVersion = minor;
    }
    SourceRecordingPrinter::StartOfClass(classFile, major, minor);
}

BufferPrinter* JavaSourceBasePrinter::CreateBuffer() {
    return new JavaSourceBufferPrinter(links, ownClassFiles, indentation);
}

JavaSourceBufferPrinter::JavaSourceBufferPrinter(PtrList<VkLinkInfo>* links,
                                                 StringToValueMap<unsigned char>* ownClassFiles,
                                                 const wxString& indentation)
    : JavaSourceBasePrinter(links, ownClassFiles, indentation) {}

void JavaSourceBufferPrinter::Start() {
    ClearRecording();
}

bool JavaSourceBufferPrinter::End() {
    return items.IsEmpty();
}

JavaSourcePrinter::JavaSourcePrinter(RenderTarget* page, PtrList<VkLinkInfo>* links)
    : JavaSourceBasePrinter(links, &ownClassFiles, wxString()), page(page) {}

void JavaSourcePrinter::Start() {}

bool JavaSourcePrinter::End() {
    if (page != nullptr) {
        LineAlignment::Align(items);
        uint16_t largestLine = SourceRenderer::Render(items, *page, links);

        // Types declared in the document itself are not links. One compacting pass keeps
        // the others in their order.
        if (links != nullptr) {
            uint32_t count = links->GetCount();
            uint32_t kept = 0;
            for (uint32_t i = 0; i < count; ++i) {
                VkLinkInfo* link = links->Get(i);
                if (ownClassFiles.Contains(link->target))
                    delete link;
                else
                    links->Set(kept++, link);
            }
            while (links->GetCount() > kept)
                links->RemoveAt(links->GetCount() - 1);
        }

        page->SetLineNumberMargin(SourceRenderer::WidestLineLabel(largestLine));
        page->Finish();
    }
    ResetDocument();
    return true;
}
