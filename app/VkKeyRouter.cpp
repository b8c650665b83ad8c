// Frame-wide keys and mouse buttons.
#include "app/VkKeyRouter.h"

#include "app/VkFrame.h"
#include "gui/VkFindPanel.h"
#include "gui/VkTextPage.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include <memory>

namespace {

// FilterEvent lets everything pass except key presses and the two extra mouse buttons coming from
// the frame's own window. The mouse buttons go straight to the frame's history, and keys go on to
// RouteKey. That tries the fixed shortcuts first and searches the menu bar for a matching
// accelerator only when the target is a text page. An event reported as processed goes no further,
// so the focused control never sees it.
const int kModifierMask = wxMOD_ALT | wxMOD_CONTROL | wxMOD_SHIFT;

// Searches depth first in menu order, so the first of two items with the same accelerator wins.
// Menus of the bar start at depth 0, and anything nested deeper than 8 is ignored.
wxMenuItem* FindInMenu(wxMenu* menu, int keyCode, int modifiers, int depth) {
    if (menu == nullptr || depth > 8)
        return nullptr;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSubMenu()) {
            if (wxMenuItem* found = FindInMenu(item->GetSubMenu(), keyCode, modifiers, depth + 1))
                return found;
            continue;
        }
        // GetAccel returns a new object that the caller must delete.
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        if (!accel || accel->GetFlags() != modifiers)
            continue;
        int code = accel->GetKeyCode();
        // ASCII codes match whatever their case, so 't' finds 'T'; codes from 128 up, such as
        // function keys, must be equal.
        if (code == keyCode || (code < 128 && keyCode < 128 && wxToupper(code) == wxToupper(keyCode)))
            return item;
    }
    return nullptr;
}

} // namespace

VkKeyRouter::VkKeyRouter(VkFrame* frame) : frame(frame) {
    wxEvtHandler::AddFilter(this);
}

VkKeyRouter::~VkKeyRouter() {
    // The filter list holds a bare pointer, which would dangle if it stayed registered.
    wxEvtHandler::RemoveFilter(this);
}

wxMenuItem* VkKeyRouter::FindAcceleratorItem(wxWindow* window, int keyCode, int modifiers) {
    wxFrame* topLevel = dynamic_cast<wxFrame*>(window);
    if (topLevel == nullptr || topLevel->GetMenuBar() == nullptr)
        return nullptr;
    wxMenuBar* bar = topLevel->GetMenuBar();
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        if (wxMenuItem* item = FindInMenu(bar->GetMenu(i), keyCode, modifiers & kModifierMask, 0))
            return item;
    return nullptr;
}

int VkKeyRouter::FilterEvent(wxEvent& event) {
    wxEventType type = event.GetEventType();
    if (type != wxEVT_CHAR_HOOK && type != wxEVT_AUX1_DOWN && type != wxEVT_AUX2_DOWN)
        return Event_Skip;
    wxWindow* target = dynamic_cast<wxWindow*>(event.GetEventObject());
    // A dialog is its own top-level parent even when the frame owns it, so its events fail this
    // test.
    if (target == nullptr || wxGetTopLevelParent(target) != frame)
        return Event_Skip;
    if (type == wxEVT_AUX1_DOWN) {
        frame->GoBack();
        return Event_Processed;
    }
    if (type == wxEVT_AUX2_DOWN) {
        frame->GoForward();
        return Event_Processed;
    }
    // The cast holds because only wxEVT_CHAR_HOOK gets this far.
    return RouteKey(static_cast<wxKeyEvent&>(event), target) ? Event_Processed : Event_Skip;
}

bool VkKeyRouter::RouteKey(wxKeyEvent& key, wxWindow* target) {
    int code = key.GetKeyCode();
    int modifiers = key.GetModifiers() & kModifierMask;
    if (modifiers == wxMOD_ALT && (code == WXK_LEFT || code == WXK_RIGHT)) {
        if (code == WXK_LEFT)
            frame->GoBack();
        else
            frame->GoForward();
        return true;
    }
    // Shift is masked out of the test and then picks the direction: Ctrl+Tab goes forward,
    // Ctrl+Shift+Tab back.
    if ((modifiers & ~wxMOD_SHIFT) == wxMOD_CONTROL && (code == WXK_TAB || code == WXK_NUMPAD_TAB)) {
        frame->SwitchTab(target, (modifiers & wxMOD_SHIFT) == 0);
        return true;
    }
    if (modifiers == wxMOD_CONTROL && (code == WXK_PAGEDOWN || code == WXK_PAGEUP)) {
        frame->SwitchTab(target, code == WXK_PAGEDOWN);
        return true;
    }
    if ((modifiers & ~wxMOD_SHIFT) == wxMOD_CONTROL) {
        // Ctrl++ is Ctrl+Shift+= on most layouts; the keypad keys count as well.
        if (code == '+' || code == '=' || code == WXK_NUMPAD_ADD) {
            frame->Zoom(+1);
            return true;
        }
        if ((code == '-' || code == WXK_NUMPAD_SUBTRACT) && modifiers == wxMOD_CONTROL) {
            frame->Zoom(-1);
            return true;
        }
        if ((code == '0' || code == WXK_NUMPAD0) && modifiers == wxMOD_CONTROL) {
            frame->Zoom(0);
            return true;
        }
    }
    if (code == WXK_ESCAPE && modifiers == 0 && frame->GetFindPanel()->IsShown()) {
        frame->GetFindPanel()->Close();
        return true;
    }
    // In a read-only page the frame's accelerators come before the editor's key bindings.
    if (dynamic_cast<VkTextPage*>(target) == nullptr)
        return false;
    wxMenuItem* item = FindAcceleratorItem(frame, code, modifiers);
    if (item == nullptr)
        return false;
    // A disabled item sends nothing, yet the key still counts as handled, which keeps the editor's
    // own binding from running. A checkable item sends the opposite of its present state, others
    // -1.
    if (item->IsEnabled())
        item->GetMenu()->SendEvent(item->GetId(), item->IsCheckable() ? !item->IsChecked() : -1);
    return true;
}
