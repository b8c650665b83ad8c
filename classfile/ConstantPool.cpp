// The constant pool's typed access, lookup indices and well-known entries.
#include "classfile/ConstantPool.h"

#include "util/Exception.h"

namespace {

// Reads a class file's constants by index and kind, and finds or appends entries by content. Reads
// pass through a tag check before the downcast, so a wrong kind ends in an exception rather than a
// bad cast. Additions go through AddConstant, which sets an entry's index by its position and
// records texts in a hash table and classes in a map keyed by name index. The FindOr methods query
// these first and append on a miss. Index 0 means "none" throughout, which is why position 0 has
// to hold null before a real entry is added.
const wxString kEmpty;

// Returns a heap object because exceptions here are thrown by pointer; whoever catches one has to
// delete it.
DeserializationException* WrongKind() {
    return new DeserializationException(wxS("Invalid constant pool entry."));
}

} // namespace

ConstantPool::~ConstantPool() {
    for (uint32_t i = constants.GetCount(); i > 0; --i) {
        Constant* constant = constants[i - 1];
        if (constant == nullptr)
            continue;
        // Arena entries get only their destructor call, since their memory belongs to the arena, a
        // member that outlives this body. Using delete on them would free memory that was not
        // allocated singly.
        if (arena.Owns(constant))
            constant->~Constant();
        else
            delete constant;
    }
}

Constant* ConstantPool::GetChecked(uint32_t index, uint8_t tag) const {
    // The fetch comes before the test for 0, so the list's range check covers index 0 as well: in
    // a pool without any slot, even 0 is out of bounds.
    Constant* constant = constants.Get(index);
    if (index == 0)
        return nullptr;
    if (constant == nullptr || constant->tag != tag)
        throw WrongKind();
    return constant;
}

// The static_cast has no runtime check of its own; it relies on the tag passed here belonging to
// exactly this type. The accessors below follow the same pattern, and null for index 0 passes
// through the cast unchanged.
ConstantUtf8* ConstantPool::GetConstantUtf8(uint32_t index) const {
    return static_cast<ConstantUtf8*>(GetChecked(index, Constant::kUtf8));
}
ConstantInteger* ConstantPool::GetConstantInteger(uint32_t index) const {
    return static_cast<ConstantInteger*>(GetChecked(index, Constant::kInteger));
}
ConstantFloat* ConstantPool::GetConstantFloat(uint32_t index) const {
    return static_cast<ConstantFloat*>(GetChecked(index, Constant::kFloat));
}
ConstantLong* ConstantPool::GetConstantLong(uint32_t index) const {
    return static_cast<ConstantLong*>(GetChecked(index, Constant::kLong));
}
ConstantDouble* ConstantPool::GetConstantDouble(uint32_t index) const {
    return static_cast<ConstantDouble*>(GetChecked(index, Constant::kDouble));
}
ConstantClass* ConstantPool::GetConstantClass(uint32_t index) const {
    return static_cast<ConstantClass*>(GetChecked(index, Constant::kClass));
}
ConstantString* ConstantPool::GetConstantString(uint32_t index) const {
    return static_cast<ConstantString*>(GetChecked(index, Constant::kString));
}
ConstantFieldref* ConstantPool::GetConstantFieldref(uint32_t index) const {
    return static_cast<ConstantFieldref*>(GetChecked(index, Constant::kFieldref));
}
// Strict, unlike GetConstantMethodref: a plain Methodref raises here.
ConstantInterfaceMethodref* ConstantPool::GetConstantInterfaceMethodref(uint32_t index) const {
    return static_cast<ConstantInterfaceMethodref*>(GetChecked(index, Constant::kInterfaceMethodref));
}
ConstantNameAndType* ConstantPool::GetConstantNameAndType(uint32_t index) const {
    return static_cast<ConstantNameAndType*>(GetChecked(index, Constant::kNameAndType));
}
ConstantMethodHandle* ConstantPool::GetConstantMethodHandle(uint32_t index) const {
    return static_cast<ConstantMethodHandle*>(GetChecked(index, Constant::kMethodHandle));
}
ConstantMethodType* ConstantPool::GetConstantMethodType(uint32_t index) const {
    return static_cast<ConstantMethodType*>(GetChecked(index, Constant::kMethodType));
}
ConstantInvokeDynamic* ConstantPool::GetConstantInvokeDynamic(uint32_t index) const {
    return static_cast<ConstantInvokeDynamic*>(GetChecked(index, Constant::kInvokeDynamic));
}
ConstantModule* ConstantPool::GetConstantModule(uint32_t index) const {
    return static_cast<ConstantModule*>(GetChecked(index, Constant::kModule));
}
ConstantPackage* ConstantPool::GetConstantPackage(uint32_t index) const {
    return static_cast<ConstantPackage*>(GetChecked(index, Constant::kPackage));
}

