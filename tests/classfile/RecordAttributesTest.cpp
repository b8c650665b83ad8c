// The Record and PermittedSubclasses attributes: read from javac's class files, bounded and
// checked like every other attribute when the bytes are malformed.
#include "classfile/ClassFileUtil.h"
#include "loader/DirectoryLoader.h"

#include "tests/classfile/ClassFileTestSupport.h"

#include <gtest/gtest.h>

using namespace classfile_testing;

namespace {

// Checks how the class reader treats Record and PermittedSubclasses attributes, in bytes built by
// hand and in compiled fixtures. RecordBody, OneAttribute and PermittedBody write attribute bodies
// whose stated count or length can be made to disagree with the content, and kCases pairs each
// such class with the exception and message it must produce. The fixture tests then resolve the
// pool indexes that were read back into names and descriptors. A last test loads classes through a
// directory to see where their access flags come from.
std::string Text(const ClassFile& classFile, uint32_t index) {
    return testing_support::Utf8(classFile.constantPool.GetConstantUtf8Text(index));
}

// A Record body: the count, then per component its name, descriptor and attribute list.
struct Component {
    uint16_t name, descriptor;
    // Two zero bytes are an attribute count of 0, so a component without this member given is
    // complete.
    Bytes attributes = {0, 0};
};

// A negative statedCount writes the true count. Any other value replaces the number only, and the
// components that follow stay as they are.
Bytes RecordBody(const std::vector<Component>& components, int32_t statedCount = -1) {
    ByteWriter w;
    w.U2(statedCount < 0 ? uint32_t(components.size()) : uint32_t(statedCount));
    for (const Component& c : components)
        w.U2(c.name).U2(c.descriptor).Raw(c.attributes);
    return w.bytes;
}

// A complete attribute list with a single entry, as a component carries it. With a statedLength
// the header claims that many bytes while the body keeps its real size.
Bytes OneAttribute(uint16_t name, const Bytes& body, int64_t statedLength = -1) {
    ByteWriter w;
    w.U2(1).Attribute(name, body, statedLength);
    return w.bytes;
}

// Takes bare pool indexes, so a case can pass 0, an index past the pool or an entry of the wrong
// kind.
Bytes PermittedBody(const std::vector<uint16_t>& classes, int32_t statedCount = -1) {
    ByteWriter w;
    w.U2(statedCount < 0 ? uint32_t(classes.size()) : uint32_t(statedCount));
    for (uint16_t c : classes)
        w.U2(c);
    return w.bytes;
}

struct Case {
    const char* name;
    // A function rather than finished bytes, so the class is built inside the loop, under the
    // trace that names the case.
    std::function<Bytes()> build;
    const char* exception; // "" when the class reads
    const char* message;
};

const Case kCases[] = {
    {"record whose count claims more components than it holds",
     [] {
         ClassBuilder b;
         // The body is 8 bytes: the count, then name, descriptor and attribute count of one
         // component. The second component claimed would start right at the end.
         b.AddClassAttribute(b.Utf8("Record"), RecordBody({{b.Utf8("x"), b.Utf8("I")}}, 2));
         return b.Build();
     },
     "DeserializationException", "Invalid attribute length"},
    {"record with a byte after its components",
     [] {
         ClassBuilder b;
         Bytes body = RecordBody({{b.Utf8("x"), b.Utf8("I")}});
         // A ninth byte after a body that is complete at 8: an attribute must be used up exactly,
         // not merely be long enough.
         body.push_back(0);
         b.AddClassAttribute(b.Utf8("Record"), body);
         return b.Build();
     },
     "DeserializationException", "Invalid attribute length"},
    {"empty record attribute",
     [] {
         ClassBuilder b;
         // Not even the two bytes of the component count are there.
         b.AddClassAttribute(b.Utf8("Record"), {});
         return b.Build();
     },
     "DeserializationException", "Invalid attribute length"},
    {"record component without a name",
     [] {
         ClassBuilder b;
         // Index 0 never refers to a constant pool entry.
         b.AddClassAttribute(b.Utf8("Record"), RecordBody({{0, b.Utf8("I")}}));
         return b.Build();
     },
     "DeserializationException", "Invalid constant pool entry."},
    {"record component whose descriptor is a class entry",
     [] {
         ClassBuilder b;
         // The index lies inside the pool, so it is the kind of entry that has to be checked: a
         // descriptor must be a text.
         b.AddClassAttribute(b.Utf8("Record"), RecordBody({{b.Utf8("x"), b.Class("p/Q")}}));
         return b.Build();
     },
     "DeserializationException", "Invalid constant pool entry."},
    {"record component whose attribute runs past the record",
     [] {
         ClassBuilder b;
         uint16_t signature = b.Utf8("Signature");
         // The Signature claims 40 bytes but only 2 follow. The Record attribute's own length is
         // correct, so the nested length must be held against the bytes left in it.
         Component c{b.Utf8("x"), b.Utf8("I"), OneAttribute(signature, {0, 1}, 40)};
         b.AddClassAttribute(b.Utf8("Record"), RecordBody({c}));
         return b.Build();
     },
     "DeserializationException", "Invalid attribute length"},
    {"record component with a Signature attribute of length 3",
     [] {
         ClassBuilder b;
         uint16_t signature = b.Utf8("Signature");
         // All 3 bytes are present and the lengths agree with each other. What fails is the fixed
         // size, since a Signature body is a single two-byte index.
         Component c{b.Utf8("x"), b.Utf8("I"), OneAttribute(signature, {0, 1, 0})};
         b.AddClassAttribute(b.Utf8("Record"), RecordBody({c}));
         return b.Build();
     },
     "DeserializationException", "Invalid attribute length"},
    {"record component attribute count of 65535",
     [] {
         ClassBuilder b;
         // The count is the last thing in the record, so the first of the 65535 attributes already
         // has no bytes.
         Component c{b.Utf8("x"), b.Utf8("I"), {0xFF, 0xFF}};
         b.AddClassAttribute(b.Utf8("Record"), RecordBody({c}));
         return b.Build();
     },
     "DeserializationException", "Invalid attribute length"},
    {"record component with an unknown attribute of 1000 bytes reads",
     [] {
         ClassBuilder b;
         // The counterpart to the failing cases: an attribute with an unknown name is no error as
         // long as its length fits.
         Component c{b.Utf8("x"), b.Utf8("I"), OneAttribute(b.Utf8("Vendor"), Bytes(1000, 7))};
         b.AddClassAttribute(b.Utf8("Record"), RecordBody({c}));
         return b.Build();
     },
     "", ""},
    {"permitted subclasses counted beyond the attribute",
     [] {
         ClassBuilder b;
         // Three indexes would need 2 + 3 * 2 = 8 bytes, and the body has 4.
         b.AddClassAttribute(b.Utf8("PermittedSubclasses"), PermittedBody({b.Class("a/b/D")}, 3));
         return b.Build();
     },
     "DeserializationException", "Invalid attribute length"},
    {"permitted subclasses count of 65535 in four bytes",
     [] {
         ClassBuilder b;
         // The largest count would need 2 + 65535 * 2 = 131072 bytes, so it must not be believed
         // before it is compared with the length.
         b.AddClassAttribute(b.Utf8("PermittedSubclasses"), PermittedBody({b.Class("a/b/D")}, 0xFFFF));
         return b.Build();
     },
     "DeserializationException", "Invalid attribute length"},
    {"permitted subclass that is a text, not a class",
     [] {
         ClassBuilder b;
         // The text is spelled like a class name, but the entry must be a class entry that refers
         // to such a text.
         b.AddClassAttribute(b.Utf8("PermittedSubclasses"), PermittedBody({b.Utf8("a/b/D")}));
         return b.Build();
     },
     "DeserializationException", "Invalid constant pool entry."},
    {"permitted subclass index 0",
     [] {
         ClassBuilder b;
         b.AddClassAttribute(b.Utf8("PermittedSubclasses"), PermittedBody({0}));
         return b.Build();
     },
     "DeserializationException", "Invalid constant pool entry."},
    {"permitted subclass outside the pool",
     [] {
         ClassBuilder b;
         // 32767 is far past the end of this small pool, and that is reported with another
         // exception than an entry of the wrong kind.
         b.AddClassAttribute(b.Utf8("PermittedSubclasses"), PermittedBody({0x7FFF}));
         return b.Build();
     },
     "OutOfBoundException", "Index out of bounds"},
};

} // namespace

