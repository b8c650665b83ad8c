// Writing aligned layout items into a render target.
#pragma once

#include "printer/JavaSourceBufferBase.h"
#include "printer/RenderTarget.h"
#include "printer/VkLinkInfo.h"
#include "util/List.h"

#include <cstdint>

/// Renders layout items: text blocks with their styles, line labels and links, and the
/// whitespace and braces that the structural items stand for.
class SourceRenderer {
public:
    /// Writes items into target and moves the blocks' links, with absolute starts, to the
    /// end of links (when links is null they stay with the items). Returns the largest
    /// GetLastLine of all items. With placeLines the rendered lines are then placed on
    /// their labels (LineAlignment::PlaceLines) before they reach target, and an editor
    /// line holding the code of several source lines is labelled with the first of them.
    static uint16_t Render(PtrList<JavaSourceBufferBase>& items, RenderTarget& target,
                           PtrList<VkLinkInfo>* links, bool placeLines = false);

    /// The label as wide as the margin must be for lines up to largestLine: the smallest
    /// of 9, 99, 999, ... not below it; empty for 0.
    static wxString WidestLineLabel(uint16_t largestLine);
};
