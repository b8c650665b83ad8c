// Malformed and hostile class files: each fails with a member of the exception family and
// the reader's message, never a crash, a hang or an unbounded allocation.
#include "classfile/ClassFileUtil.h"

#include "tests/classfile/ClassFileTestSupport.h"

#include <gtest/gtest.h>

using namespace classfile_testing;

namespace {

// A Code attribute body around the given code bytes and code attributes (count included).
Bytes CodeBody(const Bytes& code, const Bytes& attributes = {0, 0}, uint32_t statedCodeLength = UINT32_MAX) {
    // UINT32_MAX stands for "state the real size"; another value lets a case claim a code length
    // that its bytes do not have. With one code byte and no attributes the body is 13 bytes: 2 for
    // the stack, 2 for the locals, 4 for the length, 1 of code, 2 for an empty exception table and
    // 2 for the attribute count.
    ByteWriter w;
    w.U2(1).U2(1).U4(statedCodeLength == UINT32_MAX ? uint32_t(code.size()) : statedCodeLength).Raw(code);
    w.U2(0).Raw(attributes);
    return w.bytes;
}

// One attribute in a counted attribute list.
Bytes AttributeList(uint16_t name, const Bytes& body, int64_t statedLength = -1) {
    // The count is fixed at 1. A stated length is passed on to the attribute header, so a case can
    // make it disagree with the body.
    ByteWriter w;
    w.U2(1).Attribute(name, body, statedLength);
    return w.bytes;
}

// A class with one method "m()V" carrying the given attributes.
Bytes ClassWithMethodAttributes(ClassBuilder& b, const std::function<Bytes(ClassBuilder&)>& attributes) {
    // The callback runs before AddMethod and Build because it adds its own names to the same
    // builder's constant pool, and the indexes it writes must exist in the class that Build
    // returns.
    uint16_t name = b.Utf8("m");
    uint16_t descriptor = b.Utf8("()V");
    Bytes list = attributes(b);
    b.AddMethod(0x0001, name, descriptor, list);
    return b.Build();
}

// A RuntimeVisibleAnnotations body with one annotation whose single element is nested
// `depth` annotations deep.
Bytes NestedAnnotations(uint16_t type, uint16_t element, uint32_t depth) {
    // Each level adds 7 bytes: the type, a pair count of 1, the element name and the tag '@',
    // whose value is the next annotation. The innermost one has no pairs. For depth 1 that gives 2
    // + 7 + 4 = 13 bytes, for depth 100000 it gives 700006.
    ByteWriter w;
    w.U2(1); // one annotation
    for (uint32_t i = 0; i < depth; ++i)
        w.U2(type).U2(1).U2(element).U1('@');
    w.U2(type).U2(0);
    return w.bytes;
}

/// The exception column of a case that the reader contains: it reads the class and keeps the
/// reason in place of the attribute.
const char* const kContained = "contained";

// The bytes are built by a function, so each case is made only when the test reaches it. The
// exception column holds either the expected exception name or kContained, and the message is
// compared as a whole.
struct MalformedCase {
    const char* name;
    std::function<Bytes()> build;
    const char* exception;
    const char* message;
};

// Pool indexes are often written as a zero byte followed by uint8_t(index): class files are
// big-endian, and the pools here are small enough for the high byte to be 0. A case that adds many
// entries would need both bytes. Where it can, a case keeps everything but one detail valid, so
// the expected message belongs to that detail.
const MalformedCase kCases[] = {
    {"bad magic",
     [] {
         ClassBuilder b;
         b.magic = 0xCAFEBABF;
         return b.Build();
     },
     "DeserializationException", "Invalid magic number."},
    {"empty file", [] { return Bytes(); }, "IOException", "Can not read unsigned int"},
    {"pool tag 2",
     [] {
         // The class file format assigns no constant to tag 2 or 13, and its highest tag is 20, so
         // 21 tests the value just past the end.
         ClassBuilder b;
         b.Entry(2, {0, 0});
         return b.Build();
     },
     "DeserializationException", "Invalid constant pool entry."},
    {"pool tag 13",
     [] {
         ClassBuilder b;
         b.Entry(13, {0, 0});
         return b.Build();
     },
     "DeserializationException", "Invalid constant pool entry."},
    {"pool tag 21",
     [] {
         ClassBuilder b;
         b.Entry(21, {0, 0});
         return b.Build();
     },
     "DeserializationException", "Invalid constant pool entry."},
    {"pool count past the end",
     [] {
         // The count promises far more entries than follow. The 10 bytes are the magic number, the
         // two version fields and the count itself. The reader therefore fails on the tag byte of
         // the fifth entry, not on a value that happens to follow.
         ClassBuilder b;
         b.poolCount = 0xFFFF;
         Bytes bytes = b.Build();
         bytes.resize(10 + 33); // just after the four entries the builder wrote
         return bytes;
     },
     "IOException", "Can not read byte"},
    {"this class outside the pool",
     [] {
         // An index beyond the pool gives a different exception than an index that hits an entry
         // of the wrong kind; the next case shows the second.
         ClassBuilder b;
         b.thisClass = 200;
         return b.Build();
     },
     "OutOfBoundException", "Index out of bounds"},
    {"this class names a UTF-8 entry",
     [] {
         ClassBuilder b;
         b.thisClass = 1;
         return b.Build();
     },
     "DeserializationException", "Invalid constant pool entry."},
    {"this class is 0",
     [] {
         // Index 0 is reserved in the format. It is reported as an invalid entry and not as out of
         // bounds.
         ClassBuilder b;
         b.thisClass = 0;
         return b.Build();
     },
     "DeserializationException", "Invalid constant pool entry."},
    {"super class names an integer",
     [] {
         ClassBuilder b;
         b.superClass = b.Integer(5);
         return b.Build();
     },
     "DeserializationException", "Invalid constant pool entry."},
    {"class entry names an integer",
     [] {
         ClassBuilder b;
         uint16_t integer = b.Integer(1);
         b.Entry(7, {0, uint8_t(integer)});
         return b.Build();
     },
     "DeserializationException", "Invalid constant pool entry."},
    {"class entry names the slot after a long",
     [] {
         // A long takes two pool indexes and the second is unusable. The index wide + 1 is inside
         // the pool but names no entry, so it must be refused like an entry of the wrong kind.
         ClassBuilder b;
         uint16_t wide = b.Long(1);
         b.Entry(7, {0, uint8_t(wide + 1)});
         return b.Build();
     },
     "DeserializationException", "Invalid constant pool entry."},
    {"method reference whose class is a string",
     [] {
         // Tag 10 is a method reference, whose first index must name a class (tag 7). Here it
         // names a string (tag 8), while its name and type (tag 12) has the right kind.
         ClassBuilder b;
         uint16_t text = b.Utf8("x");
         uint16_t string = b.Entry(8, {0, uint8_t(text)});
         uint16_t nameAndType = b.Entry(12, {0, uint8_t(text), 0, uint8_t(text)});
         b.Entry(10, {0, uint8_t(string), 0, uint8_t(nameAndType)});
         return b.Build();
     },
     "DeserializationException", "Invalid constant pool entry."},
    {"string entry outside the pool",
     [] {
         // The bytes 0x12 and 0x34 make index 4660, far beyond this small pool.
         ClassBuilder b;
         b.Entry(8, {0x12, 0x34});
         return b.Build();
     },
     "OutOfBoundException", "Index out of bounds"},
    {"method handle of kind 0",
     [] {
         // The handle points at a proper method reference, so only its kind is wrong: the format
         // defines kinds 1 to 9.
         ClassBuilder b;
         uint16_t text = b.Utf8("x");
         uint16_t nameAndType = b.Entry(12, {0, uint8_t(text), 0, uint8_t(text)});
         uint16_t method = b.Entry(10, {0, uint8_t(b.thisClass), 0, uint8_t(nameAndType)});
         b.Entry(15, {0, 0, uint8_t(method)});
         return b.Build();
     },
     "DeserializationException", "Invalid constant pool entry."},
    {"invokedynamic without a name and type",
     [] {
         // The first two bytes are the bootstrap method index. The last two should name a
         // name-and-type entry but lead to UTF-8 text.
         ClassBuilder b;
         uint16_t text = b.Utf8("x");
         b.Entry(18, {0, 0, 0, uint8_t(text)});
         return b.Build();
     },
     "DeserializationException", "Invalid constant pool entry."},
    {"interface names a UTF-8 entry",
     [] {
         ClassBuilder b;
         b.AddInterface(1);
         return b.Build();
     },
     "DeserializationException", "Invalid constant pool entry."},
    {"field name outside the pool",
     [] {
         ClassBuilder b;
         b.AddField(0, 99, b.Utf8("I"));
         return b.Build();
     },
     "OutOfBoundException", "Index out of bounds"},
    {"method descriptor names a class",
     [] {
         ClassBuilder b;
         b.AddMethod(0, b.Utf8("m"), b.thisClass);
         return b.Build();
     },
     "DeserializationException", "Invalid constant pool entry."},
    {"fields claimed but absent",
     [] {
         // The last six bytes are three counts of two bytes each. In their place comes a field
         // count of 65535 with nothing after it, so the first read of a field runs out of input.
         ClassBuilder b;
         Bytes bytes = b.Build();
         bytes.resize(bytes.size() - 6); // drop the counts of fields, methods, attributes
         bytes.push_back(0xFF);
         bytes.push_back(0xFF);
         return bytes;
     },
     "IOException", "Can not read unsigned short"},
    {"Deprecated attribute of length 1",
     [] {
         // Deprecated is only a marker and its length has to be 0; the same rule gives the
         // Synthetic case below.
         ClassBuilder b;
         b.AddClassAttribute(b.Utf8("Deprecated"), {0});
         return b.Build();
     },
     "DeserializationException", "Invalid attribute length"},
    {"Synthetic attribute of length 2",
     [] {
         ClassBuilder b;
         b.AddClassAttribute(b.Utf8("Synthetic"), {0, 0});
         return b.Build();
     },
     "DeserializationException", "Invalid attribute length"},
    {"SourceFile attribute of length 4",
     [] {
         // The first two bytes are a valid name index, so the only thing wrong is the stated
         // length of 4 where the format fixes 2.
         ClassBuilder b;
         uint16_t name = b.Utf8("SourceFile");
         b.AddClassAttribute(name, {0, uint8_t(name), 0, 0});
         return b.Build();
     },
     "DeserializationException", "Invalid attribute length"},
    {"Signature attribute of length 1",
     [] {
         ClassBuilder b;
         b.AddClassAttribute(b.Utf8("Signature"), {0});
         return b.Build();
     },
     "DeserializationException", "Invalid attribute length"},
    {"EnclosingMethod attribute of length 2",
     [] {
         ClassBuilder b;
         b.AddClassAttribute(b.Utf8("EnclosingMethod"), {0, 2});
         return b.Build();
     },
     "DeserializationException", "Invalid attribute length"},
    {"ConstantValue attribute of length 3",
     [] {
         // The value index is valid and the field is static final (0x0018); the third byte alone
         // makes the attribute fail.
         ClassBuilder b;
         uint16_t value = b.Integer(3);
         uint16_t attribute = b.Utf8("ConstantValue");
         b.AddField(0x0018, b.Utf8("X"), b.Utf8("I"), AttributeList(attribute, {0, uint8_t(value), 0}));
         return b.Build();
     },
     "DeserializationException", "Invalid attribute length"},
    {"Code attribute longer than its contents",
     [] {
         // The extra byte makes the stated length 14 while the contents end after 13. Leftover
         // bytes are an error, not skipped.
         ClassBuilder b;
         return ClassWithMethodAttributes(b, [](ClassBuilder& b) {
             Bytes body = CodeBody({0xB1});
             body.push_back(0);
             return AttributeList(b.Utf8("Code"), body);
         });
     },
     "DeserializationException", "Invalid attribute length"},
    {"Code attribute shorter than its contents",
     [] {
         // Three code bytes make a body of 15, but 13 are stated, so the contents run past the
         // attribute's end although the bytes are in the file.
         ClassBuilder b;
         return ClassWithMethodAttributes(b, [](ClassBuilder& b) {
             Bytes body = CodeBody({0xB1, 0xB1, 0xB1});
             return AttributeList(b.Utf8("Code"), body, int64_t(body.size()) - 2);
         });
     },
     "DeserializationException", "Invalid attribute length"},
    {"Code claiming 2^31 bytes of code",
     [] {
         // The stated attribute length is the claimed 2^31 code bytes plus the 12 bytes of the
         // other fields, so both lengths agree with each other. What stops the reader is the end
         // of the input.
         ClassBuilder b;
         return ClassWithMethodAttributes(b, [](ClassBuilder& b) {
             return AttributeList(b.Utf8("Code"), CodeBody({0xB1}, {0, 0}, 0x80000000u), 0x8000000Cll);
         });
     },
     "IOException", "Can not read buffer"},
    {"LineNumberTable with more rows than bytes",
     [] {
         // The row count 65535 at 4 bytes a row would need 262140 bytes, but only one row follows.
         // The length check catches this inside the attribute, before the input runs out.
         ClassBuilder b;
         return ClassWithMethodAttributes(b, [](ClassBuilder& b) {
             uint16_t code = b.Utf8("Code");
             Bytes lines = AttributeList(b.Utf8("LineNumberTable"), {0xFF, 0xFF, 0, 0, 0, 1});
             return AttributeList(code, CodeBody({0xB1}, lines));
         });
     },
     "DeserializationException", "Invalid attribute length"},
    {"Exceptions attribute with more rows than bytes",
     [] {
         // Three rows need 2 + 3 * 2 = 8 bytes, but the body has 4.
         ClassBuilder b;
         return ClassWithMethodAttributes(b, [](ClassBuilder& b) {
             return AttributeList(b.Utf8("Exceptions"), {0, 3, 0, uint8_t(b.thisClass)});
         });
     },
     "DeserializationException", "Invalid attribute length"},
    {"InnerClasses rows claimed past the file's end",
     [] {
         // The final two bytes, the class's attribute count, are replaced by a count of 1 and a
         // header. The length 2 + 8 * 1000 = 8002 fits the 1000 claimed rows, so the length check
         // has nothing to object to and reading the first row meets the end of the file.
         ClassBuilder b;
         uint16_t name = b.Utf8("InnerClasses");
         Bytes bytes = b.Build();
         ByteWriter w;
         w.Raw(Bytes(bytes.begin(), bytes.end() - 2)).U2(1).U2(name).U4(2 + 8 * 1000).U2(1000);
         return w.bytes;
     },
     "IOException", "Can not read unsigned short"},
    {"unknown attribute longer than the file",
     [] {
         // The reader has no structure to check for an unknown name and takes the contents as one
         // buffer, so the error is the failed read of nearly 4 GiB when only 10 bytes are there.
         ClassBuilder b;
         b.AddClassAttribute(b.Utf8("Vendor"), Bytes(10), 0xFFFFFFF0ll);
         return b.Build();
     },
     "IOException", "Can not read buffer"},
    {"element value tag x",
     [] {
         // The message gives the tag as a number: 'x' is 120.
         ClassBuilder b;
         uint16_t attribute = b.Utf8("RuntimeVisibleAnnotations");
         uint16_t type = b.Utf8("La/Ann;");
         uint16_t element = b.Utf8("v");
         b.AddClassAttribute(attribute, {0, 1, 0, uint8_t(type), 0, 1, 0, uint8_t(element), 'x', 0, 1});
         return b.Build();
     },
     kContained, "Invalid element value type: 120"},
    {"annotation pairs past the attribute's end",
     [] {
         // 0x7FFF claims 32767 pairs and none follows. Unlike a wrong length in the attributes
         // above, this one is contained: the class still reads.
         ClassBuilder b;
         uint16_t attribute = b.Utf8("RuntimeVisibleAnnotations");
         uint16_t type = b.Utf8("La/Ann;");
         b.AddClassAttribute(attribute, {0, 1, 0, uint8_t(type), 0x7F, 0xFF});
         return b.Build();
     },
     kContained, "Invalid attribute length"},
    {"annotations nested 100000 deep",
     [] {
         ClassBuilder b;
         uint16_t attribute = b.Utf8("RuntimeVisibleAnnotations");
         uint16_t type = b.Utf8("La/Ann;");
         uint16_t element = b.Utf8("v");
         b.AddClassAttribute(attribute, NestedAnnotations(type, element, 100000));
         return b.Build();
     },
     kContained, "Annotations nested too deeply"},
    {"arrays nested 100000 deep in an annotation default",
     [] {
         // Each level is the array tag with a count of 1, three bytes, so the value is 300003
         // bytes long with its innermost element. Here the attribute sits on a method, which is
         // why UnreadableReason also looks at the methods.
         ClassBuilder b;
         return ClassWithMethodAttributes(b, [](ClassBuilder& b) {
             ByteWriter w;
             for (int i = 0; i < 100000; ++i)
                 w.U1('[').U2(1);
             w.U1('c').U2(1);
             return AttributeList(b.Utf8("AnnotationDefault"), w.bytes);
         });
     },
     kContained, "Annotations nested too deeply"},
    {"Code attributes nested inside Code attributes",
     [] {
         // Each round wraps the list so far in another Code attribute and adds 19 bytes, 190002 in
         // the end. All the stated lengths are right, so only the depth is refused, and for Code
         // that fails the whole class.
         ClassBuilder b;
         return ClassWithMethodAttributes(b, [](ClassBuilder& b) {
             uint16_t code = b.Utf8("Code");
             Bytes list = {0, 0};
             for (int i = 0; i < 10000; ++i)
                 list = AttributeList(code, CodeBody({0xB1}, list));
             return list;
         });
     },
     "DeserializationException", "Attributes nested too deeply"},
};

} // namespace

