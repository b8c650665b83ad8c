// Types, type parameters and method headers printed from descriptors and signatures, and
// the renaming of colliding member names.
#include "writer/SignatureWriter.h"

#include "tests/writer/WriterTestSupport.h"
#include "writer/FieldNameGenerator.h"
#include "writer/KeywordSet.h"

#include <gtest/gtest.h>

using namespace writer_testing;
using classfile_testing::ClassBuilder;

namespace {

// The returned reference is the argument itself, changed in place, not a copy.
ClassFile& ClassIn(ClassFile& classFile, const wxString& name) {
    classFile.thisClassName = name;
    int slash = name.Find(wxT('/'), true);
    classFile.packageName = slash == wxNOT_FOUND ? wxString() : name.Left(slash);
    return classFile;
}

std::string Type(const std::string& signature, const ReferenceMap& map, const ClassFile& classFile) {
    wxString text = wxString::FromUTF8(signature);
    return PrintWith([&](Printer& printer) {
        SignatureWriter::WriteSignature(printer, map, classFile, text, text.length(), 0);
    });
}

} // namespace

TEST(SignatureWriter, WritesTypesAsJava) {
    ClassFile classFile;
    ClassIn(classFile, wxT("a/b/C"));
    ReferenceMap map;
    // These three are written by simple name because they are in the map; a/b/D needs no entry, as
    // it shares the package of a/b/C.
    map.Add(wxT("java/util/Map"));
    map.Add(wxT("java/lang/Number"));
    map.Add(wxT("java/util/List"));
    // Array brackets lead in a signature but trail in Java, so "[La/b/C<TT;>.Inner<TU;>;" is
    // written as C<T>.Inner<U> with [] last. A wildcard's + becomes "? extends", - becomes "?
    // super" and * a lone "?".
    struct Case {
        const char* signature;
        const char* java;
    } cases[] = {
        {"[[I", "int[][]"},
        {"Ljava/util/Map<TK;+Ljava/lang/Number;>;", "Map<K, ? extends Number>"},
        {"Ljava/util/List<-TT;>;", "List<? super T>"},
        {"Ljava/util/List<*>;", "List<?>"},
        {"La/b/D;", "D"},
        {"Lx/y/Z;", "x.y.Z"}, // not in the map: qualified
        {"La/b/C$Inner;", "C.Inner"},
        {"[La/b/C<TT;>.Inner<TU;>;", "C<T>.Inner<U>[]"},
        {"Z", "boolean"},
        {"V", "void"},
        {"Q", ""}, // no type starts with Q: nothing, and nothing raised
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.java, Type(c.signature, map, classFile)) << c.signature;
}

TEST(SignatureWriter, WritesTypeParametersWithBoundsOtherThanObject) {
    ClassFile classFile;
    ClassIn(classFile, wxT("a/C"));
    ReferenceMap map;
    // A bound of Object alone is dropped, since Java implies it. A double colon, as in
    // "<T::La/I<TT;>;>", means that the class bound is empty and an interface bound follows, which
    // then comes right after extends. A signature that does not start with "<" has no type
    // parameters and prints nothing.
    struct Case {
        const char* signature;
        const char* java;
    } cases[] = {
        {"<T:Ljava/lang/Object;>", "<T>"},
        {"<K:Ljava/lang/Object;V:La/N;>", "<K, V extends N>"},
        {"<T::La/I<TT;>;>", "<T extends I<T>>"},
        {"<T:La/N;:La/I;>", "<T extends N & I>"},
        {"<T:Ljava/lang/Object;:La/I;>", "<T extends java.lang.Object & I>"}, // the erasure: kept
        {"()V", ""},
    };
    for (const Case& c : cases) {
        wxString signature = wxString::FromUTF8(c.signature);
        EXPECT_EQ(c.java, PrintWith([&](Printer& printer) {
                      SignatureWriter::WriteTypeParameters(signature, printer, map, classFile, 0);
                  }))
            << c.signature;
    }
}

TEST(SignatureWriter, RejectsSignaturesItCannotReadWithoutCrashing) {
    ClassFile classFile;
    ClassIn(classFile, wxT("a/C"));
    ReferenceMap map;
    Method method;
    // A method signature without "(" names itself in the exception.
    classfile_testing::ReadOutcome outcome = classfile_testing::Catch([&] {
        PrintWith([&](Printer& printer) {
            SignatureWriter::WriteMethodHeader(printer, map, classFile, method,
                                               wxT("<T:Ljava/lang/Object;>V"));
        });
    });
    EXPECT_EQ("Exception", outcome.exception);
    EXPECT_EQ("<T:Ljava/lang/Object;>V", outcome.message);

    // Type arguments nested far deeper than any source: a clean failure, not a stack overflow.
    std::string deep;
    // Each round opens one more list and none is closed: 100000 levels in 1.6 million characters.
    // A reader that recurses per level needs a depth limit to end in an exception here.
    for (int i = 0; i < 100000; ++i)
        deep += "Ljava/util/List<";
    outcome = classfile_testing::Catch([&] { Type(deep, map, classFile); });
    EXPECT_EQ("Exception", outcome.exception);
    outcome =
        classfile_testing::Catch([&] { ReferenceWriter::WalkClassSignature(map, wxString::FromUTF8(deep)); });
    EXPECT_EQ("Exception", outcome.exception);
}

