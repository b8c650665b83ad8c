// The class file reader and the loading of member classes.
#include "classfile/ClassFileUtil.h"

#include "util/DepthLimits.h"
#include "classfile/AccessFlags.h"
#include "loader/Loader.h"
#include "util/Exception.h"

#include <wx/stream.h>

#include <memory>

namespace {

// Shared by the pool validation, the class header and the field, method, interface, record and
// permitted-subclass readers, so a bad reference gives the same message in all of them.
const wchar_t* const kInvalidEntry = L"Invalid constant pool entry.";
const wchar_t* const kInvalidAttributeLength = L"Invalid attribute length";

// A bad count may claim far more rows than the file holds; growing the array only as rows
// actually arrive keeps the allocation proportional to the input.
template <typename T> void MakeRoom(Array<T>& array, uint32_t index, uint32_t count) {
    // Slots must be filled in order from 0: a call grows the array by one step, which is enough
    // for the next index but not for one far ahead.
    if (index < array.GetSize())
        return;
    // Doubling is done in 64 bits so it cannot wrap before the clamp to count. With count 100 the
    // sizes run 16, 32, 64, 100. The clamp means a table read to its end has exactly count slots;
    // one abandoned halfway may have slots that were never filled.
    uint64_t next = uint64_t(array.GetSize()) * 2;
    if (next < 16)
        next = 16;
    if (next > count)
        next = count;
    array.SetSize(uint32_t(next));
}

// Reads the contents of one attribute, or anything outside attributes (unbounded). Every
// read is charged against the attribute's declared length, so a structure that runs past
// its attribute fails instead of reading the next attribute's bytes as its own.
class Reader {
public:
    // Unbounded form, for the parts of a file that no attribute encloses. Take, CheckRows,
    // ExpectEnd and SkipRest then do nothing, and running out of data is left to the input to
    // report.
    explicit Reader(ClassFileInput& input) : input(input), bounded(false), remaining(0) {}
    Reader(ClassFileInput& input, uint32_t length) : input(input), bounded(true), remaining(length) {}

    // The charge comes before the read here and in U2 and U4, so when the budget is exceeded the
    // input has not moved. SkipRest relies on this: remaining is exactly the number of body bytes
    // not yet consumed.
    uint8_t U1() {
        Take(1);
        return input.ReadByte();
    }
    uint16_t U2() {
        Take(2);
        return input.ReadUnsignedShort();
    }
    uint32_t U4() {
        Take(4);
        return input.ReadUnsignedInt();
    }

    // Charges n bytes that the caller reads or skips by itself.
    void Take(uint64_t n) {
        if (!bounded)
            return;
        // Compared before subtracting, because remaining is unsigned and would wrap to a huge
        // budget instead of going negative.
        if (n > remaining)
            throw new DeserializationException(kInvalidAttributeLength);
        remaining -= n;
    }

    // Rejects a row count that cannot fit the bytes left, before anything is allocated.
    void CheckRows(uint32_t count, uint32_t minimumRowSize) const {
        // The product is formed in 64 bits so a large count cannot wrap to a small one. With 20
        // bytes left, 3 rows of at least 8 bytes need 24 and are refused. It is a lower bound:
        // rows with variable parts are still charged byte by byte as they are read.
        if (bounded && uint64_t(count) * minimumRowSize > remaining)
            throw new DeserializationException(kInvalidAttributeLength);
    }

    // A body must be used up exactly. Leftover bytes mean the declared length and the content
    // disagree, which is treated as seriously as running past the end.
    void ExpectEnd() const {
        if (bounded && remaining != 0)
            throw new DeserializationException(kInvalidAttributeLength);
    }

    // Skips what is left of a bounded body.
    void SkipRest() {
        if (!bounded || remaining == 0)
            return;
        // The narrowing loses nothing, since a bounded reader starts from a 32-bit length and only
        // counts down. Clearing remaining first makes a second call a no-op.
        uint32_t rest = remaining;
        remaining = 0;
        input.Skip(rest);
    }