// Cannot use GetChecked, which accepts a single tag. Callers that need to tell the two kinds apart
// must look at the tag of the result.
ConstantMethodref* ConstantPool::GetConstantMethodref(uint32_t index) const {
    Constant* constant = constants.Get(index);
    if (index == 0)
        return nullptr;
    if (constant == nullptr ||
        (constant->tag != Constant::kMethodref && constant->tag != Constant::kInterfaceMethodref))
        throw WrongKind();
    return static_cast<ConstantMethodref*>(constant);
}

ConstantValue* ConstantPool::GetConstantValue(uint32_t index) const {
    Constant* constant = constants.Get(index);
    if (index == 0)
        return nullptr;
    if (constant == nullptr)
        throw WrongKind();
    switch (constant->tag) {
    case Constant::kInteger:
    case Constant::kFloat:
    case Constant::kLong:
    case Constant::kDouble:
    case Constant::kString:
        return static_cast<ConstantValue*>(constant);
    default:
        throw WrongKind();
    }
}

ConstantDynamic* ConstantPool::GetConstantDynamic(uint32_t index) const {
    Constant* constant = constants.Get(index);
    if (index == 0)
        return nullptr;
    if (constant == nullptr ||
        (constant->tag != Constant::kDynamic && constant->tag != Constant::kInvokeDynamic))
        throw WrongKind();
    return static_cast<ConstantDynamic*>(constant);
}

const wxString& ConstantPool::GetConstantUtf8Text(uint32_t index) const {
    if (index == 0)
        return kEmpty;
    // Index 0 has been dealt with above, so GetConstantUtf8 either returns an entry or throws, and
    // the dereference never meets null. The result refers into the entry and lasts only as long as
    // it does.
    return GetConstantUtf8(index)->text;
}

const wxString& ConstantPool::GetConstantClassName(uint32_t index) const {
    if (index == 0)
        return kEmpty;
    return GetConstantUtf8Text(GetConstantClass(index)->nameIndex);
}

// The text or name index must be final before the call, because it is indexed here; a later change
// would leave the lookup pointing at the old content. A null still takes up a position, which
// keeps the following indices in step with the file.
uint32_t ConstantPool::AddConstant(Constant* constant) {
    uint32_t index = constants.GetCount();
    constants.Add(constant);
    if (constant == nullptr)
        return index;
    if (constant->tag == Constant::kUtf8)
        IndexUtf8(index);
    else if (constant->tag == Constant::kClass)
        classIndex.Put(static_cast<ConstantClass*>(constant)->nameIndex, index);
    return index;
}

uint32_t ConstantPool::HashText(const wxString& text) {
    uint32_t hash = 2166136261u;
    const wxStringCharType* c = text.wx_str();
    // Xor first, then multiply, as in FNV-1a; the unsigned product wraps modulo 2^32.
    for (size_t i = 0, n = text.length(); i < n; ++i)
        hash = (hash ^ uint32_t(c[i])) * 16777619u;
    return hash;
}

