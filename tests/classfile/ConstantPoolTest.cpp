// The constant pool's slots, typed access and well-known entries, and the light reader of
// the input checks.
#include "classfile/ConstantPool.h"

#include "classfile/ClassFileUtil.h"
#include "tests/classfile/ClassFileTestSupport.h"

#include <gtest/gtest.h>

using namespace classfile_testing;
using testing_support::Utf8;

TEST(ConstantPool, LongTakesTwoSlotsAndTheNextEntryFollows) {
    ClassBuilder b; // entries 1 to 4: this and super class
    // Long and double entries take two indexes in the class file format. With 1 to 4 in use the
    // long gets 5 and blocks 6, so the integer after it lands on 7.
    uint16_t wide = b.Long(-2);
    ASSERT_EQ(wide, 5);
    uint16_t next = b.Integer(9);
    ASSERT_EQ(next, 7);
    ClassFile classFile;
    ASSERT_EQ(Read(b.Build(), classFile).exception, "");
    const ConstantPool& pool = classFile.constantPool;
    EXPECT_EQ(pool.GetConstantLong(5)->value, -2);
    // The second half of the long is a valid index that holds no constant, so it answers null
    // instead of throwing. Slot 0 behaves the same way.
    EXPECT_EQ(pool.GetConstant(6), nullptr);
    EXPECT_EQ(pool.GetConstantInteger(7)->value, 9);
    EXPECT_EQ(pool.GetConstant(0), nullptr);
}

TEST(ConstantPool, DoubleAsLastEntryAddsTwoSlots) {
    ClassBuilder b;
    // These are the raw IEEE 754 bits of 2.0: the exponent field 0x400 is 1024, less the bias of
    // 1023 gives 1, and the fraction is zero.
    b.Double(0x4000000000000000ull);
    // The file's pool count is 7; the double at 5 makes the pool hold 8 slots before the
    // well-known entries are appended behind it.
    ClassFile classFile;
    ASSERT_EQ(Read(b.Build(), classFile).exception, "");
    const ConstantPool& pool = classFile.constantPool;
    EXPECT_EQ(pool.GetConstantDouble(5)->value, 2.0);
    EXPECT_EQ(pool.GetConstant(6), nullptr);
    EXPECT_EQ(Text(pool, pool.GetInstanceConstructorIndex()), "<init>");
    // The double occupies 5 and 6, so the first appended entry lands on 7. A reader that gave the
    // last double a single slot would put it on 6.
    EXPECT_EQ(pool.GetInstanceConstructorIndex(), 7u);
}

TEST(ConstantPool, MissingWellKnownEntriesAreAppendedInOrder) {
    ClassBuilder b; // holds "a/b/C" and "java/lang/Object" only
    ClassFile classFile;
    ASSERT_EQ(Read(b.Build(), classFile).exception, "");
    const ConstantPool& pool = classFile.constantPool;
    // "<init>", "Ljava/lang/Deprecated;", "toString", "valueOf", "append" come first; Object
    // exists already, then String, StringBuffer and StringBuilder need a name and a class each.
    EXPECT_EQ(pool.GetInstanceConstructorIndex(), 5u);
    EXPECT_EQ(pool.GetAppendIndex(), 9u);
    // Entry 4 comes from the file itself. Because it is reused and not added again, the String
    // entries follow directly after append.
    EXPECT_EQ(pool.GetObjectClassIndex(), 4u);
    EXPECT_EQ(pool.GetStringClassIndex(), 11u);
    EXPECT_EQ(pool.GetStringBuilderClassIndex(), 15u);
    EXPECT_EQ(pool.GetThisLocalVariableNameIndex(), 16u);
    EXPECT_EQ(pool.GetCodeAttributeNameIndex(), 18u);
    EXPECT_EQ(Text(pool, pool.GetCodeAttributeNameIndex()), "Code");
    // Synthetic is the last entry appended, so this line also fails if something is added behind
    // it.
    EXPECT_EQ(pool.GetSyntheticAttributeNameIndex(), pool.GetCount() - 1);
    EXPECT_EQ(Text(pool, pool.GetSyntheticAttributeNameIndex()), "Synthetic");
}

