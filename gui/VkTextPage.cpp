// The base text page.
#include "gui/VkTextPage.h"

#include "gui/VkDnDFile.h"
#include "gui/VkPageMenu.h"

VkTextPage::VkTextPage(wxWindow* notebook, const wxString& location, VkFrame* frame)
    : wxStyledTextCtrl(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, location) {
    if (frame != nullptr)
        SetDropTarget(new VkDnDFile(frame));
    VkPageMenu::AttachToPage(this);
}

void VkTextPage::SetPageText(const wxString& text) {
    SetText(text);
}

void VkTextPage::SetSearchAnchor(int position) {
    SetSelection(position, position);
    SearchAnchor();
}
