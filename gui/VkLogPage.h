// The page of a text holding Java stack traces, whose frames are links into the classes.
#pragma once

#include "gui/VkTextWithLinksPage.h"

class Loader;

/// A ".log" file or a pasted log: grey text; the class and method of every stack frame line
/// become a link to the class that opens it at the frame's line.
class VkLogPage : public VkTextWithLinksPage {
public:
    enum Style { kTextStyle = 0, kCandidateStyle = 1, kLinkStyle = 2 };

    VkLogPage(wxWindow* notebook, const wxString& location, VkFrame* frame, LoaderManager* loaderManager,
              VkRootNotebook* rootNotebook);

    void SetPageText(const wxString& text) override;
    /// Opens the frame's class at its line and marks the clicked line of the log.
    void LinkClicked(int position) override;

    /// Appends a link for every stack frame line of the UTF-8 text; one pass, so the work
    /// grows with the length of the text alone.
    static void ScanFrames(const char* bytes, size_t length, PtrList<VkLinkInfo>& links);

    /// Loads entry of loader into the page, read-only with the caret at the start. Logs share
    /// the resource pages' size bound; false after the error box for a larger or unreadable
    /// entry, or without a message when the loader has no such entry.
    bool Load(Loader& loader, const wxString& entry);

    static const int kClickedLineMarker = 1;
};