    // Open to callers that move whole blocks, such as the bytecode array or an unknown attribute.
    // They must call Take for the same number of bytes first, or the budget no longer matches the
    // position in the input.
    ClassFileInput& input;

private:
    bool bounded;
    uint64_t remaining;
};

// Zero is refused along with entries of another kind. A caller whose reference is optional has to
// test for zero itself before calling, as the class header does for the super class.
void RequireUtf8(const ConstantPool& pool, uint32_t index) {
    if (index == 0 || pool.GetConstantUtf8(index) == nullptr)
        throw new DeserializationException(kInvalidEntry);
}

void RequireClass(const ConstantPool& pool, uint32_t index) {
    if (index == 0 || pool.GetConstantClass(index) == nullptr)
        throw new DeserializationException(kInvalidEntry);
}

// Every reference between pool entries names an entry of the right kind, so the rest of the
// program can follow them through the checked accessors without meeting a hole.
void ValidateConstantPool(const ConstantPool& pool) {
    // Slot 0 is the reserved entry, and null slots further on are the second halves of long and
    // double constants. The walk needs the complete pool, because an entry may refer to one that
    // comes after it.
    for (uint32_t i = 1; i < pool.GetCount(); ++i) {
        Constant* constant = pool.GetConstant(i);
        if (constant == nullptr)
            continue;
        switch (constant->tag) {
        case Constant::kClass:
            RequireUtf8(pool, static_cast<ConstantClass*>(constant)->nameIndex);
            break;
        case Constant::kString:
            RequireUtf8(pool, static_cast<ConstantString*>(constant)->stringIndex);
            break;
        case Constant::kFieldref: {
            auto* ref = static_cast<ConstantFieldref*>(constant);
            RequireClass(pool, ref->classIndex);
            if (ref->nameAndTypeIndex == 0 || pool.GetConstantNameAndType(ref->nameAndTypeIndex) == nullptr)
                throw new DeserializationException(kInvalidEntry);
            break;
        }
        // Both kinds are read through ConstantMethodref, as they hold the same two references: the
        // owning class and a name-and-type entry.
        case Constant::kMethodref:
        case Constant::kInterfaceMethodref: {
            auto* ref = static_cast<ConstantMethodref*>(constant);
            RequireClass(pool, ref->classIndex);
            if (ref->nameAndTypeIndex == 0 || pool.GetConstantNameAndType(ref->nameAndTypeIndex) == nullptr)
                throw new DeserializationException(kInvalidEntry);
            break;
        }
        case Constant::kNameAndType: {
            auto* nameAndType = static_cast<ConstantNameAndType*>(constant);
            RequireUtf8(pool, nameAndType->nameIndex);
            RequireUtf8(pool, nameAndType->descriptorIndex);
            break;
        }
        case Constant::kMethodHandle: {
            auto* handle = static_cast<ConstantMethodHandle*>(constant);
            // Zero is caught before the lookup and becomes a null target, so the single test below
            // covers it together with empty slots. The target need only be a field or method
            // reference here; its own class and name are checked when the loop reaches that entry.
            Constant* target =
                handle->referenceIndex != 0 ? pool.GetConstant(handle->referenceIndex) : nullptr;
            if (handle->referenceKind < 1 || handle->referenceKind > 9 || target == nullptr ||
                (target->tag != Constant::kFieldref && target->tag != Constant::kMethodref &&
                 target->tag != Constant::kInterfaceMethodref))
                throw new DeserializationException(kInvalidEntry);
            break;
        }
        case Constant::kMethodType:
            RequireUtf8(pool, static_cast<ConstantMethodType*>(constant)->descriptorIndex);
            break;
        // Only the name-and-type reference is checked. The other index points into the
        // BootstrapMethods attribute rather than the pool, and that attribute has not been read
        // yet.
        case Constant::kDynamic:
        case Constant::kInvokeDynamic: {
            auto* dynamic = static_cast<ConstantDynamic*>(constant);
            if (dynamic->nameAndTypeIndex == 0 ||
                pool.GetConstantNameAndType(dynamic->nameAndTypeIndex) == nullptr)
                throw new DeserializationException(kInvalidEntry);
            break;
        }
        case Constant::kModule:
            RequireUtf8(pool, static_cast<ConstantModule*>(constant)->nameIndex);
            break;
        case Constant::kPackage:
            RequireUtf8(pool, static_cast<ConstantPackage*>(constant)->nameIndex);
            break;
        // Numbers and Utf8 text refer to no other entry, so there is nothing to follow.
        default:
            break;
        }
    }
}

// Declared ahead because annotations and element values contain one another: ReadAnnotation calls
// this for its pairs, and this calls ReadAnnotation for a nested annotation.
ElementValue* ReadElementValue(Reader& reader, uint32_t depth);

// Depth counts both kinds of step. An annotation at depth 0 has its values read at 1, and an
// annotation inside such a value is read at 2, so a nested annotation uses up two levels of the
// limit. The caller owns the result.
Annotation* ReadAnnotation(Reader& reader, uint32_t depth) {
    if (depth > kMaxElementValueDepth)
        throw new DeserializationException(wxS("Annotations nested too deeply"));
    std::unique_ptr<Annotation> annotation(new Annotation(reader.U2()));
    uint16_t count = reader.U2();
    // A pair takes at least 3 bytes: a two-byte name index and the one-byte tag of its value.
    reader.CheckRows(count, 3);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t nameIndex = reader.U2();
        MakeRoom(annotation->elementValuePairs, i, count);
        auto* pair = new ElementValuePair(nameIndex);
        // The pair goes into the array before its value is read, so if the value throws, the pair
        // is already held by the annotation and goes away with it.
        annotation->elementValuePairs[i] = pair;
        pair->value = ReadElementValue(reader, depth + 1);
    }
    return annotation.release();
}

void ReadAnnotations(Reader& reader, PtrArray<Annotation>& annotations, uint32_t depth) {
    uint16_t count = reader.U2();
    // The smallest annotation is 4 bytes: a type index and a pair count of zero.
    reader.CheckRows(count, 4);
    for (uint32_t i = 0; i < count; ++i) {
        MakeRoom(annotations, i, count);
        annotations[i] = ReadAnnotation(reader, depth);
    }
}

// The one-byte tag decides how many bytes follow, so the reader must consume exactly the form that
// belongs to it. Indexes are stored as read and are not checked against the pool here. The caller
// owns the result.
ElementValue* ReadElementValue(Reader& reader, uint32_t depth) {
    if (depth > kMaxElementValueDepth)
        throw new DeserializationException(wxS("Annotations nested too deeply"));
    uint8_t tag = reader.U1();
    switch (tag) {
    case 'B':
    case 'C':
    case 'D':
    case 'F':
    case 'I':
    case 'J':
    case 'S':
    case 'Z':
    case 's':
        return new ElementValuePrimitiveType(tag, reader.U2());
    case 'e': {
        // Read into a local first, since C++ does not fix the order in which constructor arguments
        // are evaluated; two U2 calls in one argument list could swap the type and the constant
        // name.
        uint16_t typeNameIndex = reader.U2();
        return new ElementValueEnumConstValue(typeNameIndex, reader.U2());
    }
    case 'c':
        return new ElementValueClassInfo(reader.U2());
    case '@':
        return new ElementValueAnnotationValue(ReadAnnotation(reader, depth + 1));
    case '[': {
        std::unique_ptr<ElementValueArrayValue> array(new ElementValueArrayValue());
        uint16_t count = reader.U2();
        // No element value is shorter than 3 bytes: a tag and one index, or a tag and the count of
        // an empty array.
        reader.CheckRows(count, 3);
        for (uint32_t i = 0; i < count; ++i) {
            MakeRoom(array->values, i, count);
            array->values[i] = ReadElementValue(reader, depth + 1);
        }
        return array.release();
    }
    // An unknown tag gives no length, so the reader cannot step over the value and go on with the
    // next one; the whole enclosing annotation attribute has to fail.
    default:
        throw new DeserializationException(
            wxString::Format(wxS("Invalid element value type: %u"), unsigned(tag)));
    }
}

// Declared ahead because Code attributes and record components carry attribute lists of their own,
// read by the same function one level deeper.
void ReadAttributes(Reader& reader, ConstantPool& pool, PtrArray<Attribute>& attributes, uint32_t depth);

