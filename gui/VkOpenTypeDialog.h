// The dialog that opens any known type by a wildcard and camel-case pattern.
#pragma once

#include <wx/arrstr.h>
#include <wx/dialog.h>

class wxListBox;
class VkPattern;

/// Lists the classes whose simple names match the typed pattern, best matches first; OK or a
/// double click takes the selected one. Member classes are listed as Outer.Inner.
class VkOpenTypeDialog : public wxDialog {
public:
    static const int kId = 6011;
    static const int kListBoxId = 6013;

    /// classNames: class-file paths with '/' separators ending in ".class", member classes
    /// with their '$' (not owned; must outlive the dialog).
    VkOpenTypeDialog(wxWindow* parent, const wxArrayString& classNames);

    /// The class path of the selected entry, empty when nothing is selected.
    wxString GetSelectedClassName() const;

    VkPattern* GetPattern() const { return pattern; }
    wxListBox* GetListBox() const { return listBox; }

    /// The list entry of a class path: "Outer.Inner  -  a.b", or the name alone without package.
    static wxString EntryText(const wxString& classPath);

    /// How well a matching class path answers the pattern, best first: 0 its name is the
    /// pattern, 1 it begins with it, 2 a match without wildcards (camel case), 3 the rest;
    /// -1 when it does not match. The name is the class's own (Inner) or its dotted name
    /// (Outer.Inner), whichever ranks better.
    static int Rank(const wxString& classPath, const wxString& pattern, const wxString& prepared);

    /// Rebuilds the list from the pattern's text.
    void RefreshList();

private:
    void OnPatternChanged(wxCommandEvent& event);
    void OnDoubleClick(wxCommandEvent& event);
    void OnShow(wxShowEvent& event);

    const wxArrayString& classNames; ///< Every known class path (not owned)
    wxArrayString matchingNames;     ///< Class paths of the list's entries, in list order
    VkPattern* pattern;
    wxListBox* listBox;
};
