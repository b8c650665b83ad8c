// The viewer's right-click menus.
#include "gui/VkPageMenu.h"

#include "app/VkFrame.h"
#include "gui/VkCodePanels.h"
#include "gui/VkJavaSourcePage.h"
#include "gui/VkTextPage.h"
#include "gui/VkTree.h"

#include <wx/menu.h>

#include <memory>

namespace {

void OnPageMenu(wxContextMenuEvent& event) {
    VkTextPage* page = dynamic_cast<VkTextPage*>(event.GetEventObject());
    if (page == nullptr)
        return;
    wxPoint point = event.GetPosition();
    // A menu opened from the keyboard has no mouse position, so it appears at the caret and leaves
    // the selection as it is.
    if (point == wxDefaultPosition) {
        point = page->PointFromPosition(page->GetCurrentPos());
    } else {
        point = page->ScreenToClient(point);
        // A click outside the selection moves the caret there, so the commands act on what was clicked.
        int position = page->PositionFromPoint(point);
        // Both ends count as inside: with 10 to 20 selected, a click at 20 keeps the selection and
        // one at 25 drops it.
        if (position < page->GetSelectionStart() || position > page->GetSelectionEnd())
            page->GotoPos(position);
    }
    // Under a top-level window of another type the cast gives null, and the byte code item is
    // shown unchecked.
    VkFrame* frame = dynamic_cast<VkFrame*>(wxGetTopLevelParent(page));
    bool classPage = dynamic_cast<VkJavaSourcePage*>(page) != nullptr;
    bool byteCode = frame != nullptr && frame->GetCodePanels()->IsByteCodeShown();
    // The menu is built anew for each opening, so its check mark follows the current view.
    // PopupMenu returns only after the menu closes, so it can be freed here.
    std::unique_ptr<wxMenu> menu(VkPageMenu::CreatePageMenu(classPage, byteCode));
    page->PopupMenu(menu.get(), point);
}

void OnTreeMenu(wxTreeEvent& event) {
    wxTreeCtrl* tree = dynamic_cast<wxTreeCtrl*>(event.GetEventObject());
    if (tree == nullptr || !event.GetItem().IsOk())
        return;
    tree->SetFocus();
    // SelectedClass reads the tree's selection, so the clicked item has to be selected before the
    // call.
    tree->SelectItem(event.GetItem());
    if (VkPageMenu::SelectedClass(tree).empty())
        return;
    wxMenu menu;
    menu.Append(VkFrame::kFindUsagesId, "Find &Usages\tAlt+F7");
    tree->PopupMenu(&menu, event.GetPoint());
}

} // namespace

// The caller owns the returned menu and must delete it unless it hands it on.
wxMenu* VkPageMenu::CreatePageMenu(bool classPage, bool byteCodeShown) {
    wxMenu* menu = new wxMenu;
    menu->Append(wxID_COPY, "&Copy\tCtrl+C");
    menu->Append(wxID_SELECTALL, "Select &All\tCtrl+A");
    menu->AppendSeparator();
    if (classPage) {
        menu->Append(VkFrame::kGoToDeclarationId, "&Go to Declaration\tF12");
        menu->Append(VkFrame::kFindUsagesId, "Find &Usages\tAlt+F7");
    }
    menu->Append(VkFrame::kOpenTypeId, "Open &Type...\tCtrl+Shift+T");
    if (classPage) {
        menu->AppendSeparator();
        menu->AppendCheckItem(VkFrame::kByteCodeViewId, "&Byte Code")->Check(byteCodeShown);
    }
    return menu;
}

void VkPageMenu::AttachToPage(VkTextPage* page) {
    // The editor's built-in menu has to be off, or it would answer the right click itself.
    page->UsePopUp(wxSTC_POPUP_NEVER);
    page->Bind(wxEVT_CONTEXT_MENU, &OnPageMenu);
}

void VkPageMenu::AttachToTree(wxTreeCtrl* tree) {
    tree->Bind(wxEVT_TREE_ITEM_MENU, &OnTreeMenu);
}

wxString VkPageMenu::SelectedClass(wxTreeCtrl* tree) {
    wxTreeItemId item = tree->GetSelection();
    if (!item.IsOk())
        return wxString();
    const VkTreeItemData* data = dynamic_cast<const VkTreeItemData*>(tree->GetItemData(item));
    // A directory is refused even if its name ends in .class.
    if (data == nullptr || data->isDirectory || !data->path.EndsWith(".class"))
        return wxString();
    // Cuts the six characters of the extension: a/B$C.class gives a/B$C.
    return data->path.Left(data->path.length() - 6);
}