// The kind of attribute a name index stands for. A pool may hold the same text twice; the
// well-known index is the later one, so the text decides, not the index alone.
uint8_t AttributeKind(const ConstantPool& pool, uint32_t nameIndex) {
    if (nameIndex == 0)
        return Attribute::kUnknown;
    // The index is replaced by the one FindUtf8 returns for the same text, which makes it
    // comparable with the well-known indexes below. If the name index is out of range or names
    // something other than text, it is kept unchanged.
    uint32_t index = nameIndex;
    if (nameIndex < pool.GetCount()) {
        Constant* constant = pool.GetConstant(nameIndex);
        if (constant != nullptr && constant->tag == Constant::kUtf8)
            index = pool.FindUtf8(static_cast<ConstantUtf8*>(constant)->text);
    }
    if (index == pool.GetAnnotationDefaultAttributeNameIndex())
        return Attribute::kAnnotationDefault;
    if (index == pool.GetCodeAttributeNameIndex())
        return Attribute::kCode;
    if (index == pool.GetConstantValueAttributeNameIndex())
        return Attribute::kConstantValue;
    if (index == pool.GetDeprecatedAttributeNameIndex())
        return Attribute::kDeprecated;
    if (index == pool.GetEnclosingMethodAttributeNameIndex())
        return Attribute::kEnclosingMethod;
    if (index == pool.GetExceptionsAttributeNameIndex())
        return Attribute::kExceptions;
    if (index == pool.GetInnerClassesAttributeNameIndex())
        return Attribute::kInnerClasses;
    if (index == pool.GetLineNumberTableAttributeNameIndex())
        return Attribute::kLineNumberTable;
    if (index == pool.GetLocalVariableTableAttributeNameIndex())
        return Attribute::kLocalVariableTable;
    if (index == pool.GetRuntimeInvisibleAnnotationsAttributeNameIndex())
        return Attribute::kRuntimeInvisibleAnnotations;
    if (index == pool.GetRuntimeVisibleAnnotationsAttributeNameIndex())
        return Attribute::kRuntimeVisibleAnnotations;
    if (index == pool.GetRuntimeInvisibleParameterAnnotationsAttributeNameIndex())
        return Attribute::kRuntimeInvisibleParameterAnnotations;
    if (index == pool.GetRuntimeVisibleParameterAnnotationsAttributeNameIndex())
        return Attribute::kRuntimeVisibleParameterAnnotations;
    if (index == pool.GetSignatureAttributeNameIndex())
        return Attribute::kSignature;
    if (index == pool.GetSourceFileAttributeNameIndex())
        return Attribute::kSourceFile;
    if (index == pool.GetSyntheticAttributeNameIndex())
        return Attribute::kSynthetic;
    // These four names are recognised by comparing the entry's text directly instead of through a
    // well-known index. A name that matches none of them is reported as unknown, and its body is
    // then skipped by length.
    if (nameIndex < pool.GetCount()) {
        Constant* constant = pool.GetConstant(nameIndex);
        if (constant != nullptr && constant->tag == Constant::kUtf8 &&
            static_cast<ConstantUtf8*>(constant)->text == wxS("BootstrapMethods"))
            return Attribute::kBootstrapMethods;
        if (constant != nullptr && constant->tag == Constant::kUtf8 &&
            static_cast<ConstantUtf8*>(constant)->text == wxS("LocalVariableTypeTable"))
            return Attribute::kLocalVariableTypeTable;
        if (constant != nullptr && constant->tag == Constant::kUtf8 &&
            static_cast<ConstantUtf8*>(constant)->text == wxS("Record"))
            return Attribute::kRecord;
        if (constant != nullptr && constant->tag == Constant::kUtf8 &&
            static_cast<ConstantUtf8*>(constant)->text == wxS("PermittedSubclasses"))
            return Attribute::kPermittedSubclasses;
    }
    return Attribute::kUnknown;
}

// For attributes whose body has a fixed size. It runs before the first read, so a length that is
// too short and one that is too long fail in the same way.
void ExpectLength(uint32_t length, uint32_t expected) {
    if (length != expected)
        throw new DeserializationException(kInvalidAttributeLength);
}

// The reader covers the body of the Code attribute, so the bytecode, the exception table and the
// nested attributes all draw on one length. Exception ranges and catch types are stored as read,
// without checks against the code length or the pool.
AttributeCode* ReadCode(Reader& reader, ConstantPool& pool, uint32_t nameIndex, uint32_t depth) {
    std::unique_ptr<AttributeCode> code(new AttributeCode(nameIndex));
    code->maxStack = reader.U2();
    code->maxLocals = reader.U2();
    uint32_t codeLength = reader.U4();
    // Charged before ReadBuffer sees the number: codeLength is a 32-bit value from the file, and
    // one larger than the attribute stops here.
    reader.Take(codeLength);
    if (codeLength > 0)
        reader.input.ReadBuffer(codeLength, code->code);
    uint16_t count = reader.U2();
    // Four two-byte values make a row of 8 bytes.
    reader.CheckRows(count, 8);
    for (uint32_t i = 0; i < count; ++i) {
        MakeRoom(code->exceptionTable, i, count);
        auto* row = new CodeException();
        code->exceptionTable[i] = row;
        row->startPc = reader.U2();
        row->endPc = reader.U2();
        row->handlerPc = reader.U2();
        row->catchType = reader.U2();
    }
    // The nested list, where line number and local variable tables normally stand, counts as one
    // level deeper, so attributes inside attributes reach the limit in ReadAttributes instead of
    // exhausting the stack.
    ReadAttributes(reader, pool, code->attributes, depth + 1);
    return code.release();
}

// Each row is a method handle index, an argument count and that many constant indexes; the
// counts are checked against the attribute's length before anything is allocated.
Attribute* ReadBootstrapMethods(Reader& reader, uint32_t nameIndex) {
    std::unique_ptr<AttributeBootstrapMethods> attribute(new AttributeBootstrapMethods(nameIndex));
    uint16_t count = reader.U2();
    // A row without arguments is 4 bytes, the handle index and the argument count. For a body of
    // 12 bytes holding two rows, the first with one argument, the budget runs 12, 10 after the
    // count, 6, 4 after the argument, and 0 after the second row.
    reader.CheckRows(count, 4);
    for (uint32_t i = 0; i < count; ++i) {
        MakeRoom(attribute->bootstrapMethods, i, count);
        auto* row = new BootstrapMethod();
        attribute->bootstrapMethods[i] = row;
        row->methodHandleIndex = reader.U2();
        uint16_t arguments = reader.U2();
        reader.CheckRows(arguments, 2);
        // Sized in one go instead of through MakeRoom, because the check just above has shown that
        // the remaining bytes can hold that many indexes.
        row->arguments.SetSize(arguments);
        for (uint32_t j = 0; j < arguments; ++j)
            row->arguments[j] = reader.U2();
    }
    return attribute.release();
}