// The reason an annotation attribute of the class or of a method could not be read, or "".
std::string UnreadableReason(const ClassFile& classFile) {
    // Searches the class's own attributes first and then those of each method, and returns the
    // first reason found. Attributes of fields and those inside a method's code are not searched.
    std::vector<const PtrArray<Attribute>*> lists = {&classFile.attributes};
    for (const Method* method : classFile.methods)
        if (method != nullptr)
            lists.push_back(&method->attributes);
    // A null attribute pointer needs no check of its own, because dynamic_cast of null gives null.
    for (const PtrArray<Attribute>* list : lists)
        for (const Attribute* attribute : *list)
            if (const auto* unreadable = dynamic_cast<const AttributeUnreadable*>(attribute))
                return testing_support::Utf8(unreadable->reason);
    return "";
}

TEST(ClassFileMalformed, EachFailsWithTheReadersMessage) {
    for (const MalformedCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ClassFile classFile;
        ReadOutcome outcome = Read(c.build(), classFile);
        // Compared as text, not as pointers, so the column may hold any string with the same
        // characters.
        if (std::string(c.exception) == kContained) {
            // A broken annotation costs only itself: the class reads, the reason is kept.
            EXPECT_EQ(outcome.exception, "") << outcome.message;
            EXPECT_EQ(UnreadableReason(classFile), c.message);
            continue;
        }
        EXPECT_EQ(outcome.exception, c.exception);
        EXPECT_EQ(outcome.message, c.message);
    }
}