TEST(RecordAttributes, MalformedVariantsFailWithTheReadersMessage) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ClassFile classFile;
        ReadOutcome outcome = Read(c.build(), classFile);
        EXPECT_EQ(outcome.exception, c.exception);
        EXPECT_EQ(outcome.message, c.message);
    }
}

TEST(RecordAttributes, ComponentsOfAGenericRecordWithTheirSignaturesAndAnnotations) {
    std::unique_ptr<ClassFile> pair = ReadFixture("g", "fixtures/java17/Records$Pair.class");
    const AttributeRecord* record = pair->GetRecordAttribute();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->components.GetSize(), 2u);
    EXPECT_EQ(Text(*pair, record->components[0]->nameIndex), "first");
    // The descriptor holds the erased type; a component's type arguments survive only in its
    // Signature, as checked for the second one below.
    EXPECT_EQ(Text(*pair, record->components[0]->descriptorIndex), "Ljava/lang/Object;");
    EXPECT_EQ(Text(*pair, record->components[1]->nameIndex), "second");
    EXPECT_EQ(Text(*pair, record->components[1]->descriptorIndex), "Ljava/util/List;");
    const auto* signature =
        static_cast<const AttributeSignature*>(record->components[1]->FindAttribute(Attribute::kSignature));
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(Text(*pair, signature->signatureIndex), "Ljava/util/List<TB;>;");
    EXPECT_EQ(pair->GetPermittedSubclassesAttribute(), nullptr);

    std::unique_ptr<ClassFile> measured = ReadFixture("g", "fixtures/java17/Records$Measured.class");
    const auto* annotations = static_cast<const AttributeAnnotations*>(
        measured->GetRecordAttribute()->components[0]->FindAttribute(Attribute::kRuntimeVisibleAnnotations));
    ASSERT_NE(annotations, nullptr);
    ASSERT_EQ(annotations->annotations.GetSize(), 1u);
    EXPECT_EQ(Text(*measured, annotations->annotations[0]->typeIndex), "Lfixtures/java17/Records$Unit;");

    std::unique_ptr<ClassFile> empty = ReadFixture("g", "fixtures/java17/Records$Empty.class");
    // A record without components still has the attribute, so callers must tell an empty list from
    // nullptr, the answer for a class that is no record.
    ASSERT_NE(empty->GetRecordAttribute(), nullptr);
    EXPECT_EQ(empty->GetRecordAttribute()->components.GetSize(), 0u);
}