// The components' own attributes are read like any others, one level deeper.
Attribute* ReadRecord(Reader& reader, ConstantPool& pool, uint32_t nameIndex, uint32_t depth) {
    std::unique_ptr<AttributeRecord> attribute(new AttributeRecord(nameIndex));
    uint16_t count = reader.U2();
    // The smallest component is 6 bytes: name, descriptor and an attribute count of zero.
    reader.CheckRows(count, 6);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t componentName = reader.U2();
        uint16_t descriptor = reader.U2();
        // Both references are checked before the component is created, so a bad one leaves nothing
        // half built in the list.
        RequireUtf8(pool, componentName);
        RequireUtf8(pool, descriptor);
        MakeRoom(attribute->components, i, count);
        auto* component = new RecordComponent(componentName, descriptor);
        attribute->components[i] = component;
        ReadAttributes(reader, pool, component->attributes, depth + 1);
    }
    return attribute.release();
}

Attribute* ReadPermittedSubclasses(Reader& reader, const ConstantPool& pool, uint32_t nameIndex) {
    std::unique_ptr<AttributePermittedSubclasses> attribute(new AttributePermittedSubclasses(nameIndex));
    uint16_t count = reader.U2();
    reader.CheckRows(count, 2);
    // The full size is set at once, which the row check allows: at two bytes per entry, the array
    // has no more slots than the body has index pairs of bytes to fill them.
    attribute->classes.SetSize(count);
    for (uint32_t i = 0; i < count; ++i) {
        attribute->classes[i] = reader.U2();
        // A permitted subclass must be a class entry; zero or another kind fails the whole
        // attribute, and with it the class file.
        RequireClass(pool, attribute->classes[i]);
    }
    return attribute.release();
}

// Builds the object for one attribute from a reader limited to that attribute's body. The length
// must be the one the reader was made with, since the fixed-size cases test it and the default
// case skips by it. Bytes left over are not noticed here: the caller has to call ExpectEnd. The
// caller also owns the result.
Attribute* ReadAttributeBody(Reader& reader, ConstantPool& pool, uint8_t kind, uint32_t nameIndex,
                             uint32_t length, uint32_t depth) {
    switch (kind) {
    case Attribute::kAnnotationDefault: {
        std::unique_ptr<AttributeAnnotationDefault> attribute(new AttributeAnnotationDefault(nameIndex));
        // Element values start their own depth count at 0, separate from the attribute depth,
        // because the two kinds of nesting have separate limits.
        attribute->defaultValue = ReadElementValue(reader, 0);
        return attribute.release();
    }
    case Attribute::kCode:
        return ReadCode(reader, pool, nameIndex, depth);
    case Attribute::kConstantValue:
        ExpectLength(length, 2);
        return new AttributeConstantValue(nameIndex, reader.U2());
    case Attribute::kDeprecated:
        ExpectLength(length, 0);
        return new AttributeDeprecated(nameIndex);
    case Attribute::kEnclosingMethod: {
        ExpectLength(length, 4);
        // Kept in a local so that the class index is read before the method index, whatever order
        // the arguments are evaluated in.
        uint16_t classIndex = reader.U2();
        return new AttributeEnclosingMethod(nameIndex, classIndex, reader.U2());
    }
    case Attribute::kExceptions: {
        std::unique_ptr<AttributeExceptions> attribute(new AttributeExceptions(nameIndex));
        uint16_t count = reader.U2();
        reader.CheckRows(count, 2);
        for (uint32_t i = 0; i < count; ++i) {
            MakeRoom(attribute->exceptionIndexTable, i, count);
            attribute->exceptionIndexTable[i] = reader.U2();
        }
        return attribute.release();
    }
    case Attribute::kInnerClasses: {
        std::unique_ptr<AttributeInnerClasses> attribute(new AttributeInnerClasses(nameIndex));
        uint16_t count = reader.U2();
        // Four two-byte values, 8 bytes a row. The indexes are stored unchecked; an outer class or
        // name index of 0 is legal and marks classes that are not members or have no name.
        reader.CheckRows(count, 8);
        for (uint32_t i = 0; i < count; ++i) {
            MakeRoom(attribute->classes, i, count);
            auto* row = new Classes();
            attribute->classes[i] = row;
            row->innerClassInfoIndex = reader.U2();
            row->outerClassInfoIndex = reader.U2();
            row->innerNameIndex = reader.U2();
            row->innerAccessFlags = reader.U2();
        }
        return attribute.release();
    }
    case Attribute::kLineNumberTable: {
        std::unique_ptr<AttributeNumberTable> attribute(new AttributeNumberTable(nameIndex));
        uint16_t count = reader.U2();
        reader.CheckRows(count, 4);
        for (uint32_t i = 0; i < count; ++i) {
            MakeRoom(attribute->lineNumberTable, i, count);
            auto* row = new LineNumber();
            attribute->lineNumberTable[i] = row;
            row->startPc = reader.U2();
            row->lineNumber = reader.U2();
        }
        return attribute.release();
    }
    // Both tables have the same row layout and share one class; the kind handed to the constructor
    // is what tells them apart afterwards. The last index of a row holds a descriptor in one and a
    // generic signature in the other.
    case Attribute::kLocalVariableTable:
    case Attribute::kLocalVariableTypeTable: {
        std::unique_ptr<AttributeLocalVariableTable> attribute(
            new AttributeLocalVariableTable(kind, nameIndex));
        uint16_t count = reader.U2();
        // Five two-byte values, 10 bytes a row.
        reader.CheckRows(count, 10);
        for (uint32_t i = 0; i < count; ++i) {
            MakeRoom(attribute->localVariableTable, i, count);
            auto* row = new LocalVariable();
            attribute->localVariableTable[i] = row;
            row->startPc = reader.U2();
            row->length = reader.U2();
            row->nameIndex = reader.U2();
            row->signatureIndex = reader.U2();
            row->index = reader.U2();
        }
        return attribute.release();
    }
    case Attribute::kRuntimeInvisibleAnnotations:
    case Attribute::kRuntimeVisibleAnnotations: {
        // Held through the common base so that one ReadAnnotations call fills either kind; the
        // concrete class chosen below records whether the annotations are visible at run time.
        std::unique_ptr<AttributeAnnotations> attribute;
        if (kind == Attribute::kRuntimeVisibleAnnotations)
            attribute.reset(new AttributeRuntimeVisibleAnnotations(nameIndex));
        else
            attribute.reset(new AttributeRuntimeInvisibleAnnotations(nameIndex));
        ReadAnnotations(reader, attribute->annotations, 0);
        return attribute.release();
    }
    case Attribute::kRuntimeInvisibleParameterAnnotations:
    case Attribute::kRuntimeVisibleParameterAnnotations: {
        std::unique_ptr<AttributeParameterAnnotations> attribute;
        if (kind == Attribute::kRuntimeVisibleParameterAnnotations)
            attribute.reset(new AttributeRuntimeVisibleParameterAnnotations(nameIndex));
        else
            attribute.reset(new AttributeRuntimeInvisibleParameterAnnotations(nameIndex));
        // The parameter count is a single byte, unlike the two-byte counts of the other tables, so
        // at most 255 slots are created below. Each parameter then takes at least the 2 bytes of
        // its own annotation count.
        uint8_t count = reader.U1();
        reader.CheckRows(count, 2);
        attribute->parameterAnnotations.SetSize(count);
        for (uint32_t i = 0; i < count; ++i) {
            auto* parameter = new ParameterAnnotations();
            attribute->parameterAnnotations[i] = parameter;
            ReadAnnotations(reader, parameter->annotations, 0);
        }
        return attribute.release();
    }
    case Attribute::kSignature:
        ExpectLength(length, 2);
        return new AttributeSignature(nameIndex, reader.U2());
    case Attribute::kSourceFile:
        ExpectLength(length, 2);
        return new AttributeSourceFile(nameIndex, reader.U2());
    case Attribute::kSynthetic:
        ExpectLength(length, 0);
        return new AttributeSynthetic(nameIndex);
    case Attribute::kBootstrapMethods:
        return ReadBootstrapMethods(reader, nameIndex);
    case Attribute::kRecord:
        return ReadRecord(reader, pool, nameIndex, depth);
    case Attribute::kPermittedSubclasses:
        return ReadPermittedSubclasses(reader, pool, nameIndex);
    default:
        // Charging the whole length before skipping leaves the budget at zero, so the caller's
        // ExpectEnd is satisfied. The attribute survives as a placeholder that keeps its name
        // index and not its content.
        reader.Take(length);
        reader.input.Skip(length);
        return new UnknowAttribute(nameIndex);
    }
}