void ConstantPool::ReserveUtf8Slots(uint32_t count) {
    // Doubling keeps the count a power of two, so that a mask can replace the modulo, and at least
    // twice the texts: a count of 10 needs 20 slots and gets 32.
    uint32_t slots = 16;
    while (slots < 2 * uint64_t(count))
        slots *= 2;
    // An existing table that is large enough stays, so a smaller request never shrinks it.
    if (slots <= utf8SlotMask + 1 && utf8Slots)
        return;
    // The trailing parentheses zero the slots, and index 0 is what marks a slot as free.
    std::unique_ptr<Utf8Slot[]> fresh(new Utf8Slot[slots]());
    uint32_t mask = slots - 1;
    for (uint32_t i = 0; utf8Slots && i <= utf8SlotMask; ++i) {
        if (utf8Slots[i].index == 0)
            continue;
        // Slots cannot be copied position by position, because the home slot depends on the mask:
        // hash 21 sits at 5 among 16 slots but at 21 among 32. The stored hash spares rereading
        // the text, and no comparison is needed since the indexed texts are distinct.
        uint32_t slot = utf8Slots[i].hash & mask;
        while (fresh[slot].index != 0)
            slot = (slot + 1) & mask;
        fresh[slot] = utf8Slots[i];
    }
    utf8Slots = std::move(fresh);
    utf8SlotMask = mask;
}

void ConstantPool::IndexUtf8(uint32_t index) {
    // Keeps the table at most half full, so probing reaches a free slot. With 16 slots the ninth
    // text gives 18 > 16 and asks for room for 18, which makes 64 slots.
    if (!utf8Slots || 2 * uint64_t(utf8Count + 1) > uint64_t(utf8SlotMask) + 1)
        ReserveUtf8Slots(utf8Count + 1 > 8 ? 2 * (utf8Count + 1) : 8);
    const wxString& text = static_cast<ConstantUtf8*>(constants[index])->text;
    uint32_t hash = HashText(text);
    uint32_t slot = hash & utf8SlotMask;
    for (; utf8Slots[slot].index != 0; slot = (slot + 1) & utf8SlotMask) {
        // Comparing hashes first avoids most text comparisons; the texts still decide, as
        // different ones can share a hash.
        if (utf8Slots[slot].hash == hash &&
            static_cast<ConstantUtf8*>(constants[utf8Slots[slot].index])->text == text) {
            // The slot is reused, so utf8Count keeps counting distinct texts.
            utf8Slots[slot].index = index; // later entries win
            return;
        }
    }
    utf8Slots[slot] = {index, hash};
    ++utf8Count;
}

uint32_t ConstantPool::FindUtf8(const wxString& text) const {
    if (!utf8Slots)
        return 0;
    uint32_t hash = HashText(text);
    // A free slot ends the search because insertion would have used it; this holds as slots are
    // never emptied one by one.
    for (uint32_t slot = hash & utf8SlotMask; utf8Slots[slot].index != 0; slot = (slot + 1) & utf8SlotMask)
        if (utf8Slots[slot].hash == hash &&
            static_cast<ConstantUtf8*>(constants[utf8Slots[slot].index])->text == text)
            return utf8Slots[slot].index;
    return 0;
}

uint32_t ConstantPool::FindOrAddUtf8(const wxString& text) {
    // Zero can serve as "not found" because no text is stored at position 0.
    if (uint32_t index = FindUtf8(text))
        return index;
    if (constants.GetCount() == 0)
        AddConstant(nullptr); // index 0 is never an entry
    return AddConstant(New<ConstantUtf8>(text));
}

// Matches by name index, not by text. If a text stands at 3 and again at 7, FindOrAddUtf8 gives 7,
// and a class naming 3 is not found, so another class entry is appended.
uint32_t ConstantPool::FindOrAddClass(uint32_t nameIndex) {
    if (auto* entry = classIndex.GetEntry(nameIndex))
        return entry->value;
    if (constants.GetCount() == 0)
        AddConstant(nullptr);
    return AddConstant(New<ConstantClass>(nameIndex));
}

