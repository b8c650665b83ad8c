// Text pages whose hyperlinks open other classes.
#pragma once

#include "gui/VkTextPage.h"
#include "printer/VkLinkInfo.h"
#include "util/List.h"
#include "util/NumericToValueMap.h"

class LoaderManager;
class VkRootNotebook;

/// A text page with hyperlinks. Links wait in the pending list until some loader can supply
/// their target; then they are restyled as links and become clickable.
class VkTextWithLinksPage : public VkTextPage {
public:
    VkTextWithLinksPage(wxWindow* notebook, const wxString& location, VkFrame* frame,
                        LoaderManager* loaderManager, VkRootNotebook* rootNotebook);

    /// Activates the pending links whose targets became loadable since the last check.
    void RefreshLinks();

    /// Follows the active link under position, if any.
    virtual void LinkClicked(int position);

    /// Marks and shows the editor line of FindSourceLine; does nothing for 0 or when no
    /// line is labelled line or after it.
    virtual void GoToSourceLine(uint16_t line);

    /// Labels the editor line containing position with a source line number.
    void LabelLine(uint16_t sourceLine, uint32_t position);
    /// The first editor line labelled with sourceLine, 0 when there is none.
    int FindLabelledLine(uint16_t sourceLine) const;
    /// The editor line holding the code of sourceLine: the first labelled with it, else the
    /// first whose code includes it (AddLineEntry), else the one with the nearest label
    /// after it; -1 when there is none.
    int FindSourceLine(uint16_t sourceLine) const;
    /// The editor line containing position also holds code of sourceLine.
    void AddLineEntry(uint16_t sourceLine, uint32_t position);
    /// The source line label of editor line, 0 for none.
    uint16_t GetLineLabel(int line) const {
        return line >= 0 && uint32_t(line) < lineLabels.GetSize() ? lineLabels.Get(uint32_t(line)) : 0;
    }

    PtrList<VkLinkInfo>& GetPendingLinks() { return pendingLinks; }
    /// The member uses and declarations the printer recorded, in text order.
    const PtrList<VkLinkInfo>& GetMemberLinks();
    /// The member use or declaration whose name contains position or ends at it, or null.
    const VkLinkInfo* GetMemberLinkAt(int position);
    /// The active link starting at position, or null.
    VkLinkInfo* GetActiveLink(uint32_t position) const { return activeLinks.Get(position); }
    /// The active link whose text contains position, or null.
    VkLinkInfo* GetActiveLinkAround(int position) const;

protected:
    LoaderManager* loaderManager;                      ///< The frame's loader manager (not owned)
    VkRootNotebook* rootNotebook;                      ///< Opens link targets (not owned)
    uint32_t checkedLoaderCount = 0;                   ///< Loader count at the last link check
    PtrList<VkLinkInfo> pendingLinks;                  ///< Links whose targets no loader supplied yet
    PtrList<VkLinkInfo> memberLinks;                   ///< Member uses and declarations, in text order
    NumericToPtrMap<uint32_t, VkLinkInfo> activeLinks; ///< Clickable links by start position
    Array<uint16_t> lineLabels;                        ///< Source line number per editor line, 0 for none
    List<uint32_t> lineEntries; ///< Other source lines of labelled lines: source line << 16 | editor line (below 65536)

private:
    void OnHotSpotClick(wxStyledTextEvent& event);
};
