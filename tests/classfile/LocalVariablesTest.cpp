// The table of a method's local variables: its order and its look-ups.
#include "classfile/LocalVariables.h"

#include <gtest/gtest.h>

TEST(LocalVariables, SortsBySlotThenStartAndFindsTheRowOfAnOffset) {
    LocalVariables variables;
    int32_t slots[] = {3, 1, 1, 2};
    int32_t starts[] = {0, 9, 4, 0};
    for (int i = 0; i < 4; ++i) {
        auto* row = new LocalVariable();
        row->index = slots[i];
        row->startPc = starts[i];
        row->length = 2;
        variables.Add(row);
    }
    EXPECT_EQ(variables.Get(0)->startPc, 4);
    EXPECT_EQ(variables.Get(1)->startPc, 9);
    EXPECT_EQ(variables.SearchLocalVariableWithIndexAndOffset(1, 10), variables.Get(1));
    EXPECT_EQ(variables.SearchLocalVariableWithIndexAndOffset(1, 7), nullptr);
    EXPECT_EQ(variables.SearchLocalVariable(1, 7), variables.Get(0));
    variables.Extend(variables.Get(1), 1); // moves before the row starting at 4
    EXPECT_EQ(variables.Get(0)->startPc, 1);
    EXPECT_EQ(variables.Get(0)->length, 10);
}

// The search stops at the first row whose slot's rows all end before the offset; a long row
// under later short ones, and ranges that grow, shrink or go away, still give the row the
// scan from the last row finds.
TEST(LocalVariables, FindsCoveringRowsUnderLaterRowsAfterEveryChange) {
    LocalVariables variables;
    auto add = [&](int32_t slot, int32_t start, int32_t length) {
        auto* row = new LocalVariable();
        row->index = slot;
        row->startPc = start;
        row->length = length;
        variables.Add(row);
        return row;
    };
    LocalVariable* outer = add(1, 0, 100);
    LocalVariable* first = add(1, 10, 5);
    LocalVariable* second = add(1, 20, 5);
    add(2, 0, 1000); // another slot's reach does not carry over
    EXPECT_EQ(second, variables.SearchLocalVariableWithIndexAndOffset(1, 22));
    EXPECT_EQ(outer, variables.SearchLocalVariableWithIndexAndOffset(1, 30));
    EXPECT_EQ(nullptr, variables.SearchLocalVariableWithIndexAndOffset(1, 100));
    variables.Extend(second, 120);
    EXPECT_EQ(second, variables.SearchLocalVariableWithIndexAndOffset(1, 110));
    variables.Extend(first, 5); // moves back, still after outer
    EXPECT_EQ(first, variables.SearchLocalVariableWithIndexAndOffset(1, 6));
    second->length = 1;
    variables.RangesChanged();
    EXPECT_EQ(nullptr, variables.SearchLocalVariableWithIndexAndOffset(1, 110));
    EXPECT_EQ(outer, variables.SearchLocalVariableWithIndexAndOffset(1, 50));
    variables.RemoveAt(0); // outer
    EXPECT_EQ(nullptr, variables.SearchLocalVariableWithIndexAndOffset(1, 50));
    EXPECT_EQ(first, variables.SearchLocalVariableWithIndexAndOffset(1, 12));
    EXPECT_EQ(nullptr, variables.SearchLocalVariableWithIndexAndOffset(2, 1000));
    EXPECT_NE(nullptr, variables.SearchLocalVariableWithIndexAndOffset(2, 999));
}
