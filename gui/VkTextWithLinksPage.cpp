// Hyperlinks, line labels and jumps to source lines.
#include "gui/VkTextWithLinksPage.h"

#include "gui/VkRootNotebook.h"
#include "loader/LoaderManager.h"

#include <algorithm>

namespace {
// Turns recorded links into clickable text and maps source lines to editor lines. Type links wait
// as pending until RefreshLinks finds a loader for their target, then move to a map keyed by start
// position, where a click looks them up. Member links are split off into a list of their own. A
// followed link may carry a source line, which is resolved through the line labels and line
// entries of the page that opened.
const int kStyleMask = 31;
const int kHighlightBit = 16;
const int kJumpMarker = 1;
} // namespace

VkTextWithLinksPage::VkTextWithLinksPage(wxWindow* notebook, const wxString& location, VkFrame* frame,
                                         LoaderManager* loaderManager, VkRootNotebook* rootNotebook)
    : VkTextPage(notebook, location, frame), loaderManager(loaderManager), rootNotebook(rootNotebook),
      pendingLinks(10), memberLinks(16), activeLinks(128), lineLabels(100), lineEntries(16) {
    Bind(wxEVT_STC_HOTSPOT_CLICK, &VkTextWithLinksPage::OnHotSpotClick, this);
}

const PtrList<VkLinkInfo>& VkTextWithLinksPage::GetMemberLinks() {
    // Member links never become hot spots: they are followed by go to declaration.
    uint32_t kept = 0;
    // Type links are packed to the front in order. Since kept never passes i, no unread entry is
    // overwritten: type, member, type leaves the two types in slots 0 and 1.
    for (uint32_t i = 0; i < pendingLinks.GetCount(); ++i) {
        VkLinkInfo* link = pendingLinks.Get(i);
        if (link->kind == VkLinkInfo::kType)
            pendingLinks.Set(kept++, link);
        else
            memberLinks.Add(link);
    }
    // The slots left at the end repeat links that are already held further up or in memberLinks.
    while (pendingLinks.GetCount() > kept)
        pendingLinks.RemoveAt(pendingLinks.GetCount() - 1);
    return memberLinks;
}

const VkLinkInfo* VkTextWithLinksPage::GetMemberLinkAt(int position) {
    const PtrList<VkLinkInfo>& links = GetMemberLinks();
    // With start 10 and length 3, positions 10 to 13 match; where two names touch, the earlier one
    // in the list wins.
    for (const VkLinkInfo* link : links)
        if (position >= int(link->start) && position <= int(link->start + link->length))
            return link;
    return nullptr;
}

void VkTextWithLinksPage::RefreshLinks() {
    GetMemberLinks();
    uint32_t count = loaderManager->GetLoaderCount();
    if (checkedLoaderCount == count)
        return;
    // Going backwards keeps the indexes still to be visited valid when an entry is removed.
    for (uint32_t i = pendingLinks.GetCount(); i > 0; --i) {
        VkLinkInfo* link = pendingLinks.Get(i - 1);
        if (!loaderManager->AnyCanLoad(link->target))
            continue;
        // A link's clickable style is the one after its plain style, and the highlight bit
        // survives the step: 2 becomes 3, and 18 becomes 19.
        int style = (GetStyleAt(link->start) + 1) & kStyleMask;
        StartStyling(link->start);
        SetStyling(link->length, style);
        pendingLinks.RemoveAt(i - 1);
        activeLinks.Put(link->start, link);
    }
    checkedLoaderCount = count;
}

VkLinkInfo* VkTextWithLinksPage::GetActiveLinkAround(int position) const {
    // Ignoring the highlight bit keeps a link whole when only part of it is found text: styles 3,
    // 19, 3 count as one run. The walk ends at the run's start, which is the key of the map.
    int style = GetStyleAt(position) & ~kHighlightBit;
    while (position > 0 && (GetStyleAt(position - 1) & ~kHighlightBit) == style)
        --position;
    return activeLinks.Get(static_cast<uint32_t>(position));
}

