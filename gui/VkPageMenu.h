// The right-click menus of pages and of the archive tree.
#pragma once

#include <wx/string.h>

class VkTextPage;
class wxMenu;
class wxTreeCtrl;

/// A page's menu offers the viewer's own commands (copy, select all, go to declaration,
/// find usages, open type, the byte code view) instead of the editor's greyed editing
/// commands; the archive tree's menu finds the usages of a class. The commands are the
/// frame's: the menu events reach it like those of its menu bar.
class VkPageMenu {
public:
    /// Replaces the editor's own menu of page.
    static void AttachToPage(VkTextPage* page);
    /// Gives tree a menu on class items.
    static void AttachToTree(wxTreeCtrl* tree);

    /// The menu of a page; classPage adds the commands on members and the byte code view,
    /// checked when byteCodeShown.
    static wxMenu* CreatePageMenu(bool classPage, bool byteCodeShown);
    /// The internal name of the class of the tree's selected item, empty when it is none.
    static wxString SelectedClass(wxTreeCtrl* tree);
};
