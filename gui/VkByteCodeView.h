// The byte code listing shown beside a class page, linked to it by source line.
#pragma once

#include "search/ByteCodeListing.h"

#include <wx/stc/stc.h>

class LoaderManager;
class VkTextWithLinksPage;

/// A read-only listing of the byte code of the class a page shows. The caret on a source
/// line marks that line's instructions here; the caret on an instruction marks its source
/// line in the page; the marked lines are scrolled into view on both sides.
class VkByteCodeView : public wxStyledTextCtrl {
public:
    VkByteCodeView(wxWindow* parent, LoaderManager* loaderManager);

    /// Lists the class of page (null: nothing). The page is not owned; call again with null
    /// before it goes.
    void ShowPage(VkTextWithLinksPage* page);
    VkTextWithLinksPage* GetPage() const { return page; }
    const ByteCodeListing& GetListing() const { return listing; }

    /// The page's caret moved: marks the instructions of its source line.
    void SourceCaretMoved();
    /// Listing lines marked as the instructions of the page's current source line.
    const List<uint32_t>& GetMarkedLines() const { return markedLines; }
    /// The page line marked for the listing's caret, -1 for none.
    int GetMarkedPageLine() const { return markedPageLine; }

    /// Marker numbers: here and in the page.
    static const int kMarker = 2;

private:
    void OnUpdateUi(wxStyledTextEvent& event);
    /// Forgets the page when it is destroyed, so that it is never used after.
    void OnPageDestroyed(wxWindowDestroyEvent& event);
    void Watch(VkTextWithLinksPage* shown);
    void MarkPageLine(int line);

    LoaderManager* loaderManager;
    VkTextWithLinksPage* page = nullptr; ///< The page listed (not owned)
    ByteCodeListing listing;
    List<uint32_t> markedLines;
    int markedPageLine = -1;
    int lastListingLine = -1; ///< Caret line of the listing at the last update
};