// Reads a counted attribute list into the array. Each attribute gets a reader of its own limited
// to its declared length. A failure normally passes to the caller and ends the file, except in the
// annotation kinds, where it is turned into a placeholder and reading goes on.
void ReadAttributes(Reader& reader, ConstantPool& pool, PtrArray<Attribute>& attributes, uint32_t depth) {
    if (depth > kMaxAttributeDepth)
        throw new DeserializationException(wxS("Attributes nested too deeply"));
    uint16_t count = reader.U2();
    // An attribute header is 6 bytes, a two-byte name index and a four-byte length; the body may
    // be empty.
    reader.CheckRows(count, 6);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t nameIndex = reader.U2();
        uint32_t length = reader.U4();
        // The enclosing reader pays for the whole body at once, and the body reader then counts
        // the same bytes on its own. A nested attribute claiming 20 bytes when its parent has 10
        // left therefore fails here, before a byte of it is read.
        reader.Take(length);
        Reader body(reader.input, length);
        MakeRoom(attributes, i, count);
        uint8_t kind = AttributeKind(pool, nameIndex);
        // This is a range test on the numeric order of the kinds: those from
        // kRuntimeVisibleAnnotations to kAnnotationDefault take the forgiving path below.
        // Renumbering the constants, or adding one inside that range, changes which attributes may
        // fail without ending the file.
        if (kind < Attribute::kRuntimeVisibleAnnotations || kind > Attribute::kAnnotationDefault) {
            // Stored before the end check, so that if ExpectEnd throws, the attribute already
            // belongs to the list.
            attributes[i] = ReadAttributeBody(body, pool, kind, nameIndex, length, depth);
            body.ExpectEnd();
            continue;
        }
        // Annotations only add to a declaration: a broken one costs itself, and the writer
        // marks it where the declaration's annotations stand. A file that ends inside it is
        // broken as a whole.
        try {
            // Held locally until the end check has passed, because on failure the slot is given
            // the placeholder instead.
            std::unique_ptr<Attribute> attribute(
                ReadAttributeBody(body, pool, kind, nameIndex, length, depth));
            body.ExpectEnd();
            attributes[i] = attribute.release();
        } catch (IOException*) {
            throw;
        } catch (Exception* e) {
            // Exceptions are thrown as pointers, so whoever stops one must delete it; the text is
            // taken from it before that happens.
            std::unique_ptr<Exception> owned(e);
            // Moves the input to the end of the broken body so that the next header is read from
            // the right place. If 7 of 20 bytes were consumed before the failure, the other 13 are
            // skipped here.
            body.SkipRest();
            attributes[i] = new AttributeUnreadable(nameIndex, DescribeFailure(*e));
        }
    }
}

// Reads the three values that open both a field and a method. The attribute list that follows is
// left to the caller, which first stores the new member in the class file, so that a failure in
// the attributes does not lose it. Name and descriptor are checked before the object is created.
template <typename T> T* ReadMember(Reader& reader, ClassFile& classFile) {
    uint16_t accessFlags = reader.U2();
    uint16_t nameIndex = reader.U2();
    uint16_t descriptorIndex = reader.U2();
    RequireUtf8(classFile.constantPool, nameIndex);
    RequireUtf8(classFile.constantPool, descriptorIndex);
    return new T(accessFlags, nameIndex, descriptorIndex);
}

