// The source printer: alignment and rendering into a page at the end of a document.
#include "printer/JavaSourcePrinter.h"

#include "printer/LineAlignment.h"
#include "printer/SourceRenderer.h"

JavaSourcePrinter::JavaSourcePrinter(RenderTarget* page, PtrList<VkLinkInfo>* links)
    : JavaSourceBasePrinter(links, &ownClassFiles, wxString()), page(page) {}

void JavaSourcePrinter::Start() {}

bool JavaSourcePrinter::End() {
    if (page != nullptr) {
        LineAlignment::Align(items);
        uint16_t largestLine = SourceRenderer::Render(items, *page, links, linePlacement);

        // Types declared in the document itself are not links (member links are kept). One compacting pass keeps
        // the others in their order.
        if (links != nullptr) {
            uint32_t count = links->GetCount();
            uint32_t kept = 0;
            for (uint32_t i = 0; i < count; ++i) {
                VkLinkInfo* link = links->Get(i);
                if (link->kind == VkLinkInfo::kType && ownClassFiles.Contains(link->target))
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
