// The open type dialog: its layout and the list of matching types.
#include "gui/VkOpenTypeDialog.h"

#include "gui/VkPattern.h"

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
    listBox = new wxListBox(inner, kListBoxId, wxDefaultPosition, wxSize(400, 100), 0, nullptr, wxLB_SINGLE,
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

wxString VkOpenTypeDialog::EntryText(const wxString& classPath) {
    int slash = classPath.Find('/', true);
    if (slash == wxNOT_FOUND)
        return classPath;
    return classPath.Mid(static_cast<size_t>(slash) + 1) + "  -  " +
           classPath.Left(static_cast<size_t>(slash));
}

void VkOpenTypeDialog::RefreshList() {
    listBox->Clear();
    matchingNames.Clear();
    wxString text = pattern->GetValue();
    if (text.empty())
        return;
    wxString prepared = VkPattern::Prepare(text);
    wxArrayString entries;
    for (const wxString& name : classNames) {
        int slash = name.Find('/', true);
        wxString simple = slash == wxNOT_FOUND ? name : name.Mid(static_cast<size_t>(slash) + 1);
        if (!VkPattern::Matches(simple, prepared))
            continue;
        matchingNames.Add(name);
        entries.Add(EntryText(name));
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