// Belongs after the file's own entries have been added: appended earlier, these would take
// positions that the file's indices refer to. Until it runs, the stored indices are 0. A repeated
// call finds everything and appends nothing.
void ConstantPool::InternWellKnownEntries() {
    instanceConstructorIndex = FindOrAddUtf8(wxS("<init>"));
    deprecatedSignatureIndex = FindOrAddUtf8(wxS("Ljava/lang/Deprecated;"));
    toStringIndex = FindOrAddUtf8(wxS("toString"));
    valueOfIndex = FindOrAddUtf8(wxS("valueOf"));
    appendIndex = FindOrAddUtf8(wxS("append"));
    objectClassIndex = FindOrAddClass(FindOrAddUtf8(wxS("java/lang/Object")));
    stringClassIndex = FindOrAddClass(FindOrAddUtf8(wxS("java/lang/String")));
    stringBufferClassIndex = FindOrAddClass(FindOrAddUtf8(wxS("java/lang/StringBuffer")));
    stringBuilderClassIndex = FindOrAddClass(FindOrAddUtf8(wxS("java/lang/StringBuilder")));
    thisLocalVariableNameIndex = FindOrAddUtf8(wxS("this"));
    annotationDefaultAttributeNameIndex = FindOrAddUtf8(wxS("AnnotationDefault"));
    codeAttributeNameIndex = FindOrAddUtf8(wxS("Code"));
    constantValueAttributeNameIndex = FindOrAddUtf8(wxS("ConstantValue"));
    deprecatedAttributeNameIndex = FindOrAddUtf8(wxS("Deprecated"));
    enclosingMethodAttributeNameIndex = FindOrAddUtf8(wxS("EnclosingMethod"));
    exceptionsAttributeNameIndex = FindOrAddUtf8(wxS("Exceptions"));
    innerClassesAttributeNameIndex = FindOrAddUtf8(wxS("InnerClasses"));
    lineNumberTableAttributeNameIndex = FindOrAddUtf8(wxS("LineNumberTable"));
    localVariableTableAttributeNameIndex = FindOrAddUtf8(wxS("LocalVariableTable"));
    runtimeInvisibleAnnotationsAttributeNameIndex = FindOrAddUtf8(wxS("RuntimeInvisibleAnnotations"));
    runtimeVisibleAnnotationsAttributeNameIndex = FindOrAddUtf8(wxS("RuntimeVisibleAnnotations"));
    runtimeInvisibleParameterAnnotationsAttributeNameIndex =
        FindOrAddUtf8(wxS("RuntimeInvisibleParameterAnnotations"));
    runtimeVisibleParameterAnnotationsAttributeNameIndex =
        FindOrAddUtf8(wxS("RuntimeVisibleParameterAnnotations"));
    signatureAttributeNameIndex = FindOrAddUtf8(wxS("Signature"));
    sourceFileAttributeNameIndex = FindOrAddUtf8(wxS("SourceFile"));
    syntheticAttributeNameIndex = FindOrAddUtf8(wxS("Synthetic"));
}

bool ConstantPool::GetMethodReference(int32_t index, wxString& className, wxString& name,
                                      wxString& descriptor) const {
    // The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
    // Checking the range here yields false where GetConstant would raise.
    const Constant* constant = index > 0 && uint32_t(index) < GetCount() ? GetConstant(index) : nullptr;
    if (constant == nullptr ||
        (constant->tag != Constant::kMethodref && constant->tag != Constant::kInterfaceMethodref))
        return false;
    const auto* methodref = static_cast<const ConstantMethodref*>(constant);
    // A name-and-type index of 0 gives false, but a link to the wrong kind of entry still raises,
    // here and in the lookups below.
    const ConstantNameAndType* nameAndType = GetConstantNameAndType(methodref->nameAndTypeIndex);
    if (nameAndType == nullptr)
        return false;
    className = GetConstantClassName(methodref->classIndex);
    name = GetConstantUtf8Text(nameAndType->nameIndex);
    descriptor = GetConstantUtf8Text(nameAndType->descriptorIndex);
    return true;
}
