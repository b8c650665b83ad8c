// Local variables: names and types without a table, tables with duplicate rows, the name
// generator, and the temporaries of duplicated values.
#include "analysis/LocalVariables.h"

#include "analysis/LocalVariableAnalysis.h"
#include "analysis/VariableNameGenerator.h"
#include "structure/FastInstructions.h"
#include "tests/analysis/AnalysisTestSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

using namespace analysis_testing;

namespace {

// Plain substring search: a part may match anywhere in the text, and a miss is reported without
// stopping the search for the others.
void ExpectContains(const std::string& text, const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << text;
}

} // namespace

// The text covers the whole class, so a fragment such as "i = 0;" is not tied to the method it is
// meant for; only the fragments with a method name in them are.
TEST(LocalVariables, NamesAndTypesVariablesFromTheirUseWithoutATable) {
    std::string text = writer_testing::DecompileFixture("gnone", "fixtures/analysis/Naming.class");
    // Names of the form tmp16_13 belong to duplicated values: 16 is the offset of the dup store
    // and 13 that of the value it holds.
    ExpectContains(text, {
                             "staticParameters(int paramInt, String[] paramArrayOfString)",
                             "sameTypes(int paramInt1, int paramInt2)",
                             "str1 = paramObject.toString();",
                             "str2 = str1.trim();",
                             "localArrayList.clear();",
                             "i = paramInt;",
                             "j = i;",
                             "k = j;",
                             "l = k;",
                             // The fifth copy is returned at once, so structuring folds it into the return.
                             "return l;",
                             // A slot reused for an int and then a String; "str" is a field.
                             "take(i);",
                             "str1 = \"x\";",
                             // ArrayList and LinkedList in one slot: Object, cast back on return.
                             "localObject = tmp16_13;",
                             "return ((Object)localObject);",
                             // Constants typed from where their variable goes.
                             "bool = false;",
                             "takeBoolean(bool);",
                             "s = 100;",
                             "takeShort(s);",
                             "i = 0;",
                         });
}

// With a table present, its names must reach the printed parameters and assignments unchanged, in
// place of generated ones such as paramObject.
TEST(LocalVariables, KeepsTheNamesOfTheTable) {
    std::string text = writer_testing::DecompileFixture("g", "fixtures/analysis/Naming.class");
    ExpectContains(text, {"twoStrings(Object o)", "first = o.toString();", "second = first.trim();",
                          "text = \"x\";", "take(text, text);"});
}

// Two halves: the analysis joins two table rows for x, then a hand-filled LocalVariables shows the
// ordering and lookup rules on their own.
TEST(LocalVariables, MergesTableRowsOfOneVariableAndSortsBySlotThenStart) {
    SyntheticClass sample;
    // iconst_0; istore_0; iconst_1; istore_0; return, the table listing x twice.
    Method* method = sample.AddMethod(0x0008, "m", "()V", {0x03, 0x3b, 0x04, 0x3b, 0xb1});
    auto* table = new AttributeLocalVariableTable(sample.Utf8("LocalVariableTable"));
    table->localVariableTable.SetSize(2);
    for (uint32_t i = 0; i < 2; ++i) {
        auto* row = new LocalVariable();
        // The stores are at offsets 1 and 3, so each row starts one past its store and, with
        // length 1, covers neither of them.
        row->startPc = i == 0 ? 2 : 4;
        row->length = 1;
        row->nameIndex = int32_t(sample.Utf8("x"));
        row->signatureIndex = int32_t(sample.Utf8("I"));
        table->localVariableTable[i] = row;
    }
    AttributeCode* code = method->GetCodeAttribute();
    code->attributes.SetSize(1);
    code->attributes[0] = table;

    VariableNameGenerator names(sample.classFile);
    List<Instruction*> typed(10);
    // The builder must run first, because the analysis takes the list it fills. An empty string
    // from Raised means that neither call threw.
    ASSERT_EQ(Raised([&] {
                  BuildInstructionList(&sample.classFile, method, &typed);
                  AnalyzeLocalVariables(&sample.classFile, method, &names, &typed);
              }),
              "");
    ASSERT_EQ(method->localVariables.GetCount(), 1u);
    LocalVariable* x = method->localVariables.Get(0);
    EXPECT_EQ(x->startPc, 1) << "a store's variable starts at the store";
    // The variable has to last beyond the second store at offset 3, hence an exclusive end of at
    // least 4.
    EXPECT_GE(x->startPc + x->length, 4);

    // Rows are added out of order on purpose. Sorted by slot and then start they become (1,4),
    // (1,9), (2,0), (3,0), so the two rows of slot 1 end up at positions 0 and 1.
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
    // The row starting at 9 with length 2 covers offsets 9 and 10, so 10 is still inside it.
    EXPECT_EQ(variables.SearchLocalVariableWithIndexAndOffset(1, 10), variables.Get(1));
    // Offset 7 falls in the gap between the rows of slot 1, which cover 4 to 5 and 9 to 10, so the
    // exact lookup finds nothing.
    EXPECT_EQ(variables.SearchLocalVariableWithIndexAndOffset(1, 7), nullptr);
    // This lookup does not need the offset to be covered: for 7 it returns the row of slot 1 that
    // starts before it, at 4.
    EXPECT_EQ(variables.SearchLocalVariable(1, 7), variables.Get(0));
    variables.Extend(variables.Get(1), 1); // moves before the row starting at 4
    EXPECT_EQ(variables.Get(0)->startPc, 1);
    // Extending moves the start from 9 to 1 and keeps the exclusive end at 11, so the length grows
    // from 2 to 10. Positions shift as the order is restored, so an index obtained before Extend
    // may name another row afterwards.
    EXPECT_EQ(variables.Get(0)->length, 10);
}