void VkTextWithLinksPage::LinkClicked(int position) {
    VkLinkInfo* link = GetActiveLinkAround(position);
    if (link == nullptr)
        return;
    wxString target = link->target;
    // A nested class is shown on the page of its outermost class, so a target such as a/B$C.class
    // becomes a/B.class.
    if (target.Find('$') != wxNOT_FOUND)
        target = target.BeforeFirst('$') + ".class";
    uint16_t line = link->lineNumber;
    // Opening may select another page or even close this one's notebook tab: copy first.
    wxString opened = rootNotebook->OpenClass(target);
    if (line == 0 || opened.empty())
        return;
    VkTextWithLinksPage* page = rootNotebook->GetCurrentInnermostClassPage();
    if (page != nullptr && page->GetLocation() == opened)
        page->GoToSourceLine(line);
}

void VkTextWithLinksPage::GoToSourceLine(uint16_t line) {
    int editorLine = line == 0 ? -1 : FindSourceLine(line);
    // The old mark goes even when the new line is not found.
    MarkerDeleteAll(kJumpMarker);
    if (editorLine < 0)
        return;
    MarkerAdd(editorLine, kJumpMarker);
    GotoLine(editorLine);
}

void VkTextWithLinksPage::LabelLine(uint16_t sourceLine, uint32_t position) {
    uint32_t line = static_cast<uint32_t>(LineFromPosition(position));
    if (line >= lineLabels.GetSize())
        lineLabels.SetSize(std::max(lineLabels.GetSize() * 2, line + 100));
    lineLabels.Set(line, sourceLine);
    if (sourceLine == 0) {
        MarginSetText(line, wxString());
    } else {
        MarginSetText(line, wxString::Format("%u", static_cast<unsigned>(sourceLine)));
        MarginSetStyle(line, wxSTC_STYLE_LINENUMBER);
    }
}

int VkTextWithLinksPage::FindLabelledLine(uint16_t sourceLine) const {
    if (sourceLine == 0)
        return 0;
    const uint16_t* labels = lineLabels.GetData();
    for (uint32_t i = 0; i < lineLabels.GetSize(); ++i)
        if (labels[i] == sourceLine)
            return static_cast<int>(i);
    return 0;
}

int VkTextWithLinksPage::FindSourceLine(uint16_t sourceLine) const {
    if (sourceLine == 0)
        return -1;
    // As for FindLabelledLine, a label of the first editor line is no jump target.
    const uint16_t* labels = lineLabels.GetData();
    for (uint32_t i = 0; i < lineLabels.GetSize(); ++i)
        if (labels[i] == sourceLine)
            return i == 0 ? -1 : static_cast<int>(i);
    for (uint32_t entry : lineEntries)
        if ((entry >> 16) == sourceLine)
            return static_cast<int>(entry & 0xFFFF);
    // Picks the smallest label above sourceLine, and the first editor line among equals: for 11,
    // labels 10, 14, 12 give the line of 12. Unlabelled lines hold 0 and so never qualify.
    int nearest = -1;
    for (uint32_t i = 0; i < lineLabels.GetSize(); ++i)
        if (labels[i] > sourceLine && (nearest < 0 || labels[i] < labels[nearest]))
            nearest = static_cast<int>(i);
    return nearest;
}

void VkTextWithLinksPage::AddLineEntry(uint16_t sourceLine, uint32_t position) {
    uint32_t line = static_cast<uint32_t>(LineFromPosition(position));
    if (sourceLine != 0 && line < 0x10000)
        lineEntries.Add(uint32_t(sourceLine) << 16 | line);
}

void VkTextWithLinksPage::OnHotSpotClick(wxStyledTextEvent& event) {
    LinkClicked(event.GetPosition());
}
