// Following member links: go to declaration, find usages, and opening a result at its match.
#pragma once

#include <wx/string.h>

struct SearchResult;
class VkFrame;
class VkJavaSourcePage;
class VkTextWithLinksPage;

/// The member a page position names, with the class that declares it.
struct VkMemberTarget {
    wxString declaringClass; ///< Internal name ("a/B$C")
    wxString name;           ///< Empty for a class
    wxString descriptor;
};

/// Actions on what the text of a class page names. They read classes through the frame's
/// loader manager and open pages through its root notebook.
class VkMemberNavigation {
public:
    /// The member or type at position of page: a member use resolved through the class
    /// hierarchy, a member or class declaration, or a type link. False when there is none.
    static bool MemberAt(VkFrame* frame, VkTextWithLinksPage* page, int position, VkMemberTarget& target);

    /// Opens the declaring class of the member at position and selects the declaration. A
    /// type link opens its class. Says so in a message box when the declaration is not in
    /// any opened file; false when position names nothing.
    static bool GoToDeclaration(VkFrame* frame, VkTextWithLinksPage* page, int position);

    /// Shows the usages of the member or type at position in the search dialog.
    static bool FindUsages(VkFrame* frame, VkTextWithLinksPage* page, int position);

    /// Opens entry of the loader at location and returns its class page, or null.
    static VkJavaSourcePage* OpenClassPage(VkFrame* frame, const wxString& location, const wxString& entry);

    /// Opens the page of a result and selects the match (the declaration for a name, the
    /// text on its line otherwise). False when the page cannot be opened.
    static bool OpenResult(VkFrame* frame, const SearchResult& result);

    /// Selects the name in the declaration of member (name empty: of the class itself) of
    /// the class with class-file path classPath; false when the page declares no such member.
    static bool SelectDeclaration(VkTextWithLinksPage* page, const wxString& classPath, const wxString& name,
                                  const wxString& descriptor);

    /// Selects characters [column, column + length) of editor line and scrolls it into view.
    static void SelectInLine(VkTextWithLinksPage* page, int line, unsigned column, unsigned length);
};
