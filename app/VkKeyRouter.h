// Keys and mouse buttons that act on the whole main window, whichever child has the focus.
#pragma once

#include <wx/event.h>
#include <wx/eventfilter.h>

class wxKeyEvent;
class wxMenuItem;
class wxWindow;
class VkFrame;

/// Sees every event before the toolkit dispatches it and takes those meant for the frame:
/// the menu accelerators while a read-only page has the focus (the editor would otherwise run
/// its own bindings for Ctrl+Shift+T, Ctrl+V and the like), Alt+Left/Right and the mouse's
/// Back and Forward buttons, Ctrl+Tab and Ctrl+Page Down/Up between tabs, the zoom keys, and
/// Escape while the find panel is shown. Events of other top-level windows (dialogs) pass.
class VkKeyRouter : public wxEventFilter {
public:
    /// Registers itself with the application; frame must outlive the router.
    explicit VkKeyRouter(VkFrame* frame);
    ~VkKeyRouter() override;

    int FilterEvent(wxEvent& event) override;

    /// The enabled or disabled menu item of the frame whose accelerator is this key, or null.
    static wxMenuItem* FindAcceleratorItem(wxWindow* frame, int keyCode, int modifiers);

private:
    bool RouteKey(wxKeyEvent& key, wxWindow* target);

    VkFrame* frame; ///< The window whose events are routed (not owned)
};