TEST(ConstantPool, AccessorsCheckIndexAndKind) {
    ConstantPool pool;
    // Index 0 is reserved in a constant pool and means no entry. Filling it first makes the real
    // entries start at 1: the text is 1, the class 2, the nameless class 3, and the count 4.
    pool.AddConstant(nullptr);
    uint32_t text = pool.AddConstant(new ConstantUtf8(wxS("java/util/List")));
    uint32_t cls = pool.AddConstant(new ConstantClass(text));
    // A class whose name index is 0 points at the reserved slot; its name reads as empty text
    // instead of raising an error.
    uint32_t emptyName = pool.AddConstant(new ConstantClass(0));
    uint32_t count = pool.GetCount();

    EXPECT_TRUE(pool.GetConstantUtf8Text(0).empty());
    EXPECT_TRUE(pool.GetConstantClassName(0).empty());
    EXPECT_TRUE(pool.GetConstantClassName(emptyName).empty());
    EXPECT_EQ(Utf8(pool.GetConstantClassName(cls)), "java/util/List");
    EXPECT_EQ(pool.GetConstantClass(0), nullptr);

    // Two kinds of failure are kept apart. An index at or past the count is out of bounds, and is
    // reported that way by the typed accessors too, while a valid index holding another kind of
    // constant is a deserialization error.
    struct Case {
        const char* name;
        std::function<void()> access;
        const char* exception;
        const char* message;
    };
    const Case cases[] = {
        {"past the end", [&] { pool.GetConstant(count); }, "OutOfBoundException", "Index out of bounds"},
        {"typed past the end", [&] { pool.GetConstantUtf8(count + 5); }, "OutOfBoundException",
         "Index out of bounds"},
        {"class read as UTF-8", [&] { pool.GetConstantUtf8Text(cls); }, "DeserializationException",
         "Invalid constant pool entry."},
        {"UTF-8 read as class", [&] { pool.GetConstantClassName(text); }, "DeserializationException",
         "Invalid constant pool entry."},
        {"UTF-8 read as method", [&] { pool.GetConstantMethodref(text); }, "DeserializationException",
         "Invalid constant pool entry."},
        {"class read as value", [&] { pool.GetConstantValue(cls); }, "DeserializationException",
         "Invalid constant pool entry."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Catch runs the access and returns the exception's name and message as text, so one loop
        // can compare failures of different types.
        ReadOutcome outcome = Catch(c.access);
        EXPECT_EQ(outcome.exception, c.exception);
        EXPECT_EQ(outcome.message, c.message);
    }
}

TEST(ConstantPool, FindOrAddReusesLaterEntries) {
    ConstantPool pool;
    pool.AddConstant(nullptr);
    uint32_t first = pool.AddConstant(new ConstantUtf8(wxS("x")));
    // AddConstant does not look for an equal entry, so the same text now sits at both 1 and 2.
    // FindOrAddUtf8 must then answer the later one, 2.
    uint32_t second = pool.AddConstant(new ConstantUtf8(wxS("x")));
    EXPECT_EQ(pool.FindOrAddUtf8(wxS("x")), second);
    EXPECT_NE(first, second);
    // No entry holds this text yet, so it is appended at 3. The class made for it is appended at
    // 4, and asking again returns that same 4.
    uint32_t added = pool.FindOrAddUtf8(wxS("y"));
    EXPECT_EQ(added, pool.GetCount() - 1);
    uint32_t cls = pool.FindOrAddClass(added);
    EXPECT_EQ(pool.FindOrAddClass(added), cls);
    EXPECT_EQ(pool.GetConstantClass(cls)->nameIndex, added);
}

TEST(ClassFileReader, ReadsDynamicModuleAndPackageEntries) {
    ClassBuilder b;
    uint16_t name = b.Utf8("value");
    uint16_t type = b.Utf8("I");
    // Each index is written as a zero high byte and a low byte, which works as long as indexes
    // stay below 256. Here name is 5, type 6 and this entry 7. An entry must be added before
    // anything refers to its index.
    uint16_t nameAndType = b.Entry(12, {0, uint8_t(name), 0, uint8_t(type)});
    uint16_t dynamic = b.Entry(17, {0, 3, 0, uint8_t(nameAndType)});
    // The inner call runs first, so the name is already in the pool when the module entry that
    // refers to it is written. The package below works the same way.
    uint16_t module = b.Entry(19, {0, uint8_t(b.Utf8("my.module"))});
    uint16_t package = b.Entry(20, {0, uint8_t(b.Utf8("my/pkg"))});
    ClassFile classFile;
    ASSERT_EQ(Read(b.Build(), classFile).exception, "");
    const ConstantPool& pool = classFile.constantPool;
    ConstantDynamic* d = pool.GetConstantDynamic(dynamic);
    EXPECT_EQ(d->tag, Constant::kDynamic);
    EXPECT_EQ(d->bootstrapMethodAttrIndex, 3u);
    EXPECT_EQ(d->nameAndTypeIndex, nameAndType);
    EXPECT_EQ(Text(pool, pool.GetConstantModule(module)->nameIndex), "my.module");
    EXPECT_EQ(Text(pool, pool.GetConstantPackage(package)->nameIndex), "my/pkg");
    // Dynamic and InvokeDynamic entries have the same layout and differ in their tag. The accessor
    // has to compare the tag, or it would hand out the wrong kind.
    EXPECT_EQ(Catch([&] { pool.GetConstantInvokeDynamic(dynamic); }).exception, "DeserializationException");
}

TEST(ClassFileReader, AttributeNamedByAnEarlierDuplicateTextIsStillRecognised) {
    ClassBuilder b;
    // The same text is stored twice under different indexes. A reader that compared an attribute's
    // name index with a single known index would miss one of the two, so recognition has to go by
    // the text.
    uint16_t earlyCode = b.Utf8("Code");
    uint16_t method = b.Utf8("m");
    uint16_t descriptor = b.Utf8("()V");
    uint16_t lateCode = b.Utf8("Code");
    ASSERT_NE(earlyCode, lateCode);
    ByteWriter attributes;
    // Two Code attributes: the method uses the last one.
    attributes.U2(2);
    // The two bodies differ in code length, one byte here and two in the next, so the size checked
    // at the end shows which of them the method took.
    attributes.Attribute(earlyCode, {0, 1, 0, 1, 0, 0, 0, 1, 0xB1, 0, 0, 0, 0});
    attributes.Attribute(lateCode, {0, 1, 0, 1, 0, 0, 0, 2, 0x03, 0xAC, 0, 0, 0, 0});
    b.AddMethod(0x0001, method, descriptor, attributes.bytes);
    ClassFile classFile;
    ASSERT_EQ(Read(b.Build(), classFile).exception, "");
    Method* m = classFile.methods[0];
    EXPECT_EQ(m->attributes[0]->kind, Attribute::kCode);
    EXPECT_EQ(m->attributes[1]->kind, Attribute::kCode);
    ASSERT_NE(m->code, nullptr);
    EXPECT_EQ(m->code->GetSize(), 2u);
}

TEST(ClassFileReader, SkipsUnknownAttributesAndKeepsTheirName) {
    ClassBuilder b;
    uint16_t vendor = b.Utf8("VendorData");
    // The thousand bytes must be skipped by the attribute's stated length. If the reader stopped
    // short or went too far, the Deprecated attribute behind them would not be recognised.
    b.AddClassAttribute(vendor, Bytes(1000, 0xAB));
    b.AddClassAttribute(b.Utf8("Deprecated"), {});
    Bytes bytes = b.Build();
    bytes.insert(bytes.end(), {0xDE, 0xAD}); // bytes after the last attribute are ignored
    ClassFile classFile;
    ASSERT_EQ(Read(bytes, classFile).exception, "");
    ASSERT_EQ(classFile.attributes.GetSize(), 2u);
    EXPECT_EQ(classFile.attributes[0]->kind, Attribute::kUnknown);
    EXPECT_EQ(classFile.attributes[0]->nameIndex, vendor);
    EXPECT_TRUE(classFile.IsDeprecated());
}

// One row per combination of name, superclass, interface and table entry. An anonymous class takes
// its interface as its type when its superclass is java/lang/Object, and otherwise its superclass:
// Outer$12 extends a/b/Base, so Base wins over Runnable. The signature is empty for classes that
// are not anonymous.
TEST(ClassFileReader, DerivesNamesAndTheAnonymousTypeSignature) {
    // listed: the class has its own row in its InnerClasses table, which alone makes it a
    // nested class; a "$" in the name of a class without one (shaded, generated) does not.
    struct Case {
        const char* name;
        const char* super;
        const char* interface;
        const char* package;
        bool listed;
        bool inner;
        const char* anonymous;
    };
    const Case cases[] = {
        {"a/b/Outer$1", "java/lang/Object", "java/lang/Runnable", "a/b", true, true, "Ljava/lang/Runnable;"},
        {"a/b/Outer$1", "java/lang/Object", nullptr, "a/b", true, true, "Ljava/lang/Object;"},
        {"a/b/Outer$12", "a/b/Base", "java/lang/Runnable", "a/b", true, true, "La/b/Base;"},
        {"a/b/Outer$1$Named", "java/lang/Object", nullptr, "a/b", true, true, ""},
        {"a/b/Outer$Inner", "java/lang/Object", nullptr, "a/b", true, true, ""},
        {"a/b/Outer", "java/lang/Object", nullptr, "a/b", false, false, ""},
        {"Top$2", "java/lang/Thread", nullptr, "", true, true, "Ljava/lang/Thread;"},
        {"java/lang/Object", "", nullptr, "java/lang", false, false, ""},
        {"a/b/$ClassWriter", "a/b/$ClassVisitor", nullptr, "a/b", false, false, ""},
        {"a/b/Outer$1", "java/lang/Object", nullptr, "a/b", false, false, ""},
        {"a/b/Gen$Proxy", "java/lang/Object", nullptr, "a/b", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClassBuilder b(c.name, c.super);
        if (c.interface != nullptr)
            b.AddInterface(b.Class(c.interface));
        if (c.listed) {
            ByteWriter body;
            // One row: the class itself, then zeros for outer class, simple name and flags.
            // Outer$Inner gets the same zeros as Outer$1 yet is not expected to be anonymous, so
            // the digits after the last $ must decide that, not the zeros.
            body.U2(1).U2(b.thisClass).U2(0).U2(0).U2(0);
            b.AddClassAttribute(b.Utf8("InnerClasses"), body.bytes);
        }
        ClassFile classFile;
        ASSERT_EQ(Read(b.Build(), classFile).exception, "");
        EXPECT_EQ(Utf8(classFile.thisClassName), c.name);
        EXPECT_EQ(Utf8(classFile.superClassName), c.super);
        EXPECT_EQ(Utf8(classFile.thisClassSignature), std::string("L") + c.name + ";");
        EXPECT_EQ(Utf8(classFile.packageName), c.package);
        EXPECT_EQ(classFile.isInnerClass, c.inner);
        EXPECT_EQ(Utf8(classFile.anonymousTypeSignature), c.anonymous);
    }
}

TEST(ClassFileReader, StaticInitialiserIsTheLastStaticClinit) {
    ClassBuilder b;
    uint16_t clinit = b.Utf8("<clinit>");
    uint16_t descriptor = b.Utf8("()V");
    b.AddMethod(0x0008, clinit, descriptor);
    b.AddMethod(0x0008, clinit, descriptor);
    // Placed last on purpose: a search that took the last method of this name without testing the
    // static flag would pick methods[2] instead of methods[1].
    b.AddMethod(0x0000, clinit, descriptor); // not static: never the initialiser
    ClassFile classFile;
    ASSERT_EQ(Read(b.Build(), classFile).exception, "");
    EXPECT_EQ(classFile.staticInitializer, classFile.methods[1]);
}

// The light reader keeps the array positions of the file, so class entries can still be followed
// by index, but leaves null where it skipped an entry. Callers have to test a slot for null before
// using it.
TEST(DeserializeConstants, KeepsUtf8AndClassEntriesAndSkipsTheRest) {
    ByteWriter w;
    // A pool count is one more than the highest index, so the slots are 0 to 13. The double at 13
    // would need 14 as its second slot, which lies outside the array; the reader must end there
    // without touching it.
    w.U2(14);
    w.U1(5).U8(1);                      // 1-2 long
    w.U1(1).U2(3).Raw({'a', '/', 'B'}); // 3
    w.U1(7).U2(3);                      // 4
    w.U1(15).U1(6).U2(4);               // 5 method handle
    w.U1(16).U2(3);                     // 6 method type
    w.U1(17).U4(0);                     // 7 dynamic
    w.U1(18).U4(0);                     // 8 invokedynamic
    w.U1(19).U2(3);                     // 9 module
    w.U1(20).U2(3);                     // 10 package
    w.U1(3).U4(7);                      // 11 integer
    w.U1(8).U2(3);                      // 12 string
    w.U1(6).U8(0);                      // 13 double, last entry
    w.U2(0xABCD);                       // the access flags, which the light reader leaves alone
    // The stream reads straight from the writer's buffer without copying it, so w has to stay
    // alive and unchanged while the stream is in use.
    wxMemoryInputStream stream(w.bytes.data(), w.bytes.size());
    ClassFileInput input(&stream);
    PtrArray<Constant> constants;
    ASSERT_EQ(Catch([&] { ClassFileUtil::DeserializeConstants(input, constants); }).exception, "");
    ASSERT_EQ(constants.GetSize(), 14u);
    EXPECT_EQ(Utf8(static_cast<ConstantUtf8*>(constants[3])->text), "a/B");
    EXPECT_EQ(static_cast<ConstantClass*>(constants[4])->nameIndex, 3u);
    for (uint32_t i : {0u, 1u, 2u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u})
        EXPECT_EQ(constants[i], nullptr) << i;
    // Reading the marker intact proves that each skipped entry was consumed at its exact width;
    // one byte too many or too few would give another value.
    EXPECT_EQ(input.ReadUnsignedShort(), 0xABCD);
}

TEST(DeserializeConstants, RejectsUnknownTags) {
    // These are values the format gives no meaning as a tag, among them the gaps between valid
    // tags and the first value above the highest, 20.
    for (uint8_t tag : {0, 2, 13, 14, 21, 255}) {
        SCOPED_TRACE(int(tag));
        // The count of 3 announces entries 1 and 2. Entry 1 is the valid text x, and the tag under
        // test starts entry 2. The zeros behind it ensure that the failure comes from the tag and
        // not from the data running out.
        Bytes bytes = {0, 3, 1, 0, 1, 'x', tag, 0, 0, 0, 0};
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        ClassFileInput input(&stream);
        PtrArray<Constant> constants;
        ReadOutcome outcome = Catch([&] { ClassFileUtil::DeserializeConstants(input, constants); });
        EXPECT_EQ(outcome.exception, "DeserializationException");
        EXPECT_EQ(outcome.message, "ClassFileUtil::DeserializeConstants: Invalid constant pool entry.");
    }
    // The text claims nine bytes but one follows. Running out of data is an IOException, distinct
    // from the error for a bad tag.
    Bytes truncated = {0, 3, 1, 0, 9, 'x'};
    wxMemoryInputStream stream(truncated.data(), truncated.size());
    ClassFileInput input(&stream);
    PtrArray<Constant> constants;
    EXPECT_EQ(Catch([&] { ClassFileUtil::DeserializeConstants(input, constants); }).exception, "IOException");
}

TEST(DeserializeConstants, FindsTheClassNameOfARealClass) {
    Bytes bytes =
        testing_support::ReadFileBytes(testing_support::FixturePath("g", "fixtures/classfile/Dynamic.class"));
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    ClassFileInput input(&stream);
    // Eight bytes come before the pool: the magic number, then the minor and major version, read
    // here as one four-byte value.
    input.ReadUnsignedInt();
    input.ReadUnsignedInt();
    PtrArray<Constant> constants;
    ClassFileUtil::DeserializeConstants(input, constants);
    // The access flags sit between the pool and this_class. They have to be read past, or the
    // flags would be used as a pool index.
    input.ReadUnsignedShort();
    uint16_t thisClass = input.ReadUnsignedShort();
    // The name takes two steps: this_class leads to a class entry, and its nameIndex to the text.
    // The casts check nothing, so they hold only because the format fixes which kind of entry each
    // index refers to.
    auto* cls = static_cast<ConstantClass*>(constants[thisClass]);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(Utf8(static_cast<ConstantUtf8*>(constants[cls->nameIndex])->text),
              "fixtures/classfile/Dynamic");
}
