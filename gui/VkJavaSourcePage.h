// The page that shows one decompiled class.
#pragma once

#include "gui/VkTextWithLinksPage.h"
#include "printer/RenderTarget.h"

/// Decompiled, coloured, read-only Java source. The source printer renders into the page
/// through the render target; the page's styles give the printer's style ids their look.
class Loader;
class JavaSourcePrinter;

class VkJavaSourcePage : public VkTextWithLinksPage, public RenderTarget {
public:
    VkJavaSourcePage(wxWindow* notebook, LoaderManager* loaderManager, VkRootNotebook* rootNotebook,
                     const wxString& location, VkFrame* frame);

    /// A source printer that renders into the page and hands it its links; the caller
    /// deletes it once the class has been written.
    JavaSourcePrinter* CreatePrinter();
    /// Decompiles entry of loader into the page and returns the class file version the
    /// printer recorded. Raises the program's exceptions when the class cannot be shown.
    void Decompile(Loader* loader, const wxString& entry, unsigned& major, unsigned& minor);

    uint32_t GetLength() override;
    void AppendText(const char* utf8, uint32_t length) override;
    void SetStyle(uint32_t start, uint32_t length, int style) override;
    void LabelLine(uint16_t sourceLine, uint32_t position) override;
    void AddLineEntry(uint16_t sourceLine, uint32_t position) override;
    void SetLineNumberMargin(const wxString& widestLabel) override;
    void Finish() override;

    /// Bit of a style number that marks text found by the find panel.
    static const int kHighlightBit = 16;

    /// The margin's width for the widest label at the current zoom.
    int GetLineNumberMarginWidth();

private:
    void DefineStyles();
    /// Ctrl+click on a member's name goes to its declaration.
    void OnLeftDown(wxMouseEvent& event);
    void OnZoom(wxStyledTextEvent& event);

    wxString widestLabel; ///< The widest line label; the margin is sized to it at every zoom
    VkFrame* owner;       ///< Holds the configuration; may be null in tests (not owned)
};
