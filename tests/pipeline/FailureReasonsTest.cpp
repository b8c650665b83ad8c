// The reasons a method is shown as byte code: the pass that gave up, the kind of failure and
// its message, in the // ERROR // marker and in the failure log; and the stop request read
// between the passes of one method.
#include "classfile/Opcodes.h"
#include "loader/DirectoryLoader.h"
#include "pipeline/Decompiler.h"
#include "pipeline/Passes.h"
#include "support/ClassAssembler.h"
#include "support/TestSupport.h"
#include "writer/WriterTestSupport.h"

#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

using testing_support::ClassAssembler;
using testing_support::CodeBuilder;
using testing_support::Utf8;

constexpr const char* kClass = "fixtures/pipeline/Failing";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A class whose methods fail in different ways:
//   fine()       return 7
//   badBranch()  goto past the end of the code (bad input)
//   selfCall()   a finally subroutine that calls itself (valid for the verifier of old
//                class files, a structure this decompiler does not rebuild)
//   later()      return 8
class FailingClass {
public:
    FailingClass() : dir(testing_support::MakeTempDir()) {
        ClassAssembler out;
        uint16_t self = out.Class(kClass);
        uint16_t fine = out.Methodref(self, "fine", "()I");
        out.Method(0x0009, "fine", "()I", 1, 0, {0x10, 7, 0xac});         // bipush 7; ireturn
        out.Method(0x0009, "badBranch", "()V", 0, 0, {0xa7, 0x00, 0x64}); // goto +100
        CodeBuilder code;
        code.Mark("try").Op(kInvokestatic, fine).Op(0x57).Jump(kJsr, "S").Mark("end").Jump(kGoto, "E");
        code.Mark("H").Op(kAstore2).Jump(kJsr, "S").Op(kAload2).Op(kAthrow);
        code.Mark("S").Op(kAstore).U1(3).Jump(kJsr, "S").Op(kRet).U1(3);
        code.Mark("E").Op(kReturn);
        out.Method(0x0009, "selfCall", "()V", 2, 4, code.Take(),
                   {{code.At("try"), code.At("end"), code.At("H"), 0}});
        out.Method(0x0009, "later", "()I", 1, 0, {0x10, 8, 0xac}); // bipush 8; ireturn
        std::system(("mkdir -p '" + dir + "/fixtures/pipeline'").c_str());
        out.Write(dir + "/" + kClass + ".class", self);
    }
    ~FailingClass() { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::string Decompile(DecompileOptions& options) {
        DirectoryLoader loader(wxString::FromUTF8(dir));
        wxMemoryOutputStream stream;
        JarSourcePrinter printer(stream);
        Decompiler::DecompileClass(loader, printer, wxString::FromUTF8(kClass) + wxT(".class"), options);
        return writer_testing::Text(stream);
    }

private:
    std::string dir;
};

const Failure* FailureOfMethod(const FailureLog& log, const std::string& method) {
    for (const Failure* failure : log)
        if (Utf8(failure->method) == method)
            return failure;
    return nullptr;
}

TEST(FailureReasons, EachKindOfFailureNamesItsPassInTheMarkerAndTheLog) {
    FailingClass failing;
    FailureLog log;
    DecompileOptions options;
    options.failures = &log;
    std::string text = failing.Decompile(options);
    EXPECT_TRUE(Contains(text, "return 7;")) << text;
    EXPECT_TRUE(Contains(text, "return 8;")) << text;
    EXPECT_TRUE(Contains(
        text, "  // ERROR // instructions: bad input: Branch to offset 100 outside the instructions\n"
              "  public static void badBranch()"))
        << text;
    EXPECT_TRUE(Contains(text,
                         "  // ERROR // structuring.try-blocks: Unexpected structure for finally block\n"
                         "  public static void selfCall()"))
        << text;

    ASSERT_EQ(2u, log.GetCount()) << text;
    const struct {
        const char* method;
        FailureKind kind;
        const char* pass;
    } expected[] = {{"badBranch()V", FailureKind::kBadInput, "instructions"},
                    {"selfCall()V", FailureKind::kUnsupported, "structuring.try-blocks"}};
    for (const auto& row : expected) {
        const Failure* failure = FailureOfMethod(log, row.method);
        ASSERT_NE(nullptr, failure) << row.method;
        EXPECT_EQ(kClass, Utf8(failure->className));
        EXPECT_EQ(row.pass, Utf8(failure->pass));
        EXPECT_EQ(int(row.kind), int(failure->kind)) << row.method;
        EXPECT_TRUE(failure->listing) << row.method;
    }
}

// A pass that finds the body in another form than it reads reports a broken invariant of the
// pipeline, not a fault of the class: here the structuring of loops and ifs was skipped, so
// the next pass finds a flat list where it needs statements.
TEST(FailureReasons, APassGivenTheWrongBodyFormIsAnInternalError) {
    FailingClass failing;
    FailureLog log;
    wxArrayString skipped;
    skipped.Add(wxT("structuring.control-flow"));
    DecompileOptions options;
    options.failures = &log;
    options.skippedPasses = &skipped;
    std::string text = failing.Decompile(options);
    EXPECT_TRUE(Contains(text,
                         "  // ERROR // structuring.names: internal error: the pass needs a body in the form "
                         "'structured', but it is 'flat list' (a pass before it was skipped)\n"
                         "  public static int fine()"))
        << text;
    EXPECT_FALSE(Contains(text, "return 7;")) << text;
    const Failure* failure = FailureOfMethod(log, "fine()I");
    ASSERT_NE(nullptr, failure) << text;
    EXPECT_EQ(int(FailureKind::kInternal), int(failure->kind));
    // The failures that come before the skipped pass keep their own reasons.
    ASSERT_NE(nullptr, FailureOfMethod(log, "badBranch()V"));
    EXPECT_EQ("instructions", Utf8(FailureOfMethod(log, "badBranch()V")->pass));
}

// The time budget can cut one method in the middle: the stop request is read before each
// pass, so the method being analysed stops at the next pass and the later ones do not start.
TEST(FailureReasons, AStopRequestCutsTheMethodBeingAnalysedAtItsNextPass) {
    FailingClass failing;
    std::atomic<bool> stop{false};
    FailureLog log;
    DecompileOptions options;
    options.failures = &log;
    options.stopRequest = &stop;
    options.afterMethodPass = [&stop](const ClassFile&, const Method& method, const char* pass) {
        (void)method;
        if (std::string(pass) == "expressions" && !stop.load())
            stop = true; // while analysing fine(), the first method
    };
    std::string text = failing.Decompile(options);
    EXPECT_TRUE(Contains(text, "  // ERROR // structuring.try-blocks: not run: the time budget ran out\n"
                               "  public static int fine()"))
        << text;
    EXPECT_TRUE(Contains(text, "  // ERROR // instructions: not run: the time budget ran out\n"
                               "  public static int later()"))
        << text;
    EXPECT_FALSE(Contains(text, "return 7;")) << text;
    ASSERT_NE(nullptr, FailureOfMethod(log, "fine()I"));
    EXPECT_EQ(int(FailureKind::kStopped), int(FailureOfMethod(log, "fine()I")->kind));
}

TEST(FailureReasons, SkippingTakesPassNamesAndGroupsAndRefusesOthers) {
    wxString error;
    EXPECT_TRUE(Passes::Skip(nullptr, wxT("for-each"), error));
    EXPECT_TRUE(Passes::Skip(nullptr, wxT("structuring"), error)); // the group of sub-steps
    EXPECT_TRUE(Passes::Skip(nullptr, wxT("enum-values"), error));
    EXPECT_FALSE(Passes::Skip(nullptr, wxT("struct"), error));
    EXPECT_TRUE(Contains(Utf8(error), "no pass 'struct'")) << Utf8(error);
    EXPECT_FALSE(Passes::Skip(nullptr, wxT("methods"), error));
    EXPECT_TRUE(Contains(Utf8(error), "can not be skipped")) << Utf8(error);
}

} // namespace