// Requests build on each other: each name handed out is taken for the next request, so the order
// of these expectations matters until the names are cleared.
TEST(LocalVariables, GeneratesNamesThatClashWithNeitherFieldsNorEarlierNames) {
    SyntheticClass sample;
    sample.classFile.fields.SetSize(1);
    sample.classFile.fields[0] = new Field(0, sample.Utf8("j"), sample.Utf8("I"));
    VariableNameGenerator names(sample.classFile);
    EXPECT_EQ(Utf8(names.GenerateIntName()), "i");
    // Skipping j moves the later names forward, so the letters run out at l and the fourth request
    // returns i1.
    EXPECT_EQ(Utf8(names.GenerateIntName()), "k") << "j is a field";
    EXPECT_EQ(Utf8(names.GenerateIntName()), "l");
    EXPECT_EQ(Utf8(names.GenerateIntName()), "i1");
    EXPECT_EQ(Utf8(names.GenerateLocalVariableName(wxS("Ljava/lang/String;"), true)), "str");
    EXPECT_EQ(Utf8(names.GenerateLocalVariableName(wxS("Ljava/lang/String;"), true)), "str1");
    EXPECT_EQ(Utf8(names.GenerateLocalVariableName(wxS("[[B"), true)), "arrayOfByte");
    EXPECT_EQ(Utf8(names.GenerateLocalVariableName(wxS("Lp/q/Outer$Inner<TT;>;"), true)), "localInner");
    EXPECT_EQ(Utf8(names.GenerateParameterName(wxS("TT;"), true)), "paramT");
    names.ClearLocalNames();
    EXPECT_EQ(Utf8(names.GenerateIntName()), "i");
    // The first letter is raised, so a class named item yields Item.
    EXPECT_EQ(Utf8(VariableNameGenerator::GetSimpleClassName(wxS("Lp/item;"))), "Item");
}

TEST(LocalVariables, DeclaresEachDupStoreAsATemporaryNamedAfterItsOffsets) {
    SyntheticClass sample;
    LocalVariables variables;
    auto* loop = new FastList(FAST_INFINITE_LOOP, 0, 0);
    // Nested in the loop so that the pass must also search inner lists. The offsets 12 and 7
    // reappear in the expected name tmp12_7.
    loop->instructions.Add(new DupStore(0, 12, new IConst(0, 7, 300)));
    PtrList<Instruction> statements;
    statements.Add(new DupStore(0, 3, new LConst(0, 2, 1)));
    statements.Add(loop);
    // The pass edits the lists in place: afterwards each position that held a dup store holds a
    // declaration wrapping it.
    ASSERT_EQ(Raised([&] { AddDupStoreDeclarations(&sample.classFile, &variables, 20, &statements); }), "");

    ASSERT_EQ(statements[0]->opcode, FAST_DECLARE);
    ASSERT_EQ(loop->instructions[0]->opcode, FAST_DECLARE);
    auto* declaration = static_cast<FastDeclaration*>(loop->instructions[0]);
    EXPECT_EQ(declaration->instruction->opcode, DUPSTORE);
    LocalVariable* row = variables.SearchLocalVariableWithIndexAndOffset(declaration->index, 12);
    // Fatal because the row is dereferenced below.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Utf8(sample.Pool().GetConstantUtf8Text(uint32_t(row->nameIndex))), "tmp12_7");
    EXPECT_EQ(Utf8(sample.Pool().GetConstantUtf8Text(uint32_t(row->signatureIndex))), "S");
    EXPECT_EQ(row->declarationFlag, 1);
    // The table was empty at the start, so both indexes were assigned by the pass, and they must
    // differ to keep the temporaries apart.
    EXPECT_NE(declaration->index, static_cast<FastDeclaration*>(statements[0])->index);
}
