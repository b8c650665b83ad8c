// Class literals that an old compiler looked up in a try statement of their own, assembled
// byte by byte since no compiler at hand writes them.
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

enum class Shape { kLookup, kOtherCatchType, kOtherClassField, kCatchPrintsFirst };

struct Pool {
    uint16_t self, forName, getMessage, printStackTrace, errorClass, errorInit;
};

// if (F != null) goto B; try { d = Class.forName(name); F = d; }
// catch (ClassNotFoundException) { throw new NoClassDefFoundError(e.getMessage()); } B:
// The jump over the handler is a goto_w, which carries no conditional value the way a goto
// would, so the looked-up class stays on the stack for the code at B (code no verifier
// accepts: the cached path arrives with an empty stack). Without kept, the lookup is the
// verifiable one written in Java: the class is stored, not duplicated, and read back at B.
void Lookup(CodeBuilder& code, const Pool& pool, uint16_t field, uint16_t name, uint16_t caught, Shape shape,
            bool kept, std::vector<ClassAssembler::Handler>& handlers, const std::string& tag) {
    code.Op(kGetstatic, field).Jump(kIfnonnull, tag + "B").Mark(tag + "try");
    code.Op(kLdc).U1(uint8_t(name)).Op(kInvokestatic, pool.forName);
    if (kept)
        code.Op(kDup);
    code.Op(kPutstatic, field).Mark(tag + "end");
    if (kept)
        code.JumpWide(kGotoW, tag + "B");
    else
        code.Jump(kGoto, tag + "B");
    code.Mark(tag + "handler");
    if (shape == Shape::kCatchPrintsFirst) {
        code.Op(kAstore0).Op(kAload0).Op(kInvokevirtual, pool.printStackTrace);
        code.Op(kNew, pool.errorClass).Op(kDup).Op(kAload0);
    } else {
        code.Op(kNew, pool.errorClass).Op(kDupX1).Op(kSwap);
    }
    code.Op(kInvokevirtual, pool.getMessage).Op(kInvokespecial, pool.errorInit).Op(kAthrow).Mark(tag + "B");
    if (!kept)
        code.Op(kGetstatic, field);
    handlers.push_back({code.At(tag + "try"), code.At(tag + "end"), code.At(tag + "handler"), caught});
}

std::string DecompileLookups(Shape shape, bool kept) {
    ClassAssembler out;
    Pool pool;
    pool.self = out.Class("fixtures/literal/TryLiteral");
    uint16_t stringName = out.String("java.lang.String");
    uint16_t integerName = out.String("java.lang.Integer");
    uint16_t owner = shape == Shape::kOtherClassField ? out.Class("fixtures/literal/Holder") : pool.self;
    uint16_t stringCache = out.Fieldref(owner, "class$java$lang$String", "Ljava/lang/Class;");
    uint16_t integerCache = out.Fieldref(owner, "class$java$lang$Integer", "Ljava/lang/Class;");
    uint16_t throwable = out.Class("java/lang/Throwable");
    pool.forName =
        out.Methodref(out.Class("java/lang/Class"), "forName", "(Ljava/lang/String;)Ljava/lang/Class;");
    pool.getMessage = out.Methodref(throwable, "getMessage", "()Ljava/lang/String;");
    pool.printStackTrace = out.Methodref(throwable, "printStackTrace", "()V");
    pool.errorClass = out.Class("java/lang/NoClassDefFoundError");
    pool.errorInit = out.Methodref(pool.errorClass, "<init>", "(Ljava/lang/String;)V");
    uint16_t equals = out.Methodref(out.Class("java/lang/Object"), "equals", "(Ljava/lang/Object;)Z");
    uint16_t caught = shape == Shape::kOtherCatchType ? out.Class("java/lang/Exception")
                                                      : out.Class("java/lang/ClassNotFoundException");
    if (shape != Shape::kOtherClassField) {
        out.Field(0x0008, "class$java$lang$String", "Ljava/lang/Class;");
        out.Field(0x0008, "class$java$lang$Integer", "Ljava/lang/Class;");
    }

    // static Class get() { return String.class; }
    CodeBuilder get;
    std::vector<ClassAssembler::Handler> getHandlers;
    Lookup(get, pool, stringCache, stringName, caught, shape, kept, getHandlers, "s");
    get.Op(kAreturn);
    out.Method(0x0009, "get", "()Ljava/lang/Class;", 3, 1, get.Take(), getHandlers);

    // static Class list() { return List.class; }, a class the source must import.
    uint16_t listName = out.String("java.util.List");
    uint16_t listCache = out.Fieldref(owner, "class$java$util$List", "Ljava/lang/Class;");
    if (shape != Shape::kOtherClassField)
        out.Field(0x0008, "class$java$util$List", "Ljava/lang/Class;");
    CodeBuilder list;
    std::vector<ClassAssembler::Handler> listHandlers;
    Lookup(list, pool, listCache, listName, caught, shape, kept, listHandlers, "l");
    list.Op(kAreturn);
    out.Method(0x0009, "list", "()Ljava/lang/Class;", 3, 1, list.Take(), listHandlers);

    // static boolean same() { return String.class.equals(Integer.class); }, the first class
    // kept on the stack while the second is looked up; Java code has no such lookup.
    if (kept) {
        CodeBuilder same;
        std::vector<ClassAssembler::Handler> sameHandlers;
        Lookup(same, pool, stringCache, stringName, caught, shape, kept, sameHandlers, "s");
        Lookup(same, pool, integerCache, integerName, caught, shape, kept, sameHandlers, "i");
        same.Op(kInvokevirtual, equals).Op(kIreturn);
        out.Method(0x0009, "same", "()Z", 4, 1, same.Take(), sameHandlers);
    }

    std::string dir = testing_support::MakeTempDir();
    std::system(("mkdir -p '" + dir + "/fixtures/literal'").c_str());
    out.Write(dir + "/fixtures/literal/TryLiteral.class", pool.self);
    DirectoryLoader loader(wxString::FromUTF8(dir));
    std::string text = writer_testing::DecompileEntry(loader, "fixtures/literal/TryLiteral.class");
    std::system(("rm -rf '" + dir + "'").c_str());
    return text;
}