TEST(ClassFileMalformed, HandMadeBaseClassReads) {
    // The table's cases are mutations of this class, so it must read cleanly.
    ClassBuilder b;
    ClassFile classFile;
    // The code is a single byte, 0xB1, the return instruction, which is why the size compared
    // below is 1.
    ReadOutcome outcome =
        Read(ClassWithMethodAttributes(
                 b, [](ClassBuilder& b) { return AttributeList(b.Utf8("Code"), CodeBody({0xB1})); }),
             classFile);
    ASSERT_EQ(outcome.exception, "") << outcome.message;
    EXPECT_EQ(testing_support::Utf8(classFile.thisClassName), "a/b/C");
    ASSERT_NE(classFile.methods[0]->code, nullptr);
    EXPECT_EQ(classFile.methods[0]->code->GetSize(), 1u);
}

TEST(ClassFileMalformed, EveryTruncationOfARealClassFails) {
    for (const char* entry : {"fixtures/classfile/Annotated.class", "fixtures/classfile/Nesting.class"}) {
        Bytes whole = testing_support::ReadFileBytes(testing_support::FixturePath("g", entry));
        // Starts with the empty input and stops one byte before the full size, so each cut removes
        // at least one byte.
        for (size_t length = 0; length < whole.size(); ++length) {
            ClassFile classFile;
            ReadOutcome outcome = Read(Bytes(whole.begin(), whole.begin() + length), classFile);
            // Lengths inside the file still describe the whole file, so only the input runs out.
            ASSERT_EQ(outcome.exception, "IOException") << entry << " cut at " << length;
            ASSERT_EQ(outcome.message.rfind("Can not read ", 0), 0u) << outcome.message;
        }
        // The uncut file has to read, or the failures in the loop would prove nothing about the
        // cuts.
        ClassFile classFile;
        EXPECT_EQ(Read(whole, classFile).exception, "");
    }
}

TEST(ClassFileMalformed, EverySingleByteCorruptionFailsCleanlyOrReads) {
    // Flipping any byte of a real class must never crash or leak (the sanitizer run checks),
    // and a failure is always one of the family.
    Bytes whole =
        testing_support::ReadFileBytes(testing_support::FixturePath("g", "fixtures/classfile/Nesting.class"));
    size_t failures = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        Bytes corrupt = whole;
        // XOR with 0xFF inverts all eight bits, so the byte is sure to change: 0x00 becomes 0xFF
        // and 0x0F becomes 0xF0.
        corrupt[i] ^= 0xFF;
        ClassFile classFile;
        ReadOutcome outcome = Read(corrupt, classFile);
        // Both outcomes are allowed, since a flipped byte may still give a readable class and then
        // the name is empty. Only the name "Exception" itself is refused.
        EXPECT_NE(outcome.exception, "Exception") << i;
        if (!outcome.exception.empty())
            ++failures;
    }
    // Guards against a loop that passes because nothing is ever rejected: more than a tenth of the
    // flips must fail, for example at least 51 of 500.
    EXPECT_GT(failures, whole.size() / 10);
}
