// Structuring of methods compiled by javac: the instruction lists come from the builder.
#include "StructureTestSupport.h"

#include "analysis/InstructionListBuilder.h"
#include "analysis/LocalVariableAnalysis.h"
#include "classfile/LocalVariables.h"
#include "analysis/VariableNameGenerator.h"
#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "loader/DirectoryLoader.h"
#include "structure/StructureMethod.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace structure_test;

namespace {

/// Every method of fixtures/structure/ControlFlow structured and rendered, by name.
std::map<std::string, std::string> StructureControlFlow(const std::string& variant) {
    // The variant names a directory under the fixtures, so the same class path gives differently
    // compiled code.
    DirectoryLoader loader(wxString::FromUTF8(std::string(VORLEK_FIXTURE_DIR) + "/" + variant));
    ClassFile classFile;
    ClassFileUtil::LoadClassFile(loader, wxT("fixtures/structure/ControlFlow.class"), classFile);
    // Results are keyed by method name alone, so overloads in the fixture would overwrite one
    // another.
    std::map<std::string, std::string> result;
    for (Method* method : classFile.methods) {
        std::string name =
            testing_support::Utf8(classFile.constantPool.GetConstantUtf8Text(method->nameIndex));
        // Filled by the instruction builder and handed on to the variable analysis, so it has to
        // live across both calls.
        List<Instruction*> typed(10);
        try {
            // Each method gets its own name generator, which keeps names used in one method from
            // affecting the next.
            VariableNameGenerator names(classFile);
            // The order matters: the list is built first, then the variables are analysed on it,
            // and structuring comes last. Structuring changes the method's list in place, and that
            // list is what gets rendered.
            BuildInstructionList(&classFile, method, &typed);
            AnalyzeLocalVariables(&classFile, method, &names, &typed);
            StructureMethod(&classFile, method, nullptr);
            result[name] = Render(method->instructions);
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
            // The error becomes the method's result, so one failing method does not stop the
            // others and its message appears in the comparison.
            result[name] = "error: " + testing_support::Utf8(e->GetMessage());
        }
    }
    return result;
}

// One row gives the rendered body for both variants unless the second text is set. For doWhile,
// "g" gives inc1 and a test of v1, while "gnone" gives an empty body and a test of op276.
struct Expected {
    const char* method;
    const char* text;
    const char* withoutTable = nullptr; ///< When it differs: the builder folds x++ into a use of x
};

// Slots: the parameters in order from 0 (static methods), then the locals. Tests of an int
// against zero render like booleans.
const Expected kControlFlow[] = {
    {"ifThen", "if (v0) { inc1; } return v1;"},
    {"ifElse", "if (v0) { inc1; } else { inc1; } return v1;"},
    {"elseIf", "if (v0) { inc2; } else { if (v1) { inc2; } else { inc2; } } return v2;"},
    {"and", "if ((v0 && v1)) { inc2; } return v2;"},
    {"or", "if ((v0 || v1)) { inc2; } return v2;"},
    {"notAndNot", "if ((!v0 && !v1)) { inc2; } return v2;"},
    {"andOfOr", "if ((v0 && (v1 || v2))) { inc3; } return v3;"},
    {"orThenAnd", "if (((v0 || v1) && v2)) { inc3; } return v3;"},
    {"orAndOr", "if (((v0 || v1) && (v2 || v3))) { inc4; } return v4;"},
    {"andOrAnd", "if (((v0 && v1) || (v2 && !v3))) { inc4; } return v4;"},
    {"compareAnd", "if ((v0 < v1 && v1)) { inc2; } else { inc2; } return v2;"},
    {"whileLoop", "while (v1 < v0) { inc1; } return v1;"},
    {"doWhile", "do { inc1; } while (v1 < v0); return v1;", "do { } while (op276 < v0); return v1;"},
    {"forWithoutInit", "while (v1 < v0) { inc2; inc1; } return v2;"},
    {"forEver", "while (true) { inc0; }"},
    {"whileTrueBreak", "while (true) { inc1; if (v1 > 10) { break; } inc1; } return v1;",
     "while (true) { if (op276 > 10) { break; } inc1; } return v1;"},
    {"continueInWhile", "while (v1 < v0) { inc1; if (v1 == 5) { continue; } inc1; } return v1;",
     "while (v1 < v0) { if (op276 == 5) { continue; } inc1; } return v1;"},
    {"earlyReturn", "if (!v0) { return 1; } inc1; return v1;", "if (!v0) { return 1; } return op276;"},
    {"voidEarlyReturn", "if (!v0) { return; } inc1; return;"},
    {"nested", "if (v0) { if (v1) { inc2; } inc2; } return v2;"},
};

TEST(StructureFixtures, ControlFlowShapesWithAndWithoutDebugInformation) {
    for (const char* variant : {"g", "gnone"}) {
        std::map<std::string, std::string> methods = StructureControlFlow(variant);
        for (const Expected& expected : kControlFlow) {
            // The "g" variant is the one compared with the text for a class that has a variable
            // table.
            bool table = std::string(variant) == "g";
            const char* text =
                table || expected.withoutTable == nullptr ? expected.text : expected.withoutTable;
            // A method missing from the map gives an empty string here, so it fails the
            // comparison.
            EXPECT_EQ(text, methods[expected.method]) << variant << " " << expected.method;
        }
    }
}

// Two loops are compared: forCounting has its increment in the header, while forWithoutIncrement
// updates the variable in its body. With "g" the second keeps inc2 as the last body statement.
// Without line numbers the two cannot be told apart, and inc2 moves into the header.
TEST(StructureFixtures, CountingLoopsBecomeForLoopsDeclaringTheirVariable) {
    for (const char* variant : {"g", "gnone"}) {
        std::map<std::string, std::string> methods = StructureControlFlow(variant);
        // The loop variable is v2 and the bound v0, so the declaration, test and update all moved
        // into the header and the body keeps inc1.
        EXPECT_EQ("for (int v2 = 0; v2 < v0; inc2;) { inc1; } return v1;", methods["forCounting"]) << variant;
        // Without line numbers the last store to the loop variable is taken as the increment.
        EXPECT_EQ(std::string(variant) == "g" ? "for (int v2 = 0; v2 < v0; ) { inc1; inc2; } return v1;"
                                              : "for (int v2 = 0; v2 < v0; inc2;) { inc1; } return v1;",
                  methods["forWithoutIncrement"])
            << variant;
    }
}

// The label must stand on the outer loop and be used from the inner one, in both variants.
TEST(StructureFixtures, LabelledBreakAndContinueNameTheOuterLoop) {
    for (const char* variant : {"g", "gnone"}) {
        std::map<std::string, std::string> methods = StructureControlFlow(variant);
        const std::string& breakText = methods["labelledBreak"];
        // Position 0 means the method starts with the labelled loop, so no declaration was left in
        // front of it.
        EXPECT_EQ(0u, breakText.find("label37: for (")) << variant << " " << breakText;
        // The match ends at the word label, so the number after it is not compared here.
        EXPECT_NE(std::string::npos, breakText.find("if (v3 == v1) { break label"))
            << variant << " " << breakText;
        const std::string& continueText = methods["labelledContinue"];
        // The continue label has another number than the break label, 34 against 37, because the
        // two jumps have different targets.
        EXPECT_EQ(0u, continueText.find("label34: for (")) << variant << " " << continueText;
        EXPECT_NE(std::string::npos, continueText.find("if (v3 == v1) { continue label"))
            << variant << " " << continueText;
    }
}

} // namespace
