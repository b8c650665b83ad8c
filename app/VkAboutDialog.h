// The about box: the program's name and versions, and the way to a newer release.
#pragma once

#include <wx/confbase.h>
#include <wx/dialog.h>

class wxGenericHyperlinkCtrl;
class wxPanel;

/// Shows the name with a link to the web site, the GUI and core versions and, when the
/// configuration knows of a newer release, a green panel with a link to the downloads page.
class VkAboutDialog : public wxDialog {
public:
    /// `config` (not owned, may be null) supplies the announced version and the site address.
    VkAboutDialog(wxWindow* parent, wxConfigBase* config);

    wxGenericHyperlinkCtrl* GetSiteLink() const { return siteLink; }
    /// The downloads link, or null when no newer release is known.
    wxGenericHyperlinkCtrl* GetDownloadsLink() const { return downloadsLink; }
    /// The outer panel of the new-version notice, or null.
    wxPanel* GetNewVersionPanel() const { return newVersionPanel; }

private:
    wxGenericHyperlinkCtrl* siteLink = nullptr;      ///< "Tessaly", opens the web site
    wxGenericHyperlinkCtrl* downloadsLink = nullptr; ///< Opens the downloads page
    wxPanel* newVersionPanel = nullptr;              ///< Present only with a newer release
};
