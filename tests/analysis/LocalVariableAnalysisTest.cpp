// Local variables: names and types without a table, tables with duplicate rows, the name
// generator, and the temporaries of duplicated values.
#include "analysis/LocalVariableAnalysis.h"

#include "classfile/LocalVariables.h"
#include "analysis/VariableNameGenerator.h"
#include "structure/DupStoreDeclarations.h"
#include "structure/FastInstructions.h"
#include "tests/analysis/AnalysisTestSupport.h"
#include "classfile/ClassFileUtil.h"
#include "loader/DirectoryLoader.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

using namespace analysis_testing;

namespace {

// Each part is searched for from the start of the text, so the order of the parts and how often
// they occur are not checked. A missing part is a non-fatal failure that prints the whole text,
// and the remaining parts are still tried.
void ExpectContains(const std::string& text, const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << text;
}

} // namespace

/// The variables the analysis gives one method of a compiled fixture, as "name:type" in
/// table order.
std::string VariablesOf(const char* variant, const char* entry, const char* methodName) {
    // The variant names a subdirectory of the fixture root, so one entry path can be loaded from
    // several builds of the same class, such as "g" and "gnone".
    DirectoryLoader loader(wxString::FromUTF8(std::string(VORLEK_FIXTURE_DIR) + "/" + variant));
    ClassFile classFile;
    ClassFileUtil::LoadClassFile(loader, wxString::FromUTF8(entry), classFile);
    // Built only after the class is loaded, because generated names must avoid the names of its
    // fields.
    VariableNameGenerator names(classFile);
    for (Method* method : classFile.methods) {
        ConstantPool& pool = classFile.constantPool;
        // Only the name is compared, not the descriptor: of several overloads, the first in the
        // class's method order is the one reported.
        if (Utf8(pool.GetConstantUtf8Text(method->nameIndex)) != methodName)
            continue;
        // The builder fills this list and the analysis then reads it, so the two calls below must
        // run in this order on the same list.
        List<Instruction*> typed(10);
        std::string raised = Raised([&] {
            BuildInstructionList(&classFile, method, &typed);
            AnalyzeLocalVariables(&classFile, method, &names, &typed);
        });
        // Raised gives an empty string when nothing was thrown. Any other text is returned in
        // place of the variables, so the caller's comparison fails and shows the cause.
        if (!raised.empty())
            return raised;
        std::string result;
        // Rows are joined by single spaces with none in front of the first, as in "paramBoolean:Z
        // localArrayList:Ljava/util/ArrayList;". The callers compare this text exactly, so the
        // separator and the row order matter.
        for (uint32_t i = 0; i < method->localVariables.GetCount(); ++i) {
            LocalVariable* row = method->localVariables.Get(i);
            result += (result.empty() ? "" : " ") + Utf8(pool.GetConstantUtf8Text(uint32_t(row->nameIndex))) +
                      ":" + Utf8(pool.GetConstantUtf8Text(uint32_t(row->signatureIndex)));
        }
        return result;
    }
    // A misspelt method name comes back as text that matches no expected list, so it fails a test
    // instead of passing as a method without variables.
    return "no method " + std::string(methodName);
}

TEST(LocalVariables, NamesAndTypesVariablesFromTheirUseWithoutATable) {
    const char* naming = "fixtures/analysis/Naming.class";
    // Each case pairs a fixture method with its complete variable list. An instance method's list
    // begins with "this", while staticParameters begins directly with its first parameter.
    struct Case {
        const char* method;
        const char* variables;
    } cases[] = {
        {"staticParameters", "paramInt:I paramArrayOfString:[Ljava/lang/String;"},
        {"sameTypes", "this:Lfixtures/analysis/Naming; paramInt1:I paramInt2:I"},
        {"twoStrings",
         "this:Lfixtures/analysis/Naming; paramObject:Ljava/lang/Object; str1:Ljava/lang/String; "
         "str2:Ljava/lang/String;"},
        {"oneList", "this:Lfixtures/analysis/Naming; localArrayList:Ljava/util/ArrayList;"},
        {"fiveInts", "this:Lfixtures/analysis/Naming; paramInt:I i:I j:I k:I l:I i1:I"},
        // One slot for an int, then a String; "str" is the name of a field.
        {"reusedSlot", "this:Lfixtures/analysis/Naming; paramInt:I i:I str1:Ljava/lang/String;"},
        // An ArrayList and a LinkedList in one slot: the second store starts a variable of
        // its own, since no value of the first reaches a read after it.
        {"mixedReferences", "this:Lfixtures/analysis/Naming; paramBoolean:Z localArrayList:Ljava/util/ArrayList; "
                            "localLinkedList:Ljava/util/LinkedList;"},
        // Constants typed by where their variable goes.
        {"narrowedConstants", "this:Lfixtures/analysis/Naming; bool:Z s:S i:I"},
    };
    // EXPECT_EQ lets the later cases run after a mismatch, and the method name in the message
    // tells which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(VariablesOf("gnone", naming, c.method), c.variables) << c.method;

    std::string text = writer_testing::DecompileFixture("gnone", naming);
    ExpectContains(text,
                   {"bool = false;", "takeBoolean(bool);", "s = 100;"});
}

