// The page of an archive's manifest, whose class names are links.
#pragma once

#include "gui/VkTextWithLinksPage.h"

/// "META-INF/MANIFEST.MF": grey text; the class of a "Main-Class: " line and the class entry
/// of a "Name: " section become links once a loader can supply them.
class VkManifestPage : public VkTextWithLinksPage {
public:
    enum Style { kTextStyle = 0, kCandidateStyle = 1, kLinkStyle = 2 };

    VkManifestPage(wxWindow* notebook, const wxString& location, VkFrame* frame, LoaderManager* loaderManager,
                   VkRootNotebook* rootNotebook);

    void SetPageText(const wxString& text) override;
    /// Opens the link's class and marks the clicked line.
    void LinkClicked(int position) override;

    static const int kClickedLineMarker = 1;
};
