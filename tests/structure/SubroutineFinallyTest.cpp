// try/finally statements whose finally block is a subroutine (jsr/ret), in the layouts of
// compilers for old targets that the compilers at hand no longer write; assembled byte by byte.
#include "classfile/Opcodes.h"
#include "loader/DirectoryLoader.h"
#include "support/ClassAssembler.h"
#include "support/RecompileSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using testing_support::ClassAssembler;
using testing_support::CodeBuilder;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

constexpr const char* kClass = "fixtures/old/Subroutines";

struct Calls {
    uint16_t a, b, f, errorClass, errorInit, caught, error;
};

using Build = void (*)(CodeBuilder& code, const Calls& calls, std::vector<ClassAssembler::Handler>& handlers);

// One class with the helpers a(), b(), f() and a static method body() built by build.
std::string DecompileBody(const char* descriptor, Build build) {
    ClassAssembler out;
    uint16_t self = out.Class(kClass);
    Calls calls;
    calls.a = out.Methodref(self, "a", "()V");
    calls.b = out.Methodref(self, "b", "()V");
    calls.f = out.Methodref(self, "f", "()V");
    calls.errorClass = out.Class("java/lang/IllegalStateException");
    calls.errorInit = out.Methodref(calls.errorClass, "<init>", "()V");
    calls.caught = out.Class("java/lang/RuntimeException");
    calls.error = out.Class("java/lang/Error");
    for (const char* name : {"a", "b", "f"})
        out.Method(0x0008, name, "()V", 0, 0, {kReturn});
    CodeBuilder code;
    std::vector<ClassAssembler::Handler> handlers;
    build(code, calls, handlers);
    out.Method(0x0009, "body", descriptor, 2, 4, code.Take(), handlers);
    std::string dir = testing_support::MakeTempDir();
    std::system(("mkdir -p '" + dir + "/fixtures/old'").c_str());
    out.Write(dir + "/" + kClass + ".class", self);
    DirectoryLoader loader(wxString::FromUTF8(dir));
    std::string text = writer_testing::DecompileEntry(loader, std::string(kClass) + ".class");
    std::system(("rm -rf '" + dir + "'").c_str());
    return text;
}

// The finally subroutine: S: astore_3; f(); ret 3
void Subroutine(CodeBuilder& code, const Calls& calls) {
    code.Mark("S").Op(kAstore).U1(3).Op(kInvokestatic, calls.f).Op(kRet).U1(3);
}

// The catch-all handler: H: astore_2; jsr S; aload_2; athrow
void RethrowHandler(CodeBuilder& code) {
    code.Mark("H").Op(kAstore2).Jump(kJsr, "S").Op(kAload2).Op(kAthrow);
}

// try { if (!(paramBoolean)) a(); } finally { f(); } b(); with the try's exits meeting at one call:
//   iload_0; ifne J; a(); goto J; H: ...; J: jsr S; goto E; S: ...; E: b(); return
void FinallyCalledAtOneExit(CodeBuilder& code, const Calls& calls,
                            std::vector<ClassAssembler::Handler>& handlers) {
    code.Mark("try").Op(kIload0).Jump(kIfne, "J").Op(kInvokestatic, calls.a).Mark("end").Jump(kGoto, "J");
    RethrowHandler(code);
    code.Mark("J").Jump(kJsr, "S").Jump(kGoto, "E");
    Subroutine(code, calls);
    code.Mark("E").Op(kInvokestatic, calls.b).Op(kReturn);
    handlers.push_back({code.At("try"), code.At("end"), code.At("H"), 0});
}

// if (c) { try { a(); throw new IllegalStateException(); } finally { f(); } } b();
// The try block ends with the throw, so the handler follows an athrow.
void FinallyAfterThrow(CodeBuilder& code, const Calls& calls,
                       std::vector<ClassAssembler::Handler>& handlers) {
    code.Op(kIload0).Jump(kIfeq, "E").Mark("try").Op(kInvokestatic, calls.a);
    code.Op(kNew, calls.errorClass).Op(kDup).Op(kInvokespecial, calls.errorInit).Op(kAthrow).Mark("end");
    RethrowHandler(code);
    Subroutine(code, calls);
    code.Mark("E").Op(kInvokestatic, calls.b).Op(kReturn);
    handlers.push_back({code.At("try"), code.At("end"), code.At("H"), 0});
}

