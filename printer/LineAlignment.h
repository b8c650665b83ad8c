// Alignment of recorded layout items to the source line numbers of the class file.
#pragma once

#include "printer/JavaSourceBufferBase.h"
#include "util/List.h"

#include <cstdint>

/// One line of a rendered document, as the line placement sees it.
struct PlacedLine {
    uint16_t label = 0;        ///< First source line whose code is on the line, 0 for none
    bool blank = false;        ///< Only whitespace: may be left out or repeated
    bool opensBlock = false;   ///< Ends with "{"
    bool closesBlock = false;  ///< Starts with "}"
    bool braceOnly = false;    ///< Holds nothing but "{"
    bool lineComment = false;  ///< Ends inside a "//" comment: nothing may follow on its line
    uint32_t editorLine = 0;   ///< Set by PlaceLines: 0-based editor line, or kDroppedLine
};

/// Adjusts the line breaks of the structural items between consecutive line-numbered text
/// blocks so that each block lands on its recorded source line wherever the code allows.
/// Indexes are positions in the item list; from and to themselves are never changed.
class LineAlignment {
public:
    using Items = PtrList<JavaSourceBufferBase>;

    /// The whole alignment pass.
    static void Align(Items& items);
    /// Line breaks produced by the items strictly between from and to (modulo 65536).
    static uint16_t CountLines(Items& items, uint32_t from, uint32_t to);
    /// Adds line breaks between from and to until the count reaches target or nothing more
    /// can grow; current is the count before. Returns the count reached.
    static uint32_t AddLines(Items& items, uint32_t from, uint32_t to, uint32_t target, uint32_t current);
    /// Takes line breaks away between from and to until the count reaches target or
    /// nothing more can shrink. Returns the count reached.
    static uint32_t RemoveLines(Items& items, uint32_t from, uint32_t to, uint32_t target, uint32_t current);

    static constexpr uint32_t kDroppedLine = 0xFFFFFFFFu;

    /// Exact placement of rendered lines on their labels: source line L goes to editor line
    /// L - 1 wherever the lines before it allow. The longest run of lines whose labels never
    /// fall are anchors; between two anchors blank lines are dropped or added, and when the lines
    /// between do not fit they are joined to their neighbours (a closing brace to the line
    /// before it, a line after an opening brace to that brace) but never after a line
    /// comment. Lines after the last anchor keep their layout. Several lines with the same
    /// editorLine are joined, in order, with one space.
    static void PlaceLines(List<PlacedLine>& lines);
};
