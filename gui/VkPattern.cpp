// Pattern preparation and matching for the open type dialog.
#include "gui/VkPattern.h"

#include "util/Array.h"
#include "util/Stack.h"

#include <wx/listbox.h>

#include <algorithm>
#include <cstdint>

namespace {

bool IsUpper(wxUniChar c) {
    return wxIsupper(c) != 0;
}

bool IsLower(wxUniChar c) {
    return wxIslower(c) != 0;
}

const size_t kMaxPatternLength = 1024;
const uint64_t kMaxTriedTable = 64u * 1024 * 1024;

/// A position in the name with the position in the pattern still to match there.
struct MatchState {
    uint32_t name;
    uint32_t pattern;
};

} // namespace

VkPattern::VkPattern(wxWindow* parent, wxListBox* listBox)
    : wxTextCtrl(parent, kId, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "text"),
      listBox(listBox) {
    Bind(wxEVT_KEY_DOWN, &VkPattern::OnKeyDown, this);
}

wxString VkPattern::Prepare(const wxString& pattern) {
    wxString prepared;
    for (wxString::const_iterator it = pattern.begin(); it != pattern.end(); ++it) {
        wxUniChar c = *it;
        // A capital may start the next word of the name, wherever it stands in the pattern:
        // "ImSoMa" finds ImmutableSortedMap as "ISM" does.
        if (it != pattern.begin() && IsUpper(c))
            prepared += kCamelMarker;
        prepared += c;
    }
    return prepared;
}

bool VkPattern::Matches(const wxString& nameText, const wxString& preparedText) {
    const std::wstring name = nameText.ToStdWstring();
    const std::wstring pattern = preparedText.ToStdWstring();
    const uint32_t nameLength = static_cast<uint32_t>(std::min<size_t>(name.size(), 1u << 24));
    // The table of tries made is (name length + 1) x (pattern length + 1) bytes; a pattern is
    // cut to what keeps it below kMaxTriedTable, which only makes it match more names.
    uint32_t patternLength = static_cast<uint32_t>(std::min<size_t>(pattern.size(), kMaxPatternLength));
    if (static_cast<uint64_t>(nameLength + 1) * (patternLength + 1) > kMaxTriedTable)
        patternLength = static_cast<uint32_t>(kMaxTriedTable / (nameLength + 1u)) - 1;
    // Each * forks one try per remaining name position. The tries are kept on a stack of
    // their own instead of the call stack, and a try already made is never made again, so
    // no pattern costs more than (name length) x (pattern length) tries.
    Stack<MatchState> tries;
    Array<uint8_t> tried(1);
    bool triedAllocated = false;
    tries.Push(MatchState{0, 0});
    while (!tries.IsEmpty()) {
        MatchState state = tries.Pop();
        uint32_t n = state.name;
        uint32_t p = state.pattern;
        for (;;) {
            if (n >= nameLength || p >= patternLength)
                return true;
            wxChar c = pattern[p];
            if (c == kCamelMarker) {
                while (p < patternLength && pattern[p] == kCamelMarker)
                    ++p;
                uint32_t runStart = n;
                while (n < nameLength && IsLower(name[n]))
                    ++n;
                // The capital after the marker has to start a word; a lower-case run that
                // ends the name (the "class" of a star's try) starts none.
                if (n >= nameLength && n > runStart && p < patternLength)
                    break;
                continue;
            }
            if (c == '*') {
                while (p < patternLength && pattern[p] == '*')
                    ++p;
                if (p >= patternLength)
                    return true;
                if (!triedAllocated) {
                    tried.SetSize((nameLength + 1) * (patternLength + 1));
                    for (uint32_t i = 0; i < tried.GetSize(); ++i)
                        tried.Set(i, 0);
                    triedAllocated = true;
                }
                // Pushed in reverse so that the nearest position is tried first.
                for (uint32_t i = nameLength; i > n; --i) {
                    uint32_t index = (i - 1) * (patternLength + 1) + p;
                    if (tried.Get(index) == 0) {
                        tried.Set(index, 1);
                        tries.Push(MatchState{i - 1, p});
                    }
                }
                break;
            }
            if (c != '?') {
                wxChar have = name[n];
                bool same = IsUpper(c) ? have == c : wxTolower(have) == wxTolower(c);
                if (!same)
                    break;
            }
            ++n;
            ++p;
        }
    }
    return false;
}

void VkPattern::OnKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_DOWN && listBox != nullptr) {
        listBox->SetFocus();
        int next = listBox->GetSelection() + 1;
        if (next < static_cast<int>(listBox->GetCount()))
            listBox->SetSelection(next);
    }
    event.Skip();
}