// try { a(); } catch (RuntimeException localRuntimeException) { b(); } finally { f(); } with one catch-all
// row over the try and the catch, and the exits meeting at one call:
//   a(); goto J; C: astore_1; b(); goto J; J: jsr S; goto E; H: ...; S: ...; E: return
void CatchAndFinallyCalledAtOneExit(CodeBuilder& code, const Calls& calls,
                                    std::vector<ClassAssembler::Handler>& handlers) {
    code.Mark("try").Op(kInvokestatic, calls.a).Mark("tryEnd").Jump(kGoto, "J");
    code.Mark("C").Op(kAstore1).Op(kInvokestatic, calls.b).Mark("catchEnd").Jump(kGoto, "J");
    code.Mark("J").Jump(kJsr, "S").Jump(kGoto, "E");
    RethrowHandler(code);
    Subroutine(code, calls);
    code.Mark("E").Op(kReturn);
    handlers.push_back({code.At("try"), code.At("tryEnd"), code.At("C"), calls.caught});
    handlers.push_back({code.At("try"), code.At("catchEnd"), code.At("H"), 0});
}

// try { a(); } finally { } b(); the subroutine holding nothing but its frame.
void EmptyFinally(CodeBuilder& code, const Calls& calls, std::vector<ClassAssembler::Handler>& handlers) {
    code.Mark("try").Op(kInvokestatic, calls.a).Mark("end").Jump(kJsr, "S").Jump(kGoto, "E");
    RethrowHandler(code);
    code.Mark("S").Op(kAstore).U1(3).Op(kRet).U1(3);
    code.Mark("E").Op(kInvokestatic, calls.b).Op(kReturn);
    handlers.push_back({code.At("try"), code.At("end"), code.At("H"), 0});
}

// try { a(); } catch (RuntimeException e) { b(); } catch (Error e) { return; } finally { f(); } b();
// with the call the exits jump to placed after the subroutine, so that the last catch ends
// with its own return:
//   a(); goto J; C: astore_1; b(); goto J; D: astore_1; jsr S; return; H: ...; S: ...; J: jsr S; goto E
void CallAfterSubroutine(CodeBuilder& code, const Calls& calls,
                         std::vector<ClassAssembler::Handler>& handlers) {
    code.Mark("try").Op(kInvokestatic, calls.a).Mark("tryEnd").Jump(kGoto, "J");
    code.Mark("C").Op(kAstore1).Op(kInvokestatic, calls.b).Jump(kGoto, "J");
    code.Mark("D").Op(kAstore1).Jump(kJsr, "S").Op(kReturn);
    RethrowHandler(code);
    Subroutine(code, calls);
    code.Mark("J").Jump(kJsr, "S").Jump(kGoto, "E");
    code.Mark("E").Op(kInvokestatic, calls.b).Op(kReturn);
    handlers.push_back({code.At("try"), code.At("tryEnd"), code.At("C"), calls.caught});
    handlers.push_back({code.At("try"), code.At("tryEnd"), code.At("D"), calls.error});
    handlers.push_back({code.At("try"), code.At("H"), code.At("H"), 0});
}

struct Layout {
    const char* name;
    const char* descriptor;
    Build build;
    const char* expected;
};

TEST(SubroutineFinally, OldLayoutsPrintTheFinallyBlockOnce) {
    const Layout layouts[] = {
        {"goto to the call", "(Z)V", FinallyCalledAtOneExit,
         "    try\n    {\n      if (!(paramBoolean))\n        a();\n    }\n    finally\n    {\n      f();\n  "
         "  }\n    b();\n"},
        {"throw before the handler", "(Z)V", FinallyAfterThrow,
         "    if (paramBoolean)\n      try\n      {\n        a();\n        throw new "
         "IllegalStateException();\n      }\n"
         "      finally\n      {\n        f();\n      }\n    b();\n"},
        {"catch, goto to the call", "()V", CatchAndFinallyCalledAtOneExit,
         "    try\n    {\n      a();\n    }\n    catch (RuntimeException localRuntimeException)\n    {\n     "
         " b();\n    }\n"
         "    finally\n    {\n      f();\n    }\n"},
        {"last catch returning", "()V", CallAfterSubroutine,
         "    try\n    {\n      a();\n    }\n    catch (RuntimeException localRuntimeException)\n    {\n"
         "      b();\n    }\n    catch (Error localError)\n    {\n      return;\n    }\n"
         "    finally\n    {\n      f();\n    }\n    b();\n"},
        // A try statement needs a catch or a finally block, even an empty one.
        {"empty finally", "()V", EmptyFinally,
         "    try\n    {\n      a();\n    }\n    finally\n    {\n    }\n    b();\n"},
    };
    for (const Layout& layout : layouts) {
        std::string text = DecompileBody(layout.descriptor, layout.build);
        EXPECT_TRUE(Contains(text, layout.expected)) << layout.name << "\n" << text;
        // the helper and the finally block
        EXPECT_EQ(layout.build == EmptyFinally ? 1u : 2u, Count(text, "f()")) << layout.name << "\n" << text;
        for (const char* gone : {"// ERROR //", "jsr", "ret ", "returnAddress"})
            EXPECT_FALSE(Contains(text, gone)) << layout.name << " " << gone << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileWithJavac(std::string(kClass) + ".java", text, log))
            << layout.name << "\n"
            << log << "\n"
            << text;
    }
}

