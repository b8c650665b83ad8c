// The outline of the class a page shows: its member classes, fields, constructors and methods.
#pragma once

#include <wx/imaglist.h>
#include <wx/treectrl.h>

class LoaderManager;
class VkTextWithLinksPage;

/// A tree of the declarations the page's printer recorded, nested by class, with an icon
/// by kind (class, field, constructor, method) and access (public, protected, package,
/// private). Selecting an item selects the declaration in the page; the item of the member
/// around the page's caret is selected as the caret moves.
class VkOutlinePanel : public wxTreeCtrl {
public:
    enum Kind { kClassKind = 0, kFieldKind = 1, kConstructorKind = 2, kMethodKind = 3 };
    enum Access { kPublic = 0, kProtected = 1, kPackage = 2, kPrivate = 3 };

    VkOutlinePanel(wxWindow* parent, LoaderManager* loaderManager);

    /// Lists the declarations of page (null: nothing); the page is not owned, call again
    /// with null before it goes.
    void ShowPage(VkTextWithLinksPage* page);
    VkTextWithLinksPage* GetPage() const { return page; }

    /// Selects the item of the declaration at or before the page's caret.
    void FollowCaret();

    /// The image index of a kind and an access.
    static int ImageOf(Kind kind, Access access) { return int(kind) * 4 + int(access); }
    static Access AccessOf(uint16_t accessFlags);
    /// The item whose declaration starts at position in the page, or an invalid item.
    wxTreeItemId FindItem(int position) const;

private:
    void OnSelectionChanged(wxTreeEvent& event);
    /// Forgets the page when it is destroyed, so that it is never used after.
    void OnPageDestroyed(wxWindowDestroyEvent& event);
    void Watch(VkTextWithLinksPage* shown);
    wxTreeItemId FindItemIn(const wxTreeItemId& parent, int position) const;

    LoaderManager* loaderManager;
    VkTextWithLinksPage* page = nullptr; ///< Not owned
    wxImageList images;
    bool following = false; ///< The selection is being moved to follow the caret
};
