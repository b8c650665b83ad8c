// Reading class files compiled by javac from the fixture sources.
#include "classfile/ClassFileUtil.h"

#include "tests/classfile/ClassFileTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace classfile_testing;
using testing_support::Utf8;

namespace {

// Loads compiled class fixtures through ReadFixture, which parses the bytes and throws if reading
// raised an exception, then checks the resulting objects against what the Java source declares. A
// reader test keeps its ClassFile in a local unique_ptr and uses the fields, attributes and
// constants it finds while that is in scope. Members mostly hold indexes, so a name is checked by
// resolving its index in the constant pool of the same class file. Lookups return base types, and
// the casts rest on the requested attribute kind, a tag or the fixture's declarations. The last
// test reads no fixture and checks how a field replaces its initial value.
const char* const kAnnotated = "fixtures/classfile/Annotated.class";
const char* const kConstants = "fixtures/classfile/Constants.class";
const char* const kNesting = "fixtures/classfile/Nesting.class";

// A missing field throws, so a wrong name fails with that name in the message. A field that exists
// but has no constant gives null, as "counter" shows below, so callers that cast and dereference
// at once must name a constant field.
ConstantValue* ConstantOf(const ClassFile& classFile, const std::string& field) {
    Field* f = FindField(classFile, field);
    if (f == nullptr)
        throw std::runtime_error("no field " + field);
    return f->GetConstantValue(classFile.constantPool);
}

// Floats are compared by bit pattern because == can't do it: NaN never equals itself, and -0.0f ==
// 0.0f although their bits are 0x80000000 and 0. Copying with memcpy reads the bits without
// breaking the aliasing rules.
uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// The 64-bit counterpart of FloatBits: -0.0 gives 0x8000000000000000, and the smallest subnormal
// double gives 1.
uint64_t DoubleBits(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

// The annotation of that type among the annotations of an attribute.
Annotation* FindAnnotation(const ClassFile& classFile, const PtrArray<Annotation>& annotations,
                           const std::string& type) {
    // The type is compared in descriptor form, so callers pass "Lpkg/Name;" with the leading L and
    // the semicolon. The first match wins.
    for (Annotation* annotation : annotations)
        if (Text(classFile.constantPool, annotation->typeIndex) == type)
            return annotation;
    return nullptr;
}

// Finds only elements written out at the place of use. One left to its default isn't stored there
// but on the annotation type's own method, so it comes back as null here. The caller picks the
// cast from the element's kind.
ElementValue* Element(const ClassFile& classFile, const Annotation& annotation, const std::string& name) {
    for (ElementValuePair* pair : annotation.elementValuePairs)
        if (Text(classFile.constantPool, pair->elementNameIndex) == name)
            return pair->value;
    return nullptr;
}

} // namespace

TEST(ClassFileReader, ReadsClassHeaderAndDerivedNames) {
    auto simple = ReadFixture("g", "fixtures/Simple.class");
    // Major version 61 is Java 17.
    EXPECT_EQ(simple->majorVersion, 61);
    EXPECT_EQ(Utf8(simple->thisClassName), "fixtures/Simple");
    EXPECT_EQ(Utf8(simple->superClassName), "java/lang/Object");
    EXPECT_EQ(Utf8(simple->thisClassSignature), "Lfixtures/Simple;");
    EXPECT_EQ(Utf8(simple->packageName), "fixtures");
    // Being inner doesn't follow from having an InnerClasses attribute. This class has one, as
    // checked below, because the attribute also lists nested classes that a top-level class
    // declares or mentions.
    EXPECT_FALSE(simple->isInnerClass);
    EXPECT_TRUE(simple->anonymousTypeSignature.empty());
    ASSERT_EQ(simple->interfaces.GetSize(), 1u);
    EXPECT_EQ(Utf8(simple->constantPool.GetConstantClassName(simple->interfaces[0])), "java/io/Serializable");
    // The mask picks out the public flag, since javac sets other bits in the same word, such as
    // the super flag 0x0020.
    EXPECT_EQ(simple->accessFlags & 0x0001, 0x0001);
    ASSERT_NE(simple->GetInnerClassesAttribute(), nullptr);

    auto r8 = ReadFixture("r8", "fixtures/Simple.class");
    // Version 52 is Java 8. A second value shows that the version is read from the file.
    EXPECT_EQ(r8->majorVersion, 52);

    // An anonymous class is written as what it implements.
    auto anonymous = ReadFixture("g", "fixtures/Simple$1.class");
    EXPECT_TRUE(anonymous->isInnerClass);
    EXPECT_EQ(Utf8(anonymous->anonymousTypeSignature), "Ljava/lang/Runnable;");
    // An enum constant with its own body compiles to an anonymous subclass of the enum. It
    // implements no interface directly, so the signature names the superclass instead.
    auto enumBody = ReadFixture("g", "fixtures/classfile/Nesting$Color$1.class");
    EXPECT_EQ(Utf8(enumBody->anonymousTypeSignature), "Lfixtures/classfile/Nesting$Color;");
    // A named member class is inner too but not anonymous, so its anonymous signature stays empty.
    auto inner = ReadFixture("g", "fixtures/classfile/Nesting$Inner$Deeper.class");
    EXPECT_TRUE(inner->isInnerClass);
    EXPECT_TRUE(inner->anonymousTypeSignature.empty());
}

TEST(ClassFileReader, ReadsConstantValuesOfEveryKindBitExact) {
    auto c = ReadFixture("g", kConstants);
    EXPECT_EQ(static_cast<ConstantInteger*>(ConstantOf(*c, "MIN_INT"))->value, INT32_MIN);
    EXPECT_EQ(static_cast<ConstantLong*>(ConstantOf(*c, "MIN_LONG"))->value, INT64_MIN);
    // The low half, 0x89ABCDEF, has its top bit set. If it were sign-extended when joined to the
    // high half, 0x01234567, the upper digits would come out wrong.
    EXPECT_EQ(static_cast<ConstantLong*>(ConstantOf(*c, "BIG"))->value, 0x123456789ABCDEFLL);
    EXPECT_EQ(FloatBits(static_cast<ConstantFloat*>(ConstantOf(*c, "NAN_F"))->value), 0x7FC00000u);
    EXPECT_EQ(FloatBits(static_cast<ConstantFloat*>(ConstantOf(*c, "POS_INF_F"))->value), 0x7F800000u);
    EXPECT_EQ(FloatBits(static_cast<ConstantFloat*>(ConstantOf(*c, "NEG_ZERO_F"))->value), 0x80000000u);
    // Bit pattern 1 is the smallest subnormal, which would turn into 0 if subnormals were flushed
    // on the way.
    EXPECT_EQ(FloatBits(static_cast<ConstantFloat*>(ConstantOf(*c, "TINY_F"))->value), 1u);
    EXPECT_EQ(DoubleBits(static_cast<ConstantDouble*>(ConstantOf(*c, "NAN_D"))->value),
              0x7FF8000000000000ull);
    EXPECT_EQ(DoubleBits(static_cast<ConstantDouble*>(ConstantOf(*c, "NEG_INF_D"))->value),
              0xFFF0000000000000ull);
    EXPECT_EQ(DoubleBits(static_cast<ConstantDouble*>(ConstantOf(*c, "NEG_ZERO_D"))->value),
              0x8000000000000000ull);
    EXPECT_EQ(DoubleBits(static_cast<ConstantDouble*>(ConstantOf(*c, "TINY_D"))->value), 1ull);
    // The class file format has no constant entries for char, boolean, byte or short. They are
    // stored as Integer entries, hence the same cast for these four: true is 1, and the byte keeps
    // its sign as -128.
    EXPECT_EQ(static_cast<ConstantInteger*>(ConstantOf(*c, "CHAR"))->value, 0x20AC);
    EXPECT_EQ(static_cast<ConstantInteger*>(ConstantOf(*c, "FLAG"))->value, 1);
    EXPECT_EQ(static_cast<ConstantInteger*>(ConstantOf(*c, "BYTE"))->value, -128);
    EXPECT_EQ(static_cast<ConstantInteger*>(ConstantOf(*c, "SHORT"))->value, 32767);

    // Modified UTF-8: C0 80 is U+0000 and the smiley is a surrogate pair of two 3-byte forms.
    auto* text = static_cast<ConstantString*>(ConstantOf(*c, "TEXT"));
    ASSERT_EQ(text->tag, Constant::kString);
    // The zero character is added on its own because a C string literal passed to FromUTF8 would
    // end there. The smiley is given here in standard four-byte UTF-8, unlike its form in the
    // class file.
    wxString expected = wxString::FromUTF8("nul") + wxUniChar(0) +
                        wxString::FromUTF8(" euro\xE2\x82\xAC smile\xF0\x9F\x98\x80");
    EXPECT_TRUE(c->constantPool.GetConstantUtf8Text(text->stringIndex) == expected);
    auto* empty = static_cast<ConstantString*>(ConstantOf(*c, "EMPTY"));
    EXPECT_TRUE(c->constantPool.GetConstantUtf8Text(empty->stringIndex).empty());
    // A field without a ConstantValue attribute is a normal case and yields null rather than an
    // exception.
    EXPECT_EQ(FindField(*c, "counter")->GetConstantValue(c->constantPool), nullptr);

    // Every long and double is followed by an empty slot.
    uint32_t wide = 0;
    // Pool indexes start at 1, and the count is one more than the last index. A long or double
    // takes two slots, so i + 1 is still below the count even when it is the last entry.
    for (uint32_t i = 1; i < c->constantPool.GetCount(); ++i) {
        Constant* constant = c->constantPool.GetConstant(i);
        if (constant != nullptr && (constant->tag == Constant::kLong || constant->tag == Constant::kDouble)) {
            EXPECT_EQ(c->constantPool.GetConstant(i + 1), nullptr) << i;
            ++wide;
        }
    }
    // Without this lower bound the loop would also pass on a pool where no wide entry was
    // recognised.
    EXPECT_GE(wide, 7u);
}

TEST(ClassFileReader, SetsMethodShortcutsWithAndWithoutDebugInformation) {
    struct Case {
        const char* variant;
        bool debug;
    };
    for (Case v : {Case{"g", true}, Case{"gnone", false}, Case{"r8", true}}) {
        SCOPED_TRACE(v.variant);
        auto c = ReadFixture(v.variant, kConstants);
        ASSERT_NE(c->staticInitializer, nullptr);
        EXPECT_EQ(Text(c->constantPool, c->staticInitializer->nameIndex), "<clinit>");
        Method* sum = FindMethod(*c, "sum");
        ASSERT_NE(sum, nullptr);
        ASSERT_NE(sum->code, nullptr);
        // The shortcut points into the Code attribute itself, so the two can't drift apart and the
        // shortcut is valid only as long as the attribute.
        EXPECT_EQ(sum->code, &sum->GetCodeAttribute()->code);
        EXPECT_GT(sum->code->GetSize(), 0u);
        // Checking the last byte shows that the bytecode was read to its end and not shifted.
        EXPECT_EQ(sum->code->Get(sum->code->GetSize() - 1), 0xAF); // dreturn
        // The two similar names differ when there is nothing to hold. Without a throws clause,
        // exceptions is null, while exceptionTable, the handlers of the code, is present but
        // empty.
        EXPECT_EQ(sum->exceptions, nullptr);
        ASSERT_NE(sum->exceptionTable, nullptr);
        EXPECT_EQ(sum->exceptionTable->GetSize(), 0u);
        EXPECT_EQ(sum->lineNumbers != nullptr, v.debug);
        AttributeCode* code = sum->GetCodeAttribute();
        bool hasLocals = false;
        for (Attribute* attribute : code->attributes)
            if (attribute->kind == Attribute::kLocalVariableTable) {
                auto& rows = static_cast<AttributeLocalVariableTable*>(attribute)->localVariableTable;
                // Two rows with "a" first means there is no "this" row, so the method is static.
                // The first parameter is two slots wide and fills slots 0 and 1, which puts the
                // second at index 2.
                ASSERT_EQ(rows.GetSize(), 2u);
                EXPECT_EQ(Text(c->constantPool, rows[0]->nameIndex), "a");
                EXPECT_EQ(Text(c->constantPool, rows[1]->signatureIndex), "J");
                EXPECT_EQ(rows[1]->index, 2);
                hasLocals = true;
            }
        // Works both ways: the table must be found with debug information and must be absent
        // without it.
        EXPECT_EQ(hasLocals, v.debug);
    }

    auto n = ReadFixture("g", kNesting);
    Method* max = FindMethod(*n, "max");
    ASSERT_NE(max->exceptions, nullptr);
    ASSERT_EQ(max->exceptions->GetSize(), 2u);
    EXPECT_EQ(Utf8(n->constantPool.GetConstantClassName(max->exceptions->Get(1))),
              "java/lang/IllegalStateException");
    ASSERT_NE(max->exceptionTable, nullptr);
    // The order of rows matters, because the JVM takes the first handler that matches. The
    // specific catch therefore has to stay ahead of the catch-all.
    ASSERT_GE(max->exceptionTable->GetSize(), 2u);
    EXPECT_EQ(Utf8(n->constantPool.GetConstantClassName(max->exceptionTable->Get(0)->catchType)),
              "java/lang/ClassCastException");
    // Catch type 0 matches any exception and is no pool entry, so it must not be looked up as a
    // class name.
    EXPECT_EQ(max->exceptionTable->Get(1)->catchType, 0u); // finally
    auto* signature = static_cast<AttributeSignature*>(max->FindAttribute(Attribute::kSignature));
    ASSERT_NE(signature, nullptr);
    // U has a class bound, Number, followed by an interface bound after the second colon. In the
    // class signature below, "T::" has an empty class bound, so the interface follows directly.
    EXPECT_EQ(Text(n->constantPool, signature->signatureIndex),
              "<U:Ljava/lang/Number;:Ljava/lang/Comparable<TU;>;>(TU;TU;)TU;");
    EXPECT_EQ(Text(n->constantPool, n->GetSignatureAttribute()->signatureIndex),
              "<T::Ljava/lang/Comparable<TT;>;>Ljava/lang/Object;");
    auto* source = static_cast<AttributeSourceFile*>(n->FindAttribute(Attribute::kSourceFile));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(Text(n->constantPool, source->sourceFileIndex), "Nesting.java");

    auto shape = ReadFixture("g", "fixtures/classfile/Nesting$Shape.class");
    // An abstract interface method has no Code attribute, so the shortcut is null. The next two
    // methods have bodies although they are declared in an interface.
    EXPECT_EQ(FindMethod(*shape, "area")->code, nullptr);
    EXPECT_NE(FindMethod(*shape, "name")->code, nullptr);
    EXPECT_NE(FindMethod(*shape, "unit")->code, nullptr);
    EXPECT_EQ(shape->staticInitializer, nullptr);
    auto local = ReadFixture("g", "fixtures/classfile/Nesting$1Local.class");
    auto* enclosing =
        static_cast<AttributeEnclosingMethod*>(local->FindAttribute(Attribute::kEnclosingMethod));
    ASSERT_NE(enclosing, nullptr);
    // The method index of EnclosingMethod refers to a NameAndType entry, not to a Methodref, so
    // the name is one step away.
    EXPECT_EQ(Text(local->constantPool,
                   local->constantPool.GetConstantNameAndType(enclosing->methodIndex)->nameIndex),
              "local");
}

TEST(ClassFileReader, ReadsEveryKindOfElementValue) {
    auto a = ReadFixture("g", kAnnotated);
    const ConstantPool& pool = a->constantPool;
    auto* visible =
        static_cast<AttributeAnnotations*>(a->FindAttribute(Attribute::kRuntimeVisibleAnnotations));
    ASSERT_NE(visible, nullptr);
    Annotation* everything =
        FindAnnotation(*a, visible->annotations, "Lfixtures/classfile/Annotated$Everything;");
    ASSERT_NE(everything, nullptr);

    struct Primitive {
        const char* name;
        char tag;
        int64_t value;
    };
    // The long is 2 to the 40th, which doesn't fit in 32 bits, so a truncated read would show. The
    // int64_t cast is needed because shifting a plain int that far is undefined.
    for (Primitive p :
         {Primitive{"b", 'B', 1}, Primitive{"c", 'C', 'x'}, Primitive{"i", 'I', 42},
          Primitive{"j", 'J', int64_t(1) << 40}, Primitive{"s", 'S', -7}, Primitive{"z", 'Z', 1}}) {
        SCOPED_TRACE(p.name);
        auto* value = static_cast<ElementValuePrimitiveType*>(Element(*a, *everything, p.name));
        ASSERT_NE(value, nullptr);
        ASSERT_EQ(value->kind, ElementValue::kPrimitiveType);
        EXPECT_EQ(value->type, p.tag);
        // Only 'J' refers to a Long entry. The other tags in this list share Integer entries, so
        // 'x' is compared as 120 and true as 1.
        if (p.tag == 'J')
            EXPECT_EQ(pool.GetConstantLong(value->constValueIndex)->value, p.value);
        else
            EXPECT_EQ(pool.GetConstantInteger(value->constValueIndex)->value, p.value);
    }
    auto* d = static_cast<ElementValuePrimitiveType*>(Element(*a, *everything, "d"));
    // 2.5 and -1.5 are exact in binary, so plain equality is enough here.
    EXPECT_EQ(pool.GetConstantDouble(d->constValueIndex)->value, 2.5);
    auto* f = static_cast<ElementValuePrimitiveType*>(Element(*a, *everything, "f"));
    EXPECT_EQ(pool.GetConstantFloat(f->constValueIndex)->value, -1.5f);
    auto* str = static_cast<ElementValuePrimitiveType*>(Element(*a, *everything, "str"));
    EXPECT_EQ(str->type, 's');
    // A string element refers directly to the Utf8 entry. A String constant of a field goes
    // through a String entry and its stringIndex first.
    EXPECT_EQ(Text(pool, str->constValueIndex), "text");

    auto* e = static_cast<ElementValueEnumConstValue*>(Element(*a, *everything, "e"));
    ASSERT_EQ(e->kind, ElementValue::kEnumConstValue);
    EXPECT_EQ(Text(pool, e->typeNameIndex), "Ljava/lang/annotation/ElementType;");
    EXPECT_EQ(Text(pool, e->constNameIndex), "METHOD");
    auto* cls = static_cast<ElementValueClassInfo*>(Element(*a, *everything, "cls"));
    ASSERT_EQ(cls->kind, ElementValue::kClassInfo);
    // A class literal is stored as a descriptor, which is why arrays and void, "V" below, can be
    // expressed as well.
    EXPECT_EQ(Text(pool, cls->classInfoIndex), "[Ljava/lang/String;");
    EXPECT_EQ(
        Text(pool,
             static_cast<ElementValueClassInfo*>(Element(*a, *everything, "voidClass"))->classInfoIndex),
        "V");
    auto* nested = static_cast<ElementValueAnnotationValue*>(Element(*a, *everything, "nested"));
    ASSERT_EQ(nested->kind, ElementValue::kAnnotationValue);
    EXPECT_EQ(Text(pool, nested->annotationValue->typeIndex), "Lfixtures/classfile/Annotated$Plain;");
    // A nested annotation is a complete Annotation, so Element works on it just as on the outer
    // one.
    auto* inner = static_cast<ElementValuePrimitiveType*>(Element(*a, *nested->annotationValue, "value"));
    EXPECT_EQ(Text(pool, inner->constValueIndex), "inner");
    auto* array = static_cast<ElementValueArrayValue*>(Element(*a, *everything, "array"));
    ASSERT_EQ(array->kind, ElementValue::kArrayValue);
    ASSERT_EQ(array->values.GetSize(), 3u);
    EXPECT_EQ(
        pool.GetConstantInteger(static_cast<ElementValuePrimitiveType*>(array->values[2])->constValueIndex)
            ->value,
        5);

    // CLASS retention goes to the invisible attribute.
    auto* invisible =
        static_cast<AttributeAnnotations*>(a->FindAttribute(Attribute::kRuntimeInvisibleAnnotations));
    ASSERT_NE(invisible, nullptr);
    EXPECT_NE(FindAnnotation(*a, invisible->annotations, "Lfixtures/classfile/Annotated$Invisible;"),
              nullptr);

    // @Deprecated: the attribute, and the annotation type at the well-known index.
    Field* old = FindField(*a, "old");
    EXPECT_TRUE(old->IsDeprecated());
    auto* oldAnnotations =
        static_cast<AttributeAnnotations*>(old->FindAttribute(Attribute::kRuntimeVisibleAnnotations));
    ASSERT_NE(oldAnnotations, nullptr);
    // Comparing indexes instead of texts shows that the pool's well-known index is the entry the
    // class file itself uses, not a second copy of the same text.
    EXPECT_EQ(oldAnnotations->annotations[0]->typeIndex, pool.GetDeprecatedSignatureIndex());
    EXPECT_TRUE(FindMethod(*a, "gone")->IsDeprecated());
    EXPECT_FALSE(FindMethod(*a, "take")->IsDeprecated());
}

TEST(ClassFileReader, ReadsParameterAnnotationsAndDefaults) {
    auto a = ReadFixture("g", kAnnotated);
    Method* take = FindMethod(*a, "take");
    ASSERT_NE(take->visibleParameterAnnotations, nullptr);
    // There is one list per parameter, annotated or not, so a list's position is the parameter's
    // position. The second parameter keeps its place with an empty list.
    ASSERT_EQ(take->visibleParameterAnnotations->GetSize(), 3u);
    ASSERT_EQ(take->visibleParameterAnnotations->Get(0)->annotations.GetSize(), 1u);
    EXPECT_EQ(take->visibleParameterAnnotations->Get(1)->annotations.GetSize(), 0u);
    ASSERT_NE(take->invisibleParameterAnnotations, nullptr);
    ASSERT_EQ(take->invisibleParameterAnnotations->GetSize(), 3u);
    Annotation* invisible = take->invisibleParameterAnnotations->Get(2)->annotations[0];
    EXPECT_EQ(Text(a->constantPool, invisible->typeIndex), "Lfixtures/classfile/Annotated$Invisible;");
    // A method without parameter annotations has a null shortcut, not a set of empty lists.
    EXPECT_EQ(FindMethod(*a, "gone")->visibleParameterAnnotations, nullptr);

    auto everything = ReadFixture("g", "fixtures/classfile/Annotated$Everything.class");
    // Defaults belong to the methods of the annotation type, so they are read from that class and
    // not from the one that uses the annotation.
    auto* plains = static_cast<AttributeAnnotationDefault*>(
        FindMethod(*everything, "plains")->FindAttribute(Attribute::kAnnotationDefault));
    ASSERT_NE(plains, nullptr);
    auto* values = static_cast<ElementValueArrayValue*>(plains->defaultValue);
    ASSERT_EQ(values->kind, ElementValue::kArrayValue);
    ASSERT_EQ(values->values.GetSize(), 2u);
    auto* second = static_cast<ElementValueAnnotationValue*>(values->values[1]);
    ASSERT_EQ(second->kind, ElementValue::kAnnotationValue);
    EXPECT_EQ(second->annotationValue->elementValuePairs.GetSize(), 1u);
    EXPECT_EQ(values->values[0]->kind, ElementValue::kAnnotationValue);
    // An element without a default has no such attribute, which is how it is told apart from one
    // whose default is empty.
    EXPECT_EQ(FindMethod(*everything, "b")->FindAttribute(Attribute::kAnnotationDefault), nullptr);
}

TEST(ClassFileReader, ReadsInvokeDynamicMethodHandleAndMethodTypeEntries) {
    auto d = ReadFixture("g", "fixtures/classfile/Dynamic.class");
    const ConstantPool& pool = d->constantPool;
    uint32_t handles = 0, types = 0, calls = 0;
    bool concat = false;
    for (uint32_t i = 1; i < pool.GetCount(); ++i) {
        Constant* constant = pool.GetConstant(i);
        // The slot after a long or double is null and has no tag to read.
        if (constant == nullptr)
            continue;
        if (constant->tag == Constant::kMethodHandle) {
            ConstantMethodHandle* handle = pool.GetConstantMethodHandle(i);
            EXPECT_EQ(handle->referenceKind, 6); // invokeStatic
            EXPECT_NE(pool.GetConstantMethodref(handle->referenceIndex), nullptr);
            ++handles;
        } else if (constant->tag == Constant::kMethodType) {
            // A method descriptor begins with its parameter list, so the parenthesis tells it from
            // a field descriptor.
            EXPECT_EQ(Text(pool, pool.GetConstantMethodType(i)->descriptorIndex)[0], '(');
            ++types;
        } else if (constant->tag == Constant::kInvokeDynamic) {
            ConstantInvokeDynamic* call = pool.GetConstantInvokeDynamic(i);
            // The general accessor must accept an InvokeDynamic entry too and return the same
            // object.
            EXPECT_EQ(pool.GetConstantDynamic(i), call);
            // This is the bootstrap name javac uses for string concatenation when targeting Java 9
            // or later.
            if (Text(pool, pool.GetConstantNameAndType(call->nameAndTypeIndex)->nameIndex) ==
                "makeConcatWithConstants")
                concat = true;
            ++calls;
        }
    }
    EXPECT_GE(handles, 3u);
    EXPECT_GE(types, 3u);
    EXPECT_EQ(calls, 4u);
    EXPECT_TRUE(concat);
}

TEST(ClassFileReader, InternsWellKnownEntriesAtTheirTexts) {
    auto c = ReadFixture("g", kConstants);
    const ConstantPool& pool = c->constantPool;
    // The index numbers depend on the class, so each is followed back to its text. Class entries
    // take one more step, through their name.
    EXPECT_EQ(Text(pool, pool.GetInstanceConstructorIndex()), "<init>");
    EXPECT_EQ(Text(pool, pool.GetCodeAttributeNameIndex()), "Code");
    EXPECT_EQ(Text(pool, pool.GetSyntheticAttributeNameIndex()), "Synthetic");
    EXPECT_EQ(Utf8(pool.GetConstantClassName(pool.GetStringBuilderClassIndex())), "java/lang/StringBuilder");
    EXPECT_EQ(Utf8(pool.GetConstantClassName(pool.GetObjectClassIndex())), "java/lang/Object");
    EXPECT_EQ(Text(pool, pool.GetThisLocalVariableNameIndex()), "this");
    // The class's own Code attributes name the well-known entry.
    EXPECT_EQ(FindMethod(*c, "sum")->GetCodeAttribute()->nameIndex, pool.GetCodeAttributeNameIndex());
}

TEST(Field, ReplacingTheInitialValueDeletesTheOldOne) {
    // The sanitizer run shows a leak or a double delete if ownership is wrong.
    Field field;
    // The test deletes nothing itself: the field takes over the value, and replacing it must free
    // this first one.
    field.SetInitialValue(new ValueAndLocalVariables(new Instruction(0, 0, 0), nullptr));
    ValueAndLocalVariables* second = new ValueAndLocalVariables(new Instruction(1, 0, 0), nullptr);
    field.SetInitialValue(second);
    // Setting the same pointer again must leave it alive. If the old value were deleted without
    // comparing, the field would keep a dangling pointer, and the opcode read below would touch
    // freed memory.
    field.SetInitialValue(second);
    EXPECT_EQ(field.initialValue, second);
    EXPECT_EQ(field.initialValue->value->opcode, 1);
}