// Broken subroutines: the method is shown as byte code, the rest of the class as Java.
void SubroutineWithoutRet(CodeBuilder& code, const Calls& calls,
                          std::vector<ClassAssembler::Handler>& handlers) {
    code.Mark("try").Op(kIload0).Jump(kIfne, "J").Op(kInvokestatic, calls.a).Mark("end").Jump(kGoto, "J");
    RethrowHandler(code);
    code.Mark("J").Jump(kJsr, "S").Jump(kGoto, "E");
    code.Mark("S").Op(kAstore).U1(3).Op(kInvokestatic, calls.f).Mark("E").Op(kReturn);
    handlers.push_back({code.At("try"), code.At("end"), code.At("H"), 0});
}

void RetWithoutJsr(CodeBuilder& code, const Calls& calls, std::vector<ClassAssembler::Handler>& handlers) {
    code.Mark("try").Op(kInvokestatic, calls.a).Mark("end").Jump(kGoto, "E");
    code.Mark("H").Op(kAstore2).Op(kAload2).Op(kAthrow);
    Subroutine(code, calls);
    code.Mark("E").Op(kReturn);
    handlers.push_back({code.At("try"), code.At("end"), code.At("H"), 0});
}

void JsrPastTheCode(CodeBuilder& code, const Calls& calls, std::vector<ClassAssembler::Handler>& handlers) {
    code.Mark("try").Op(kInvokestatic, calls.a).Op(kJsr).U2(0x7000).Mark("end").Jump(kGoto, "E");
    code.Mark("H").Op(kAstore2).Op(kJsr).U2(0x7000).Op(kAload2).Op(kAthrow);
    Subroutine(code, calls);
    code.Mark("E").Op(kReturn);
    handlers.push_back({code.At("try"), code.At("end"), code.At("H"), 0});
}

void SubroutineCallingItself(CodeBuilder& code, const Calls& calls,
                             std::vector<ClassAssembler::Handler>& handlers) {
    code.Mark("try").Op(kInvokestatic, calls.a).Jump(kJsr, "S").Mark("end").Jump(kGoto, "E");
    RethrowHandler(code);
    code.Mark("S").Op(kAstore).U1(3).Jump(kJsr, "S").Op(kRet).U1(3);
    code.Mark("E").Op(kReturn);
    handlers.push_back({code.At("try"), code.At("end"), code.At("H"), 0});
}

TEST(SubroutineFinally, BrokenSubroutinesFallBackToByteCode) {
    // The marker names the pass that gave up and its reason.
    const struct {
        const char* name;
        Build build;
        const char* marker;
    } layouts[] = {
        {"subroutine without ret", SubroutineWithoutRet, "structuring.try-blocks: Unexpected instruction"},
        {"ret without jsr", RetWithoutJsr, "instructions: bad input: Operand stack empty"},
        {"jsr past the code", JsrPastTheCode,
         "instructions: bad input: Branch to offset 28675 outside the instructions"},
        {"subroutine calling itself", SubroutineCallingItself,
         "structuring.try-blocks: Unexpected structure for finally block"},
    };
    for (const auto& layout : layouts) {
        std::string text = DecompileBody("(Z)V", layout.build);
        EXPECT_TRUE(Contains(text, std::string("  // ERROR // ") + layout.marker +
                                       "\n  public static void body(boolean "))
            << layout.name << "\n"
            << text;
        EXPECT_TRUE(Contains(text, "  static void a()\n  {\n  }\n")) << layout.name << "\n" << text;
    }
}

} // namespace
