// Slot liveness and range entries on hand-made byte code.
#include "structure/ByteCodeFlow.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

void Fill(AttributeCode::Code& code, std::initializer_list<int> bytes) {
    code.SetSize(uint32_t(bytes.size()));
    uint32_t i = 0;
    for (int byte : bytes)
        code.Set(i++, uint8_t(byte));
}

} // namespace

TEST(ByteCodeFlow, SlotLivenessFollowsJumpsStoresAndHandlers) {
    struct Case {
        const char* what;
        std::initializer_list<int> bytes;
        int32_t pc, slot;
        bool live;
    };
    const Case cases[] = {
        // iload_2; ireturn
        {"read", {0x1c, 0xac}, 0, 2, true},
        // iconst_0; istore_2; iload_2; ireturn
        {"stored first", {0x03, 0x3d, 0x1c, 0xac}, 0, 2, false},
        // iload_1; ifeq +6; iconst_0; istore_2; return; iload_2; ireturn: the branch reads it
        {"read on the branch", {0x1b, 0x99, 0x00, 0x06, 0x03, 0x3d, 0xb1, 0x1c, 0xac}, 0, 2, true},
        // goto +4; iload_2; return; return: the read is jumped over
        {"read jumped over", {0xa7, 0x00, 0x04, 0x1c, 0xb1}, 0, 2, false},
        // lload_1; lreturn: the second half of a long is read
        {"long half", {0x1f, 0xad}, 0, 2, true},
        // wide iload 0x0102; ireturn
        {"wide", {0xc4, 0x15, 0x01, 0x02, 0xac}, 0, 258, true},
        // jsr +3; return; ...: a subroutine is not followed
        {"subroutine", {0xa8, 0x00, 0x03, 0xb1}, 0, 2, true},
        // a pc past the code
        {"outside", {0xb1}, 5, 2, true},
    };
    for (const Case& c : cases) {
        AttributeCode::Code code;
        Fill(code, c.bytes);
        EXPECT_EQ(c.live, SlotLiveAt(code, nullptr, c.pc, c.slot)) << c.what;
    }

    // iconst_0; istore_2; return; handler: iload_2; ireturn. The handler covers the store, so
    // the value before it reaches the handler's read.
    AttributeCode::Code code;
    Fill(code, {0x03, 0x3d, 0xb1, 0x1c, 0xac});
    PtrArray<CodeException> table;
    CodeException* entry = new CodeException();
    entry->startPc = 0;
    entry->endPc = 2;
    entry->handlerPc = 3;
    table.SetSize(1);
    table.Set(0, entry);
    EXPECT_FALSE(SlotLiveAt(code, nullptr, 0, 2));
    EXPECT_TRUE(SlotLiveAt(code, &table, 0, 2));
}

TEST(ByteCodeFlow, RangeEntriesOtherThanTheJumpToItsStart) {
    // 0: iload_1; 1: ifeq +7 (-> 8); 4: goto +4 (-> 8); 7: athrow; 8: iconst_0; 9: ireturn
    AttributeCode::Code code;
    Fill(code, {0x1b, 0x99, 0x00, 0x07, 0xa7, 0x00, 0x04, 0xbf, 0x03, 0xac});
    // Jumps from the statement [0, 8) to the start of [8, 9] are its exits.
    EXPECT_FALSE(CodeEntersRange(code, nullptr, 8, 9, 0, 8));
    // From outside the statement they enter the range.
    EXPECT_TRUE(CodeEntersRange(code, nullptr, 8, 9, 4, 8));
    // A jump into the middle, and an instruction that goes on into the range.
    EXPECT_TRUE(CodeEntersRange(code, nullptr, 9, 9, 0, 9));
    AttributeCode::Code falls;
    Fill(falls, {0x1b, 0x57, 0x03, 0xac}); // iload_1; pop; iconst_0; ireturn
    EXPECT_TRUE(CodeEntersRange(falls, nullptr, 2, 3, 0, 2));

    List<int32_t> sources(2);
    List<int32_t> targets(2);
    ASSERT_TRUE(CollectBranchesOut(code, 0, 4, sources, targets));
    ASSERT_EQ(1u, targets.GetCount());
    EXPECT_EQ(1, sources[0]);
    EXPECT_EQ(8, targets[0]);
}
