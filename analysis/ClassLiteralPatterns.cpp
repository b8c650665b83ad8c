// Recognition of the cached class-literal lookups of old compilers in the byte code.
#include "analysis/ClassLiteralPatterns.h"

#include "classfile/AccessFlags.h"
#include "classfile/Opcodes.h"
#include "classfile/ClassFile.h"

namespace {

// Constants are read only when they have the expected kind: the code may come from a
// hostile file, and a mismatch simply means the pattern is not there.
Constant* ConstantOf(const ConstantPool& constants, uint32_t index, uint8_t tag) {
    // Index 0 never names a constant, and the range test has to come before GetConstant because
    // indices come straight from the byte code.
    if (index == 0 || index >= constants.GetCount())
        return nullptr;
    Constant* constant = constants.GetConstant(index);
    // The tag test is what makes the static_casts in the callers valid: each casts to the type
    // that belongs to the tag it asked for.
    return constant != nullptr && constant->tag == tag ? constant : nullptr;
}

// The result points into the pool's own constant, not at a copy.
const wxString* Utf8(const ConstantPool& constants, uint32_t index) {
    Constant* constant = ConstantOf(constants, index, Constant::kUtf8);
    return constant != nullptr ? &static_cast<ConstantUtf8*>(constant)->text : nullptr;
}

// Two steps: the Class constant holds only the index of its name, and a wrong kind at either step
// gives null.
const wxString* ClassName(const ConstantPool& constants, uint32_t index) {
    Constant* constant = ConstantOf(constants, index, Constant::kClass);
    return constant != nullptr ? Utf8(constants, static_cast<ConstantClass*>(constant)->nameIndex) : nullptr;
}

// Class, name and descriptor of a field or method reference.
bool Member(const ConstantPool& constants, uint32_t index, uint8_t tag, const wxString** owner,
            const wxString** name, const wxString** descriptor) {
    Constant* constant = ConstantOf(constants, index, tag);
    if (constant == nullptr)
        return false;
    // Any tag but kFieldref is cast to ConstantMethodref here, so callers may pass only these two
    // kinds.
    uint32_t classIndex = tag == Constant::kFieldref ? static_cast<ConstantFieldref*>(constant)->classIndex
                                                     : static_cast<ConstantMethodref*>(constant)->classIndex;
    uint32_t nameAndType = tag == Constant::kFieldref
                               ? static_cast<ConstantFieldref*>(constant)->nameAndTypeIndex
                               : static_cast<ConstantMethodref*>(constant)->nameAndTypeIndex;
    Constant* pair = ConstantOf(constants, nameAndType, Constant::kNameAndType);
    if (pair == nullptr)
        return false;
    *owner = ClassName(constants, classIndex);
    *name = Utf8(constants, static_cast<ConstantNameAndType*>(pair)->nameIndex);
    *descriptor = Utf8(constants, static_cast<ConstantNameAndType*>(pair)->descriptorIndex);
    // The three outputs are untouched after an early return and may be partly null after this one,
    // so callers read them only when the result is true.
    return *owner != nullptr && *name != nullptr && *descriptor != nullptr;
}

// Operands are big-endian: the bytes 01 2C give 300. The caller has to know that at + 1 is still
// inside the code.
uint32_t U2(const uint8_t* code, uint32_t at) {
    return (uint32_t(code[at]) << 8) | code[at + 1];
}

// Branch offsets are signed: FF FD is 65533 as U2 and -3 here, a jump backwards.
int32_t S2(const uint8_t* code, uint32_t at) {
    return int16_t(uint16_t(U2(code, at)));
}

// A static Class field of this class used as the cache of a class literal.
bool IsCacheField(ClassFile* classFile, uint32_t index) {
    const wxString* owner;
    const wxString* name;
    const wxString* descriptor;
    if (!Member(classFile->constantPool, index, Constant::kFieldref, &owner, &name, &descriptor))
        return false;
    // The owner test keeps out fields of other classes, and the prefix test accepts whatever
    // follows, as in class$java$lang$String.
    return *owner == classFile->thisClassName && *descriptor == wxS("Ljava/lang/Class;") &&
           (name->StartsWith(wxS("class$")) || name->StartsWith(wxS("array$")));
}

void MarkSynthetic(ClassFile* classFile, uint32_t fieldref) {
    const wxString* owner;
    const wxString* name;
    const wxString* descriptor;
    if (!Member(classFile->constantPool, fieldref, Constant::kFieldref, &owner, &name, &descriptor))
        return;
    for (uint32_t i = 0; i < classFile->fields.GetSize(); ++i) {
        Field* field = classFile->fields.Get(i);
        if (field == nullptr)
            continue;
        // Names are compared by text, not by index, since the field and the reference may use
        // different Utf8 entries for the same name.
        const wxString* fieldName = Utf8(classFile->constantPool, field->nameIndex);
        if (fieldName != nullptr && *fieldName == *name && (field->accessFlags & kAccStatic) != 0)
            field->accessFlags |= kAccSynthetic;
    }
}

} // namespace

