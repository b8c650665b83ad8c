// The open type dialog: its layout and the list of matching types.
#include "gui/VkOpenTypeDialog.h"

#include "gui/VkPattern.h"
#include "util/Array.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

VkOpenTypeDialog::VkOpenTypeDialog(wxWindow* parent, const wxArrayString& classNames)
    : wxDialog(parent, kId, "Open Type", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxRESIZE_BORDER,
               "dialog"),
      classNames(classNames) {
    wxPanel* inner = new wxPanel(this);
    wxBoxSizer* innerSizer = new wxBoxSizer(wxVERTICAL);
    innerSizer->Add(new wxStaticText(
        inner, wxID_ANY, "Select a type to open (? = any character, * = any string, TZ = TimeZone):"));
    // The list box is created first so that the pattern box can know it; the tab order
    // follows the layout all the same.
    // Tall enough to show a screenful of candidates of a large archive.
    listBox = new wxListBox(inner, kListBoxId, wxDefaultPosition, wxSize(520, 320), 0, nullptr, wxLB_SINGLE,
                            wxDefaultValidator, "listBox");
    pattern = new VkPattern(inner, listBox);
    listBox->MoveAfterInTabOrder(pattern);
    innerSizer->Add(pattern, 0, wxEXPAND);
    innerSizer->Add(new wxStaticText(inner, wxID_ANY, "Matching types:"));
    innerSizer->Add(listBox, 1, wxEXPAND);
    inner->SetSizer(innerSizer);

    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(inner, 1, wxEXPAND | wxALL, 15);
    sizer->Add(10, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND);
    SetSizerAndFit(sizer);
    Centre(wxBOTH);

    Bind(wxEVT_TEXT, &VkOpenTypeDialog::OnPatternChanged, this, VkPattern::kId);
    Bind(wxEVT_LISTBOX_DCLICK, &VkOpenTypeDialog::OnDoubleClick, this, kListBoxId);
    Bind(wxEVT_SHOW, &VkOpenTypeDialog::OnShow, this);
}

wxString VkOpenTypeDialog::GetSelectedClassName() const {
    int selection = listBox->GetSelection();
    if (selection == wxNOT_FOUND || selection >= static_cast<int>(matchingNames.size()))
        return wxString();
    return matchingNames[static_cast<size_t>(selection)];
}

namespace {

/// The dotted name of a class path's class within its package: a/B$C.class gives B.C.
wxString DottedSimpleName(const wxString& classPath) {
    int slash = classPath.Find('/', true);
    wxString name = slash == wxNOT_FOUND ? classPath : classPath.Mid(static_cast<size_t>(slash) + 1);
    if (name.EndsWith(".class"))
        name.RemoveLast(6);
    name.Replace("$", ".");
    return name;
}

int RankName(const wxString& name, const wxString& pattern, const wxString& prepared) {
    if (!VkPattern::Matches(name + ".class", prepared))
        return -1;
    bool wildcards = pattern.find_first_of("*?") != wxString::npos;
    if (wildcards)
        return 3;
    if (name.IsSameAs(pattern, false))
        return 0;
    if (name.Lower().StartsWith(pattern.Lower()))
        return 1;
    return 2;
}

} // namespace

wxString VkOpenTypeDialog::EntryText(const wxString& classPath) {
    int slash = classPath.Find('/', true);
    wxString name = DottedSimpleName(classPath);
    if (slash == wxNOT_FOUND)
        return name;
    wxString package = classPath.Left(static_cast<size_t>(slash));
    package.Replace("/", ".");
    return name + "  -  " + package;
}

int VkOpenTypeDialog::Rank(const wxString& classPath, const wxString& pattern, const wxString& prepared) {
    wxString dotted = DottedSimpleName(classPath);
    int rank = RankName(dotted, pattern, prepared);
    int dot = dotted.Find('.', true);
    if (dot != wxNOT_FOUND) {
        int inner = RankName(dotted.Mid(static_cast<size_t>(dot) + 1), pattern, prepared);
        if (inner >= 0 && (rank < 0 || inner < rank))
            rank = inner;
    }
    return rank;
}

void VkOpenTypeDialog::RefreshList() {
    listBox->Clear();
    matchingNames.Clear();
    wxString text = pattern->GetValue();
    if (text.empty())
        return;
    wxString prepared = VkPattern::Prepare(text);
    // One pass per rank keeps the names of a rank in the order of the list of all names.
    Array<int> ranks(static_cast<uint32_t>(classNames.size()));
    // Within a rank a top-level class comes before the member classes.
    for (size_t i = 0; i < classNames.size(); ++i) {
        int rank = Rank(classNames[i], text, prepared);
        bool member = DottedSimpleName(classNames[i]).find('.') != wxString::npos;
        ranks.Set(static_cast<uint32_t>(i), rank < 0 ? -1 : rank * 2 + (member ? 1 : 0));
    }
    wxArrayString entries;
    for (int rank = 0; rank <= 7; ++rank) {
        for (size_t i = 0; i < classNames.size(); ++i) {
            if (ranks.Get(static_cast<uint32_t>(i)) != rank)
                continue;
            matchingNames.Add(classNames[i]);
            entries.Add(EntryText(classNames[i]));
        }
    }
    // One call for the whole list: appending entry by entry redraws a long list each time.
    if (!entries.empty()) {
        listBox->Append(entries);
        listBox->SetSelection(0);
    }
}

void VkOpenTypeDialog::OnPatternChanged(wxCommandEvent&) {
    RefreshList();
}

void VkOpenTypeDialog::OnDoubleClick(wxCommandEvent&) {
    EndModal(wxID_OK);
}

void VkOpenTypeDialog::OnShow(wxShowEvent& event) {
    event.Skip();
    if (event.IsShown())
        pattern->SetFocus();
}