TEST(TryClassLiteral, LookupInTryStatementPrintsAsClassLiteral) {
    std::string text = DecompileLookups(Shape::kLookup, true);
    EXPECT_TRUE(Contains(text, "return String.class;")) << text;
    EXPECT_TRUE(Contains(text, "return String.class.equals(Integer.class);")) << text;
    EXPECT_TRUE(Contains(text, "import java.util.List;")) << text;
    EXPECT_TRUE(Contains(text, "return List.class;")) << text;
    for (const char* gone : {"class$", "try", "forName", "// ERROR //"})
        EXPECT_FALSE(Contains(text, gone)) << gone << "\n" << text;
    std::string log;
    EXPECT_EQ(0, testing_support::RecompileWithJavac("fixtures/literal/TryLiteral.java", text, log))
        << log << "\n"
        << text;
}

TEST(TryClassLiteral, NearMissesStayLookups) {
    // The value left on the stack has no Java form once the lookup is not a literal: the
    // methods fall back to their byte code, the class around them is still written.
    for (Shape shape : {Shape::kOtherCatchType, Shape::kOtherClassField, Shape::kCatchPrintsFirst}) {
        std::string text = DecompileLookups(shape, true);
        EXPECT_FALSE(Contains(text, ".class")) << int(shape) << "\n" << text;
        EXPECT_TRUE(Contains(text, "public static Class get()")) << int(shape) << "\n" << text;
        EXPECT_TRUE(Contains(text, "invokestatic")) << int(shape) << "\n" << text;
    }
    // The same lookups written out in Java stay as they are, the cache field declared.
    for (Shape shape : {Shape::kLookup, Shape::kOtherCatchType, Shape::kCatchPrintsFirst}) {
        std::string text = DecompileLookups(shape, false);
        for (const char* part : {"static Class class$java$lang$String;",
                                 "Class.forName(\"java.lang.String\")", "throw new NoClassDefFoundError("})
            EXPECT_TRUE(Contains(text, part)) << int(shape) << " " << part << "\n" << text;
        EXPECT_FALSE(Contains(text, ".class")) << int(shape) << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileWithJavac("fixtures/literal/TryLiteral.java", text, log))
            << int(shape) << "\n"
            << log << "\n"
            << text;
    }
}

} // namespace