TEST(RecordAttributes, PermittedSubclassesInFileOrder) {
    std::unique_ptr<ClassFile> shapes = ReadFixture("g", "fixtures/java17/Shapes.class");
    const AttributePermittedSubclasses* permitted = shapes->GetPermittedSubclassesAttribute();
    ASSERT_NE(permitted, nullptr);
    std::vector<std::string> names;
    for (uint32_t index : permitted->classes)
        names.push_back(testing_support::Utf8(shapes->constantPool.GetConstantClassName(index)));
    EXPECT_EQ(names, (std::vector<std::string>{"fixtures/java17/Shapes$Circle",
                                               "fixtures/java17/Shapes$Polygon", "fixtures/java17/Square"}));
    EXPECT_EQ(shapes->GetRecordAttribute(), nullptr);
}

TEST(RecordAttributes, AMemberClassOpenedOnItsOwnTakesTheFlagsOfItsOwnRow) {
    // The file says final only; the row says static final (and private where declared so).
    DirectoryLoader loader(wxString::FromUTF8(std::string(VORLEK_FIXTURE_DIR) + "/g"));
    for (const char* entry :
         {"fixtures/java17/Records$Point.class", "fixtures/java17/Shapes$Polygon$Free.class"}) {
        ClassFile classFile;
        ClassFileUtil::LoadClassFile(loader, wxString::FromUTF8(entry), classFile);
        // 0x0008 is static, which has no meaning in the flags of the class file itself, so finding
        // it proves that the InnerClasses row was used.
        EXPECT_NE(classFile.accessFlags & 0x0008, 0) << entry;
    }
    // A top-level class keeps the flags of its file.
    ClassFile square;
    ClassFileUtil::LoadClassFile(loader, wxT("fixtures/java17/Square.class"), square);
    EXPECT_EQ(square.accessFlags & 0x0008, 0);
    // 0x0010 is final; seeing it shows that the flags were read and not just left at zero.
    EXPECT_NE(square.accessFlags & 0x0010, 0);
}
