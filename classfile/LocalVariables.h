// The local variables of one method: the rows of its LocalVariableTable and the ones the
// analysis creates, sorted by slot and start offset.
#pragma once

#include "classfile/Attribute.h"
#include "util/List.h"

#include <cstdint>

/// Pending type codes stored in LocalVariable::signatureIndex during the analysis.
enum LocalVariableTypeCode : int32_t {
    kTypeOpen = -1,          ///< No type seen yet
    kTypeIntLike = -2,       ///< An int-like type, the set of candidates in typesBitField
    kTypeMixedReference = -3 ///< A reference variable holding values of different types
};

/// Candidate sets of int-like types (LocalVariable::typesBitField).
enum IntLikeType : uint16_t {
    kIntLikeChar = 1,
    kIntLikeByte = 2,
    kIntLikeShort = 4,
    kIntLikeInt = 8,
    kIntLikeBoolean = 16,
};

/// The table of a method's local variables. Owns its rows.
class LocalVariables {
public:
    explicit LocalVariables(uint32_t initialCapacity = 1) : localVariables(initialCapacity), reach(initialCapacity) {}
    LocalVariables(const LocalVariables&) = delete;
    LocalVariables& operator=(const LocalVariables&) = delete;
    virtual ~LocalVariables() = default;

    uint32_t GetCount() const { return localVariables.GetCount(); }

    /// The first slot no row uses and not below the row count: a variable the analysis adds
    /// there cannot be mistaken for a real local.
    int32_t GetFreshSlot() const;
    LocalVariable* Get(uint32_t i) const { return localVariables.Get(i); }

    /// Inserts row (taking ownership) before the first row with a greater slot, or the same
    /// slot and a greater start offset.
    void Add(LocalVariable* row);

    /// Scanning from the last row, the first row of slot whose range contains offset; null
    /// when none.
    LocalVariable* SearchLocalVariableWithIndexAndOffset(int32_t slot, int32_t offset) const;

    /// Scanning from the last row, the first row of slot starting at or before offset (the
    /// row an access at offset extends); null when none.
    LocalVariable* SearchLocalVariable(int32_t slot, int32_t offset) const;

    /// Deletes the row of slot whose range contains offset, if any.
    void RemoveLocalVariableWithIndexAndOffset(int32_t slot, int32_t offset);

    /// Removes and deletes the row at position i.
    void RemoveAt(uint32_t i);

    /// Grows row's range so that it covers offset; a row whose start moves back is moved to
    /// its sorted position.
    void Extend(LocalVariable* row, int32_t offset);
    /// Tells the table that ranges of its rows were set directly, not through Extend.
    void RangesChanged();

    uint32_t indexOfFirstLocalVariable = 0; ///< Number of leading rows that are this and the parameters

private:
    /// Position of the first row whose (slot, start) sorts after (slot, startPc).
    uint32_t UpperBound(int32_t slot, int32_t startPc) const;

    /// Recomputes reach from position on, up to where it no longer changes.
    void UpdateReach(uint32_t position);

    PtrList<LocalVariable> localVariables; ///< Rows sorted by slot (as u16), then start offset
    /// Per row, the furthest end (start + length) of the rows of its slot up to it: a search
    /// back through a slot stops at the first row whose reach ends at or before the offset,
    /// as no row before it covers the offset either.
    List<int64_t> reach;
};