// Works from the pool, the methods and the class attributes, so all three must have been read.
// Fields that are set conditionally are reset first, which lets the result depend on the present
// content alone.
void SetDerivedValues(ClassFile& classFile) {
    ConstantPool& pool = classFile.constantPool;
    classFile.thisClassName = pool.GetConstantClassName(classFile.thisClass);
    classFile.superClassName = pool.GetConstantClassName(classFile.superClass);
    classFile.thisClassSignature = wxS("L") + classFile.thisClassName + wxS(";");
    // Searches from the end. For a/b/Outer$Inner the last slash is at position 3, so the package
    // is a/b; the signature built above is La/b/Outer$Inner; with its closing semicolon.
    int slash = classFile.thisClassName.Find(wxS('/'), true);
    classFile.packageName = slash == wxNOT_FOUND ? wxString() : classFile.thisClassName.Left(size_t(slash));
    int dollar = classFile.thisClassName.Find(wxS('$'), true);
    // Only the class's own row in its InnerClasses table makes it a nested class: shaded and
    // generated top-level classes have a "$" in their names as well ($ClassWriter, A$B).
    classFile.isInnerClass = false;
    if (const AttributeInnerClasses* inner = classFile.GetInnerClassesAttribute())
        for (const Classes* entry : inner->classes)
            if (entry != nullptr && pool.GetConstantClassName(entry->innerClassInfoIndex) == classFile.thisClassName)
                classFile.isInnerClass = true;
    // Dropping the position switches off the anonymous class test further down, so a top-level
    // class named A$1 is not given an anonymous type.
    if (!classFile.isInnerClass)
        dollar = wxNOT_FOUND;

    classFile.staticInitializer = nullptr;
    // Walks backwards, so if several static methods carry this name the last one is kept.
    for (uint32_t i = classFile.methods.GetSize(); i > 0; --i) {
        Method* method = classFile.methods[i - 1];
        if (method != nullptr && (method->accessFlags & kAccStatic) != 0 &&
            pool.GetConstantUtf8Text(method->nameIndex) == wxS("<clinit>")) {
            classFile.staticInitializer = method;
            break;
        }
    }

    classFile.anonymousTypeSignature.clear();
    // The length test covers a name that ends in "$", where there is no character to look at.
    if (dollar != wxNOT_FOUND && size_t(dollar) + 1 < classFile.thisClassName.length()) {
        wxUniChar next = classFile.thisClassName[size_t(dollar) + 1];
        // Only the first character after the "$" is looked at, so Outer$1 and Outer$1Local both
        // get a type here.
        if (next >= wxS('0') && next <= wxS('9')) {
            // An anonymous class that implements an interface has Object as its super class, so
            // the interface is the type to write: a class made from new Runnable() { } gives
            // Ljava/lang/Runnable;. With neither a super class nor an interface to name, Object
            // itself is used.
            if (classFile.superClassName.empty() || classFile.superClassName == wxS("java/lang/Object")) {
                if (classFile.interfaces.GetSize() > 0)
                    classFile.anonymousTypeSignature =
                        wxS("L") + pool.GetConstantClassName(classFile.interfaces[0]) + wxS(";");
                else
                    classFile.anonymousTypeSignature = wxS("Ljava/lang/Object;");
            } else {
                classFile.anonymousTypeSignature = wxS("L") + classFile.superClassName + wxS(";");
            }
        }
    }
}

// Member classes nest, and a class lists its members' members too, so a hostile archive
// could make the loads multiply; this bounds the work of one top-level load.
struct LoadState {
    /// One buffer serves every class file of the load; it is read through before the member
    /// classes are loaded, so the recursion can reuse it.
    ByteBuffer bytes;
    // Counts attempts, the top-level class and entries the loader does not have included, since it
    // is raised before the lookup.
    uint32_t loads = 0;
    bool limitReached = false; ///< A bound of the whole load was passed: the load ends
    static constexpr uint32_t kMaxLoads = 10000;
};

// Reads one class file, then calls itself for the member classes named in its InnerClasses table.
// False means the loader has no such entry; a file that cannot be read is reported by an
// exception. One state is shared by the whole recursion, so the limit on loads applies to the
// total and not to each branch.
bool LoadWithMembers(Loader& loader, const wxString& entryPath, ClassFile& classFile, uint32_t depth,
                     LoadState& state) {
    if (depth > kMaxClassDepth) {
        // Set before the throw: the handler around the member loads below checks this flag to tell
        // a limit of the whole load from a single broken file.
        state.limitReached = true;
        throw new DeserializationException(wxS("Member classes nested too deeply"));
    }
    // The test follows the increment, so 10,000 attempts are allowed and the next one throws.
    if (++state.loads > LoadState::kMaxLoads) {
        state.limitReached = true;
        throw new DeserializationException(wxS("Too many member classes"));
    }
    {
        ByteBuffer& bytes = state.bytes;
        // A large class file's bytes are not kept for the rest of the load.
        struct Release {
            ByteBuffer& bytes;
            // Runs on success, on a missing entry and on an exception alike, at the end of the
            // enclosing block and so before a member class needs the buffer. The size passed, 4 <<
            // 20, is 4,194,304 bytes.
            ~Release() {
                bytes.Clear();
                bytes.Shrink(size_t(4) << 20);
            }
        } release{bytes};
        if (!loader.LoadBytes(entryPath, bytes))
            return false;
        // The input is built on the buffer's own pointer and length, so it must stay inside this
        // block, where the buffer is still filled.
        ClassFileInput input(bytes.GetData(), bytes.GetLength());
        ClassFileUtil::DeserializeClassFile(input, classFile);
    }

    AttributeInnerClasses* innerClasses = classFile.GetInnerClassesAttribute();
    // The length test protects the subtraction below, which removes the six characters of ".class"
    // and would wrap around on a shorter path.
    if (innerClasses == nullptr || entryPath.length() < 6)
        return true;
    // A member class opened on its own keeps in its file only the flags of the JVM's view
    // (no static, no private); its own row says what the source declared, as the outer
    // class's row does when it is loaded as a member. Local and anonymous classes have no
    // outer class in their row and keep the flags of their file.
    if (depth == 0) {
        for (const Classes* row : innerClasses->classes) {
            // The class finds its own row by pool index. A zero outer class index marks a local or
            // anonymous class, and those rows as well as synthetic ones leave the flags alone.
            if (row != nullptr && row->innerClassInfoIndex == classFile.thisClass &&
                row->outerClassInfoIndex != 0 && (row->innerAccessFlags & kAccSynthetic) == 0) {
                classFile.accessFlags = row->innerAccessFlags;
                break;
            }
        }
    }
    // For a/b/Outer.class this gives a/b/Outer$. It is built from the path that was asked for and
    // not from the name stored inside the file.
    wxString prefix = entryPath.Left(entryPath.length() - 6) + wxS("$");
    for (Classes* row : innerClasses->classes) {
        if (row == nullptr || (row->innerAccessFlags & kAccSynthetic) != 0)
            continue;
        const wxString& name = classFile.constantPool.GetConstantClassName(row->innerClassInfoIndex);
        // The table also lists nested classes that the code merely refers to, such as
        // java/util/Map$Entry, and the class's own row when it is nested itself. Neither starts
        // with the prefix, so a class does not load itself again, and names grow longer with each
        // level of the recursion.
        if (!name.StartsWith(prefix))
            continue;
        std::unique_ptr<ClassFile> inner(new ClassFile());
        try {
            if (!LoadWithMembers(loader, name + wxS(".class"), *inner, depth + 1, state))
                continue; // the loader has no such entry: leave the member out
            // Applied after the load, because reading the member's file sets the flags from its
            // own header and would overwrite them.
            inner->accessFlags = row->innerAccessFlags;
        } catch (LoaderException* e) {
            std::unique_ptr<LoaderException> owned(e);
            continue;
        } catch (Exception* e) {
            // A member file that is there but broken costs that member only; the bounds on
            // nesting and on the number of loads still end the whole load.
            std::unique_ptr<Exception> owned(e);
            if (state.limitReached) {
                // The bare throw passes on the same pointer, so the object must not be deleted
                // here; the handler that finally stops it becomes its owner.
                owned.release(); // rethrown as it was raised, with its own type
                throw;
            }
            classFile.unreadMembers.Add(
                new wxString(wxS("'") + ShortenForMessage(name) + wxS("': ") + DescribeFailure(*e)));
            continue;
        }
        // Reached only after a complete load. On the paths that continue earlier, the partly
        // filled member is destroyed by its unique_ptr.
        classFile.innerClasses.Add(inner.release());
    }
    return true;
}

} // namespace

