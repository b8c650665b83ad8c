// Alignment of recorded layout items to the source line numbers of the class file.
#pragma once

#include "printer/JavaSourceBufferBase.h"
#include "util/List.h"

#include <cstdint>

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
};