// The same class from the "g" build: twoStrings now shows o, first and second where the build
// without a table gives paramObject, str1 and str2.
TEST(LocalVariables, KeepsTheNamesOfTheTable) {
    std::string text = writer_testing::DecompileFixture("g", "fixtures/analysis/Naming.class");
    ExpectContains(text, {"twoStrings(Object o)", "first = o.toString();", "second = first.trim();",
                          "text = \"x\";", "take(text, text);"});
}

// The instructions sit at offsets 0 to 4, with the stores at 1 and 3. The two rows cover only
// offsets 2 and 4, so neither contains a store, and the analysis has to widen and join them into
// one variable.
TEST(LocalVariables, MergesTableRowsOfOneVariable) {
    SyntheticClass sample;
    // iconst_0; istore_0; iconst_1; istore_0; return, the table listing x twice.
    Method* method = sample.AddMethod(0x0008, "m", "()V", {0x03, 0x3b, 0x04, 0x3b, 0xb1});
    auto* table = new AttributeLocalVariableTable(sample.Utf8("LocalVariableTable"));
    table->localVariableTable.SetSize(2);
    for (uint32_t i = 0; i < 2; ++i) {
        // Neither row sets its slot index, so both keep the one the constructor gives and differ
        // only in where they start.
        auto* row = new LocalVariable();
        row->startPc = i == 0 ? 2 : 4;
        row->length = 1;
        row->nameIndex = int32_t(sample.Utf8("x"));
        row->signatureIndex = int32_t(sample.Utf8("I"));
        table->localVariableTable[i] = row;
    }
    // The class file format places LocalVariableTable inside the Code attribute, so the table is
    // attached there and not to the method itself.
    AttributeCode* code = method->GetCodeAttribute();
    code->attributes.SetSize(1);
    code->attributes[0] = table;

    VariableNameGenerator names(sample.classFile);
    List<Instruction*> typed(10);
    ASSERT_EQ(Raised([&] {
                  BuildInstructionList(&sample.classFile, method, &typed);
                  AnalyzeLocalVariables(&sample.classFile, method, &names, &typed);
              }),
              "");
    // Fatal on purpose: Get(0) below needs a row to exist.
    ASSERT_EQ(method->localVariables.GetCount(), 1u);
    LocalVariable* x = method->localVariables.Get(0);
    // The table says 2, the offset after the one-byte istore_0 at 1. The analysed row must begin
    // at the store itself.
    EXPECT_EQ(x->startPc, 1) << "a store's variable starts at the store";
    // The end is exclusive, so an end of at least 4 means that the second store, at offset 3,
    // belongs to the same variable.
    EXPECT_GE(x->startPc + x->length, 4);
}