void ClassFileUtil::LoadClassFile(Loader& loader, const wxString& entryPath, ClassFile& classFile) {
    // A new state for each top-level load, so the buffer, the count and the limit flag are not
    // carried over from a previous one.
    LoadState state;
    LoadWithMembers(loader, entryPath, classFile, 0, state);
}

// Reads a single class file from a stream, without loading its member classes. It takes ownership
// of the stream and deletes it on return and on failure.
void ClassFileUtil::ReadClassFile(wxInputStream* stream, ClassFile& classFile) {
    std::unique_ptr<wxInputStream> owned(stream);
    if (stream == nullptr)
        throw new IOException(wxS("Can not read unsigned int"));
    // The reader asks for a few bytes at a time; a buffer keeps that from reaching the file
    // or the decompressor call by call.
    wxBufferedInputStream buffered(*stream);
    ClassFileInput input(&buffered);
    DeserializeClassFile(input, classFile);
}

// The steps follow the order of the file, and each starts where the one before it stopped, so they
// cannot be rearranged. The pool comes in with the header, since the later parts check their
// references against it. The derived values come last because they need the methods and the
// attributes. Pass a fresh ClassFile: pool entries are appended, and their positions match the
// file's indexes only from an empty start.
void ClassFileUtil::DeserializeClassFile(ClassFileInput& input, ClassFile& classFile) {
    DeserializeClassHeader(input, classFile);
    DeserializeFields(input, classFile);
    DeserializeMethods(input, classFile);
    DeserializeAttributes(input, classFile.constantPool, classFile.attributes);
    SetDerivedValues(classFile);
}

void ClassFileUtil::DeserializeClassHeader(ClassFileInput& input, ClassFile& classFile) {
    if (input.ReadUnsignedInt() != 0xCAFEBABE)
        throw new DeserializationException(wxS("Invalid magic number."));
    classFile.minorVersion = input.ReadUnsignedShort();
    classFile.majorVersion = input.ReadUnsignedShort();
    // Must be complete before the class indexes below are checked. The two version numbers read
    // above are stored without being tested.
    DeserializeConstantPool(input, classFile.constantPool);
    classFile.accessFlags = input.ReadUnsignedShort();
    classFile.thisClass = input.ReadUnsignedShort();
    classFile.superClass = input.ReadUnsignedShort();
    RequireClass(classFile.constantPool, classFile.thisClass);
    // Zero is a legal value here, used by java/lang/Object, which has no super class; the checks
    // for other references would refuse it.
    if (classFile.superClass != 0)
        RequireClass(classFile.constantPool, classFile.superClass);
    DeserializeInterfaces(input, classFile);
}

void ClassFileUtil::DeserializeConstantPool(ClassFileInput& input, ConstantPool& constantPool) {
    uint16_t count = input.ReadUnsignedShort();
    // The stored count is one more than the highest index, so an empty pool normally says 1. With
    // 0 there is not even a reserved slot, and the pool stays as it is.
    if (count == 0)
        return;
    // The count may claim up to 65,535 entries, so the space reserved up front stops at 4096;
    // beyond that the pool grows as entries actually arrive.
    constantPool.constants.EnsureCapacity(count < 4096 ? count : 4096);
    constantPool.ExpectEntries(count < 4096 ? count : 4096);
    // Fills the reserved slot 0, so that the position of an entry equals the index by which the
    // file refers to it.
    constantPool.AddConstant(nullptr);
    for (uint32_t i = 1; i < count; ++i) {
        uint8_t tag = input.ReadByte();
        Constant* constant = nullptr;
        switch (tag) {
        case Constant::kUtf8:
            constant = constantPool.New<ConstantUtf8>(input.ReadUTF());
            break;
        case Constant::kInteger:
            // The bits are read unsigned and reinterpreted, so 0xFFFFFFFF becomes -1; long
            // constants below are handled in the same way.
            constant = constantPool.New<ConstantInteger>(int32_t(input.ReadUnsignedInt()));
            break;
        case Constant::kFloat:
            constant = constantPool.New<ConstantFloat>(input.ReadFloat());
            break;
        case Constant::kLong:
            constant = constantPool.New<ConstantLong>(int64_t(input.ReadUnsignedLong()));
            break;
        case Constant::kDouble:
            constant = constantPool.New<ConstantDouble>(input.ReadDouble());
            break;
        case Constant::kClass:
            constant = constantPool.New<ConstantClass>(input.ReadUnsignedShort());
            break;
        case Constant::kString:
            constant = constantPool.New<ConstantString>(input.ReadUnsignedShort());
            break;
        case Constant::kFieldref: {
            // The first index is read in its own statement here and in the similar cases below,
            // because the evaluation order of call arguments is not fixed and the two reads could
            // otherwise trade places.
            uint16_t classIndex = input.ReadUnsignedShort();
            constant = constantPool.New<ConstantFieldref>(classIndex, input.ReadUnsignedShort());
            break;
        }
        case Constant::kMethodref: {
            uint16_t classIndex = input.ReadUnsignedShort();
            constant = constantPool.New<ConstantMethodref>(classIndex, input.ReadUnsignedShort());
            break;
        }
        case Constant::kInterfaceMethodref: {
            uint16_t classIndex = input.ReadUnsignedShort();
            constant = constantPool.New<ConstantInterfaceMethodref>(classIndex, input.ReadUnsignedShort());
            break;
        }
        case Constant::kNameAndType: {
            uint16_t nameIndex = input.ReadUnsignedShort();
            constant = constantPool.New<ConstantNameAndType>(nameIndex, input.ReadUnsignedShort());
            break;
        }
        case Constant::kMethodHandle: {
            uint8_t referenceKind = input.ReadByte();
            constant = constantPool.New<ConstantMethodHandle>(referenceKind, input.ReadUnsignedShort());
            break;
        }
        case Constant::kMethodType:
            constant = constantPool.New<ConstantMethodType>(input.ReadUnsignedShort());
            break;
        case Constant::kDynamic: {
            uint16_t bootstrap = input.ReadUnsignedShort();
            constant = constantPool.New<ConstantDynamic>(bootstrap, input.ReadUnsignedShort());
            break;
        }
        case Constant::kInvokeDynamic: {
            uint16_t bootstrap = input.ReadUnsignedShort();
            constant = constantPool.New<ConstantInvokeDynamic>(bootstrap, input.ReadUnsignedShort());
            break;
        }
        case Constant::kModule:
            constant = constantPool.New<ConstantModule>(input.ReadUnsignedShort());
            break;
        case Constant::kPackage:
            constant = constantPool.New<ConstantPackage>(input.ReadUnsignedShort());
            break;
        // An unknown tag leaves the size of the entry unknown, so there is no way to find the
        // start of the next one.
        default:
            throw new DeserializationException(kInvalidEntry);
        }
        constantPool.AddConstant(constant);
        // A long or double takes up two indexes. One at index 5 is followed by a null at 6, and
        // the next tag read from the file belongs to index 7. Without the extra slot, later
        // references would land one entry off.
        if (tag == Constant::kLong || tag == Constant::kDouble) {
            constantPool.AddConstant(nullptr);
            ++i;
        }
    }
    // Waits until the last entry is in, since references may point forward. The well-known entries
    // are set up after the check and before any attribute is read, because AttributeKind compares
    // names against their indexes.
    ValidateConstantPool(constantPool);
    constantPool.InternWellKnownEntries();
}

