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
