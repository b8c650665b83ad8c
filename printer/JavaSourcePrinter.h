// The source printer: records a decompiled class and renders it into a source page.
#pragma once

#include "printer/JavaSourceBasePrinter.h"
#include "printer/Printer.h"
#include "printer/RenderTarget.h"
#include "printer/VkLinkInfo.h"
#include "util/List.h"
#include "util/StringToValueMap.h"

/// Lives for one decompilation: Start, the class writer's calls, then End, which aligns
/// the text to its line numbers and renders it with styles, line labels and the margin
/// into the page, and moves the links into the page's list.
class JavaSourcePrinter : public Printer, public JavaSourceBasePrinter {
public:
    /// page and links belong to the page and must outlive the printer.
    JavaSourcePrinter(RenderTarget* page, PtrList<VkLinkInfo>* links);

    void Start() override;
    /// Renders the document and resets the printer; always true.
    bool End() override;

private:
    RenderTarget* page;                            ///< Where End renders (not owned)
    StringToValueMap<unsigned char> ownClassFiles; ///< Used as a set of class-file paths
};