TEST(SignatureWriter, PrefixesMethodNamesThatAreKeywords) {
    EXPECT_TRUE(KeywordSet::Contains(wxT("null")));
    EXPECT_TRUE(KeywordSet::Contains(wxT("@interface")));
    EXPECT_FALSE(KeywordSet::Contains(wxT("const"))); // a Java keyword the set leaves out
    EXPECT_FALSE(KeywordSet::Contains(wxT("run")));

    ClassBuilder builder("a/Obfuscated");
    // 0x0009 is public static: there is no this, so the int sits in local slot 0 and is named
    // arg0.
    builder.AddMethod(0x0009, builder.Utf8("null"), builder.Utf8("(I)V"));
    // An instance method keeps this in slot 0 and the long takes slots 1 and 2, which puts the int
    // in slot 3: the names are arg1 and arg3.
    builder.AddMethod(0x0001, builder.Utf8("if"), builder.Utf8("(JI)V"));
    builder.AddMethod(0x0001, builder.Utf8("run"), builder.Utf8("()V"));
    classfile_testing::MapLoader loader;
    loader.entries["a/Obfuscated.class"] = builder.Build();
    std::string text = DecompileEntry(loader, "a/Obfuscated.class");
    EXPECT_NE(std::string::npos, text.find("public static void vkMethod_null(int arg0);")) << text;
    EXPECT_NE(std::string::npos, text.find("public void vkMethod_if(long arg1, int arg3);")) << text;
    EXPECT_NE(std::string::npos, text.find("public void run();")) << text;
}

TEST(FieldNameGenerator, BuildsNamesFromTypes) {
    // Package and outer class are dropped from the type, so java/util/Map$Entry gives Entry. One
    // array dimension gives ArrayOf, two give Array2dOf, and type arguments are joined by _of_ and
    // _and_, which keeps the result a legal identifier.
    struct Case {
        const char* descriptor;
        const char* name;
    } cases[] = {
        {"I", "vkField_a_of_type_Int"},
        {"[Ljava/lang/String;", "vkField_a_of_type_ArrayOfString"},
        {"[[J", "vkField_a_of_type_Array2dOfLong"},
        {"Ljava/util/Map$Entry;", "vkField_a_of_type_Entry"},
        {"Ljava/util/Map<TK;TV;>;", "vkField_a_of_type_Map_of_K_and_V"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name,
                  Utf8(FieldNameGenerator::GenerateFieldName(wxT("a"), wxString::FromUTF8(c.descriptor))))
            << c.descriptor;
}

TEST(FieldNameGenerator, RenamesCollidingFieldsAndTheirReferences) {
    // Obfuscators reuse one name for fields of different types; the source cannot.
    ClassBuilder builder("a/Fields");
    // Both private fields share this one name constant. A rename must therefore point a field at
    // another constant: changing the text in place would rename both fields alike.
    uint16_t a = builder.Utf8("a");
    uint16_t intType = builder.Utf8("I");
    uint16_t stringType = builder.Utf8("Ljava/lang/String;");
    builder.AddField(0x0002, a, intType);
    builder.AddField(0x0002, a, stringType);
    builder.AddField(0x0001, builder.Utf8("b"), intType);
    builder.AddField(0x0001, builder.Utf8("b"), stringType);
    // Tag 12 is a NameAndType entry: name index, then descriptor index, each high byte first. The
    // descriptor is what tells the two references to a apart.
    uint16_t intRef =
        builder.Entry(12, {uint8_t(a >> 8), uint8_t(a), uint8_t(intType >> 8), uint8_t(intType)});
    uint16_t stringRef =
        builder.Entry(12, {uint8_t(a >> 8), uint8_t(a), uint8_t(stringType >> 8), uint8_t(stringType)});
    uint16_t self = builder.thisClass;
    // Tag 9 is a Fieldref, which ties a NameAndType entry to the class that owns the field, here
    // this class itself.
    builder.Entry(9, {uint8_t(self >> 8), uint8_t(self), uint8_t(intRef >> 8), uint8_t(intRef)});
    builder.Entry(9, {uint8_t(self >> 8), uint8_t(self), uint8_t(stringRef >> 8), uint8_t(stringRef)});
    ClassFile classFile;
    ASSERT_EQ("", classfile_testing::Read(builder.Build(), classFile).exception);

    // The first call renames the declared fields, the second the names in the pool's references.
    // Both must arrive at the same names, or code would refer to fields the class does not
    // declare.
    FieldNameGenerator::ResolveDuplicateFieldNames(classFile);
    FieldNameGenerator::ResolveDuplicateFieldReferenceNames(classFile);
    const ConstantPool& pool = classFile.constantPool;
    EXPECT_EQ("vkField_a_of_type_Int", Utf8(pool.GetConstantUtf8Text(classFile.fields[0]->nameIndex)));
    EXPECT_EQ("vkField_a_of_type_String", Utf8(pool.GetConstantUtf8Text(classFile.fields[1]->nameIndex)));
    // Public fields keep their names.
    EXPECT_EQ("b", Utf8(pool.GetConstantUtf8Text(classFile.fields[2]->nameIndex)));
    EXPECT_EQ("b", Utf8(pool.GetConstantUtf8Text(classFile.fields[3]->nameIndex)));
    EXPECT_EQ("vkField_a_of_type_Int",
              Utf8(pool.GetConstantUtf8Text(pool.GetConstantNameAndType(intRef)->nameIndex)));
    EXPECT_EQ("vkField_a_of_type_String",
              Utf8(pool.GetConstantUtf8Text(pool.GetConstantNameAndType(stringRef)->nameIndex)));
}