TEST(LocalVariables, TakesGenericTypesOnlyFromTypeTableRowsOfTheSameVariable) {
    SyntheticClass sample;
    // aconst_null; astore_0; aconst_null; astore_1; return
    Method* method = sample.AddMethod(0x0008, "m", "()V", {0x01, 0x4b, 0x01, 0x4c, 0xb1});
    // The code is 5 bytes long, so a length of 5 - start makes a row reach its end: start 2 gives
    // length 3, start 4 gives length 1. The type is a raw pool index, which lets the cases below
    // pass unusable ones.
    auto row = [&](int32_t start, int32_t slot, const char* name, int32_t type) {
        auto* variable = new LocalVariable();
        variable->startPc = start;
        variable->length = 5 - start;
        variable->nameIndex = int32_t(sample.Utf8(name));
        variable->signatureIndex = type;
        variable->index = slot;
        return variable;
    };
    auto* table = new AttributeLocalVariableTable(sample.Utf8("LocalVariableTable"));
    table->localVariableTable.SetSize(2);
    table->localVariableTable[0] = row(2, 0, "names", int32_t(sample.Utf8("Ljava/util/List;")));
    table->localVariableTable[1] = row(4, 1, "other", int32_t(sample.Utf8("Ljava/util/List;")));
    // Both tables use the same row class; in this one signatureIndex refers to a generic signature
    // instead of a descriptor.
    auto* types = new AttributeLocalVariableTable(Attribute::kLocalVariableTypeTable,
                                                  sample.Utf8("LocalVariableTypeTable"));
    int32_t generic = int32_t(sample.Utf8("Ljava/util/List<Ljava/lang/String;>;"));
    // The usable row comes last, so an analysis that gave up at the first unusable row would leave
    // "names" without its generic type.
    types->localVariableTable.SetSize(4);
    // An index past the pool, one naming a class constant, and a row of another name are
    // ignored; only the matching row gives its type.
    types->localVariableTable[0] = row(2, 0, "names", int32_t(sample.Pool().GetCount() + 5));
    types->localVariableTable[1] = row(2, 0, "names", int32_t(sample.Class("java/util/List")));
    // Slot 1 and start 4 agree with "other" and only the name differs, so this row tests that the
    // name is compared too.
    types->localVariableTable[2] = row(4, 1, "renamed", generic);
    types->localVariableTable[3] = row(2, 0, "names", generic);
    AttributeCode* code = method->GetCodeAttribute();
    code->attributes.SetSize(2);
    code->attributes[0] = table;
    code->attributes[1] = types;

    VariableNameGenerator names(sample.classFile);
    List<Instruction*> typed(10);
    ASSERT_EQ(Raised([&] {
                  BuildInstructionList(&sample.classFile, method, &typed);
                  AnalyzeLocalVariables(&sample.classFile, method, &names, &typed);
              }),
              "");
    ASSERT_EQ(method->localVariables.GetCount(), 2u);
    EXPECT_EQ(method->localVariables.Get(0)->genericSignatureIndex, generic);
    // Zero stands for no generic signature; index 0 is never a usable constant pool entry.
    EXPECT_EQ(method->localVariables.Get(1)->genericSignatureIndex, 0);
    EXPECT_EQ(sample.Pool().GetConstantUtf8Text(uint32_t(method->localVariables.Get(0)->signatureIndex)),
              wxString("Ljava/util/List;"))
        << "the analysis keeps working with the descriptor";
}

TEST(LocalVariables, GeneratesNamesThatClashWithNeitherFieldsNorEarlierNames) {
    // The field j is in place before the generator is constructed, so the name counts as taken
    // from the first request on.
    SyntheticClass sample;
    sample.classFile.fields.SetSize(1);
    sample.classFile.fields[0] = new Field(0, sample.Utf8("j"), sample.Utf8("I"));
    VariableNameGenerator names(sample.classFile);
    EXPECT_EQ(Utf8(names.GenerateIntName()), "i");
    EXPECT_EQ(Utf8(names.GenerateIntName()), "k") << "j is a field";
    EXPECT_EQ(Utf8(names.GenerateIntName()), "l");
    // The single letters end at l, after which numbering restarts at i with a suffix. With j
    // taken, the fourth request already gets i1; in the fiveInts fixture it is the fifth.
    EXPECT_EQ(Utf8(names.GenerateIntName()), "i1");
    EXPECT_EQ(Utf8(names.GenerateLocalVariableName(wxS("Ljava/lang/String;"), true)), "str");
    EXPECT_EQ(Utf8(names.GenerateLocalVariableName(wxS("Ljava/lang/String;"), true)), "str1");
    // The number of array dimensions does not show in the name. In the next case the package, the
    // outer class and the type arguments are dropped as well, leaving Inner.
    EXPECT_EQ(Utf8(names.GenerateLocalVariableName(wxS("[[B"), true)), "arrayOfByte");
    EXPECT_EQ(Utf8(names.GenerateLocalVariableName(wxS("Lp/q/Outer$Inner<TT;>;"), true)), "localInner");
    EXPECT_EQ(Utf8(names.GenerateParameterName(wxS("TT;"), true)), "paramT");
    // Clearing forgets the names handed out so far, so counting starts at i again.
    names.ClearLocalNames();
    EXPECT_EQ(Utf8(names.GenerateIntName()), "i");
    EXPECT_EQ(Utf8(VariableNameGenerator::GetSimpleClassName(wxS("Lp/item;"))), "Item");
}