// The count is not limited by an enclosing length, so the list grows through MakeRoom as indexes
// arrive. An index of zero or of another kind ends the read.
void ClassFileUtil::DeserializeInterfaces(ClassFileInput& input, ClassFile& classFile) {
    uint16_t count = input.ReadUnsignedShort();
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t index = input.ReadUnsignedShort();
        RequireClass(classFile.constantPool, index);
        MakeRoom(classFile.interfaces, i, count);
        classFile.interfaces[i] = index;
    }
}

void ClassFileUtil::DeserializeFields(ClassFileInput& input, ClassFile& classFile) {
    // An unbounded reader keeps no state of its own beyond the input, so reading the count
    // directly from the input and the rest through the reader does not put them out of step.
    Reader reader(input);
    uint16_t count = input.ReadUnsignedShort();
    for (uint32_t i = 0; i < count; ++i) {
        Field* field = ReadMember<Field>(reader, classFile);
        MakeRoom(classFile.fields, i, count);
        // Stored before its attributes are read, so the class file already holds the field if one
        // of them fails.
        classFile.fields[i] = field;
        ReadAttributes(reader, classFile.constantPool, field->attributes, 0);
    }
}

void ClassFileUtil::DeserializeMethods(ClassFileInput& input, ClassFile& classFile) {
    Reader reader(input);
    uint16_t count = input.ReadUnsignedShort();
    for (uint32_t i = 0; i < count; ++i) {
        Method* method = ReadMember<Method>(reader, classFile);
        MakeRoom(classFile.methods, i, count);
        classFile.methods[i] = method;
        ReadAttributes(reader, classFile.constantPool, method->attributes, 0);
        // Has to follow ReadAttributes, when the method's attribute list is complete.
        method->SetAttributePointers();
    }
}

// The pool must already be read and interned, because attribute names are resolved through it.
// This reads the class-level list, which stands after the methods at the end of the file.
void ClassFileUtil::DeserializeAttributes(ClassFileInput& input, ConstantPool& constantPool,
                                          PtrArray<Attribute>& attributes) {
    Reader reader(input);
    ReadAttributes(reader, constantPool, attributes, 0);
}

// Entry point for an annotation list read on its own. Without an enclosing attribute there is no
// length to check counts against, but the nesting limit still holds.
void ClassFileUtil::DeserializeAnnotations(ClassFileInput& input, PtrArray<Annotation>& annotations) {
    Reader reader(input);
    ReadAnnotations(reader, annotations, 0);
}

// Like DeserializeAnnotations, this applies the nesting limit but no length limit. The caller owns
// the returned value.
ElementValue* ClassFileUtil::DeserializeElementValue(ClassFileInput& input) {
    Reader reader(input);
    return ReadElementValue(reader, 0);
}

// A reduced pass over a constant pool that creates only the Utf8 and Class entries, enough to
// resolve class names. Other entries are stepped over and their slots left as they were, so users
// of the array must expect gaps. References between entries are not checked.
void ClassFileUtil::DeserializeConstants(ClassFileInput& input, PtrArray<Constant>& constants) {
    uint16_t count = input.ReadUnsignedShort();
    if (count == 0)
        return;
    constants.SetSize(count);
    if (count < 2)
        return;
    for (uint32_t i = 1; i < count; ++i) {
        uint8_t tag = input.ReadByte();
        switch (tag) {
        case Constant::kUtf8: {
            wxString text = input.ReadUTF();
            // Frees what the slot held before, in case the array was passed in already filled;
            // deleting null does nothing. The new text has been read by then, so a failed read
            // leaves the slot untouched.
            delete constants[i];
            constants[i] = new ConstantUtf8(text);
            break;
        }
        case Constant::kClass: {
            uint16_t nameIndex = input.ReadUnsignedShort();
            delete constants[i];
            constants[i] = new ConstantClass(nameIndex);
            break;
        }
        case Constant::kLong:
        case Constant::kDouble:
            // The eight bytes of the value are skipped, and the extra step passes over the second
            // index that a long or double occupies.
            input.Skip(8);
            ++i;
            break;
        case Constant::kString:
        case Constant::kMethodType:
        case Constant::kModule:
        case Constant::kPackage:
            input.Skip(2);
            break;
        case Constant::kMethodHandle:
            // A method handle is a one-byte kind and a two-byte index.
            input.Skip(3);
            break;
        case Constant::kInteger:
        case Constant::kFloat:
        case Constant::kFieldref:
        case Constant::kMethodref:
        case Constant::kInterfaceMethodref:
        case Constant::kNameAndType:
        case Constant::kDynamic:
        case Constant::kInvokeDynamic:
            // Either one four-byte number or two two-byte indexes; the size is the same, so the
            // cases share a skip.
            input.Skip(4);
            break;
        default:
            throw new DeserializationException(
                wxS("ClassFileUtil::DeserializeConstants: Invalid constant pool entry."));
        }
    }
}
