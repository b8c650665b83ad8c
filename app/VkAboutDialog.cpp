// The about box.
#include "app/VkAboutDialog.h"

#include "app/VkUpdateThread.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "resources/vorlek64.xpm"

namespace {

const wxColour kLinkColour(0, 0, 204);
const wxColour kNoticeBorderColour(123, 215, 138);
const wxColour kNoticeColour(179, 255, 191);

/// A link in the normal GUI font enlarged by `enlarge` points, in the link colour.
wxGenericHyperlinkCtrl* MakeLink(wxWindow* parent, const wxString& label, const wxString& url, int enlarge) {
    // The link is created as a child of `parent`, which deletes it along with its other children,
    // so the pointers kept from here must not be deleted by hand.
    wxGenericHyperlinkCtrl* link = new wxGenericHyperlinkCtrl(parent, wxID_ANY, label, url);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(font.GetPointSize() + enlarge);
    link->SetFont(font);
    link->SetNormalColour(kLinkColour);
    // The visited colour equals the normal one, so a link looks the same after it has been
    // clicked.
    link->SetVisitedColour(kLinkColour);
    return link;
}

} // namespace

// The style is a caption without a close box, so the OK button added at the end is the visible way
// out of the dialog.
VkAboutDialog::VkAboutDialog(wxWindow* parent, wxConfigBase* config)
    : wxDialog(parent, wxID_ANY, "About Tessaly", wxDefaultPosition, wxDefaultSize, wxCAPTION, "dialog") {
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);

    wxPanel* header = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER);
    wxBoxSizer* headerSizer = new wxBoxSizer(wxHORIZONTAL);
    headerSizer->Add(new wxStaticBitmap(header, wxID_ANY, wxBitmap(vorlek64_xpm)), 0, wxALL, 5);
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    siteLink = MakeLink(header, "Tessaly", VkUpdateThread::GetPageAddress(config, ""), 2);
    column->Add(siteLink, 0, wxBOTTOM, 5);
    column->Add(new wxStaticText(header, wxID_ANY, wxString("  GUI\tversion ") + VkUpdateThread::kVersion));
    column->Add(
        new wxStaticText(header, wxID_ANY, wxString("  Core\tversion ") + VkUpdateThread::kCoreVersion));
    headerSizer->Add(column, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    header->SetSizer(headerSizer);
    sizer->Add(header, 0, wxEXPAND | wxALL, 15);

    wxString announced;
    // The tests run in order: a null `config` stops before Read, and a missing entry stops before
    // the comparison. In each of these cases the notice is not built and `downloadsLink` and
    // `newVersionPanel` stay null, which callers of the getters must expect.
    if (config != nullptr && config->Read("Update/CurrentVersion", &announced) &&
        VkUpdateThread::IsNewerVersion(announced)) {
        newVersionPanel = new wxPanel(this);
        newVersionPanel->SetBackgroundColour(kNoticeBorderColour);
        // Two nested panels draw the frame: the inner one lies 2 pixels inside the outer one,
        // whose darker green shows through as the border.
        wxPanel* inner = new wxPanel(newVersionPanel);
        inner->SetBackgroundColour(kNoticeColour);
        wxBoxSizer* innerSizer = new wxBoxSizer(wxVERTICAL);
        innerSizer->Add(new wxStaticText(inner, wxID_ANY, "A new version is available at :"), 0, wxALL, 5);
        const wxString downloads = VkUpdateThread::GetPageAddress(config, "/vorlek/downloads");
        wxString site = VkUpdateThread::GetSite(config);
        // Only the visible label loses its trailing slashes, so a site ending in "//" is shown
        // without either; the address opened by the link is `downloads`, built separately. An
        // empty site ends the loop at once.
        while (site.EndsWith("/")) {
            site.RemoveLast();
        }
        downloadsLink = MakeLink(inner, site, downloads, 1);
        innerSizer->Add(downloadsLink, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
        inner->SetSizer(innerSizer);
        wxBoxSizer* outerSizer = new wxBoxSizer(wxVERTICAL);
        outerSizer->Add(inner, 1, wxEXPAND | wxALL, 2);
        newVersionPanel->SetSizer(outerSizer);
        sizer->Add(newVersionPanel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 15);
    }

    sizer->Add(5, 5);
    sizer->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 15);
    // This has to follow the last Add, because the dialog is sized to what the sizer holds now;
    // centring comes after it since it depends on that final size.
    SetSizerAndFit(sizer);
    Centre(wxBOTH);
}