TEST(LocalVariables, DeclaresEachDupStoreAsATemporaryNamedAfterItsOffsets) {
    SyntheticClass sample;
    LocalVariables variables;
    // One dup store goes inside the loop and the other stays at the top level, so the pass has to
    // descend into nested statement lists to declare both.
    auto* loop = new FastList(FAST_INFINITE_LOOP, 0, 0);
    auto* inner = new DupStore(0, 12, new IConst(0, 7, 300));
    auto* outer = new DupStore(0, 3, new LConst(0, 2, 1));
    // The loads would sit in the trees that use the values; here the test owns them.
    std::unique_ptr<Instruction> loads[] = {
        std::unique_ptr<Instruction>(inner->dupLoad1), std::unique_ptr<Instruction>(inner->dupLoad2),
        std::unique_ptr<Instruction>(outer->dupLoad1), std::unique_ptr<Instruction>(outer->dupLoad2)};
    loop->instructions.Add(inner);
    PtrList<Instruction> statements;
    statements.Add(outer);
    statements.Add(loop);
    ASSERT_EQ(Raised([&] { AddDupStoreDeclarations(&sample.classFile, &variables, 20, &statements); }), "");

    ASSERT_EQ(statements[0]->opcode, FAST_DECLARE);
    // Fatal because the static_cast below is valid only for a declaration.
    ASSERT_EQ(loop->instructions[0]->opcode, FAST_DECLARE);
    auto* declaration = static_cast<FastDeclaration*>(loop->instructions[0]);
    EXPECT_EQ(declaration->instruction->opcode, DUPSTORE);
    // The row is looked up at offset 12, the dup store's own, so it must cover the place where the
    // temporary is assigned.
    LocalVariable* row = variables.SearchLocalVariableWithIndexAndOffset(declaration->index, 12);
    ASSERT_NE(row, nullptr);
    // The name joins the dup store's offset, 12, and its value's offset, 7. The value 300 exceeds
    // a byte's 127 but fits a short, and the expected type is S.
    EXPECT_EQ(Utf8(sample.Pool().GetConstantUtf8Text(uint32_t(row->nameIndex))), "tmp12_7");
    EXPECT_EQ(Utf8(sample.Pool().GetConstantUtf8Text(uint32_t(row->signatureIndex))), "S");
    EXPECT_EQ(row->declarationFlag, 1);
    // Two temporaries must not share a slot index, or a lookup by index could confuse them.
    EXPECT_NE(declaration->index, static_cast<FastDeclaration*>(statements[0])->index);
}

TEST(LocalVariables, TypesBothValuesOfAConditionalExpression) {
    SyntheticClass sample;
    // The descriptor (Z)V is the only hint that the variable is a boolean, since iconst_1 and
    // iconst_0 alone could just as well be ints. The pool index is split into its high and low
    // byte for the invokestatic operand.
    uint32_t take = sample.Methodref("test/Sample", "take", "(Z)V");
    // iload_0; ifeq 8; iconst_1; goto 9; iconst_0; istore_1; iload_1; invokestatic take(Z); return
    Method* method = sample.AddMethod(0x0008, "m", "(I)V",
                                      {0x1a, 0x99, 0x00, 0x07, 0x04, 0xa7, 0x00, 0x04, 0x03, 0x3c, 0x1b, 0xb8,
                                       uint8_t(take >> 8), uint8_t(take), 0xb1});
    VariableNameGenerator names(sample.classFile);
    List<Instruction*> typed(10);
    ASSERT_EQ(Raised([&] {
                  BuildInstructionList(&sample.classFile, method, &typed);
                  AnalyzeLocalVariables(&sample.classFile, method, &names, &typed);
              }),
              "");
    // The first value, iconst_1, is held by the ternary store at position 1, and the second,
    // iconst_0, is the value of the istore_1 at position 3. The type has to travel from the call's
    // parameter through slot 1 back to both.
    ASSERT_EQ(method->instructions[1]->opcode, TERNARYOPSTORE);
    auto* first = static_cast<IConst*>(static_cast<TernaryOpStore*>(method->instructions[1])->objectref);
    auto* second = static_cast<IConst*>(static_cast<StoreInstruction*>(method->instructions[3])->valueref);
    EXPECT_EQ(Utf8(second->signature), "Z");
    EXPECT_EQ(Utf8(first->signature), "Z");
}

// javac's temporaries have no table rows; an Iterator and an int[] that share their slot are
// two variables.
TEST(LocalVariables, TemporariesThatReuseASlotWithAnotherTypeAreVariablesOfTheirOwn) {
    const char* loops = "fixtures/foreach/ForEachLoops.class";
    for (const char* variant : {"g", "r8"}) {
        // Only types are searched for, since these names are generated. The leading colon ties
        // each match to the start of a type.
        std::string rows = VariablesOf(variant, loops, "sum");
        EXPECT_NE(rows.find(":Ljava/util/Iterator;"), std::string::npos) << variant << ": " << rows;
        EXPECT_NE(rows.find(":[I"), std::string::npos) << variant << ": " << rows;
        // An Object row would mean that the iterator and the array had been merged into one
        // variable.
        EXPECT_EQ(rows.find(":Ljava/lang/Object;"), std::string::npos) << variant << ": " << rows;
    }
}