// Walks the pattern front to back with p on the next instruction to check. The class is changed
// only after the last check, so a result of 0 leaves the pool and the field flags as they were.
uint32_t MatchClassLiteralLookup(ClassFile* classFile, const uint8_t* code, uint32_t codeLength,
                                 uint32_t offset, uint32_t* end) {
    // The longest fixed part of either form is 21 bytes, all checked against codeLength.
    if (code[offset] != kGetstatic || offset + 21 > codeLength)
        return 0;
    uint32_t field = U2(code, offset + 1);
    if (!IsCacheField(classFile, field))
        return 0;
    ConstantPool& constants = classFile->constantPool;
    // The byte after the three of getstatic tells the forms apart: Eclipse duplicates the cached
    // value before testing it, javac tests it directly and reads the field again at A.
    bool eclipse = code[offset + 3] == kDup;
    uint32_t p = offset + 3;
    uint32_t skipTo;
    if (eclipse) {
        if (code[p + 1] != kIfnonnull || code[p + 4] != kPop)
            return 0;
        // A branch offset counts from the branch opcode, here one byte after the dup. The sum is
        // made in 64 bits, and a negative target turns into a huge unsigned value that the bounds
        // checks further down reject.
        skipTo = uint32_t(int64_t(p + 1) + S2(code, p + 2));
        // Past dup (1), ifnonnull (3) and pop (1).
        p += 5;
    } else {
        if (code[p] != kIfnonnull)
            return 0;
        skipTo = uint32_t(int64_t(p) + S2(code, p + 1)); // A, the cached read
        p += 3;
    }
    uint32_t stringIndex;
    // ldc has a one-byte constant index and ldc_w a two-byte one, used once the index exceeds 255.
    if (code[p] == kLdc) {
        stringIndex = code[p + 1];
        p += 2;
    } else if (code[p] == kLdcW) {
        stringIndex = U2(code, p + 1);
        p += 3;
    } else {
        return 0;
    }
    Constant* string = ConstantOf(constants, stringIndex, Constant::kString);
    // From here to the end of the goto there are 3 + 1 + 3 + 3 = 10 bytes, so this bound covers
    // the fixed reads up to there.
    if (string == nullptr || code[p] != kInvokestatic || p + 14 > codeLength)
        return 0;
    const wxString* text = Utf8(constants, static_cast<ConstantString*>(string)->stringIndex);
    const wxString* owner;
    const wxString* name;
    const wxString* descriptor;
    if (text == nullptr ||
        !Member(constants, U2(code, p + 1), Constant::kMethodref, &owner, &name, &descriptor) ||
        *descriptor != wxS("(Ljava/lang/String;)Ljava/lang/Class;"))
        return 0;
    // The javac form calls the helper class$ of this very class, the Eclipse form calls
    // Class.forName itself.
    if (eclipse ? !(*owner == wxS("java/lang/Class") && *name == wxS("forName"))
                : !(*owner == classFile->thisClassName && *name == wxS("class$")))
        return 0;
    p += 3;
    // The value must be stored in the same field reference that was read at offset; otherwise this
    // is no cache of that lookup.
    if (code[p] != kDup || code[p + 1] != kPutstatic || U2(code, p + 2) != field || code[p + 4] != kGoto)
        return 0;
    uint32_t gotoAt = p + 4;
    // B in both forms: the first instruction after the whole lookup, which the caller gets in
    // *end.
    uint32_t after = uint32_t(int64_t(gotoAt) + S2(code, gotoAt + 1));
    if (eclipse) {
        // The goto and the cached path meet after the handler that rethrows.
        if (after != skipTo || after <= gotoAt + 3 || after > codeLength || code[after - 1] != kAthrow)
            return 0;
    } else {
        // A: getstatic F, then B right after it.
        if (skipTo != gotoAt + 3 || skipTo + 3 > codeLength || code[skipTo] != kGetstatic ||
            U2(code, skipTo + 1) != field || after != skipTo + 3)
            return 0;
    }
    // All checks have passed, so the pool may grow from here on.
    uint32_t classIndex = ClassLiteralConstant(classFile, *text);
    MarkSynthetic(classFile, field);
    *end = after;
    return classIndex;
}

bool IsClassLiteralCache(ClassFile* classFile, uint32_t fieldref) {
    return IsCacheField(classFile, fieldref);
}

void HideClassLiteralCache(ClassFile* classFile, uint32_t fieldref) {
    MarkSynthetic(classFile, fieldref);
}

// The descriptor is part of the test, so the forName overload with three parameters does not
// count.
bool IsClassForName(ClassFile* classFile, uint32_t methodref) {
    const wxString* owner;
    const wxString* name;
    const wxString* descriptor;
    return Member(classFile->constantPool, methodref, Constant::kMethodref, &owner, &name, &descriptor) &&
           *owner == wxS("java/lang/Class") && *name == wxS("forName") &&
           *descriptor == wxS("(Ljava/lang/String;)Ljava/lang/Class;");
}

const wxString* StringConstantText(ClassFile* classFile, uint32_t index) {
    // A String constant holds only the index of its Utf8 text, hence the second lookup, which may
    // give null as well.
    Constant* string = ConstantOf(classFile->constantPool, index, Constant::kString);
    return string != nullptr
               ? Utf8(classFile->constantPool, static_cast<ConstantString*>(string)->stringIndex)
               : nullptr;
}

uint32_t ClassLiteralConstant(ClassFile* classFile, const wxString& dottedName) {
    // A copy, as dottedName may refer to a text inside the pool that is extended below.
    wxString className = dottedName;
    // Only dots change: java.util.Map$Entry becomes java/util/Map$Entry.
    className.Replace(wxS("."), wxS("/"));
    ConstantPool& constants = classFile->constantPool;
    // The name goes in first because the Class constant refers to it by index.
    return constants.FindOrAddClass(constants.FindOrAddUtf8(className));
}
