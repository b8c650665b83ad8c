// The members javac generates for a record.
#include "writer/RecordMembers.h"

#include "classfile/AccessFlags.h"
#include "classfile/Instruction.h"
#include "classfile/Opcodes.h"
#include "classfile/ClassFile.h"

namespace {


// The pool entry at index when it has that tag, else null; a record's bytes come from an
// untrusted file like any other.
const Constant* Entry(const ConstantPool& pool, uint32_t index, uint8_t tag) {
    // Index 0 names no constant in a class file, and an index at or past the count lies outside
    // the pool, so both give null before the pool is read.
    if (index == 0 || index >= pool.GetCount())
        return nullptr;
    const Constant* constant = pool.GetConstant(index);
    // The tag test is what makes the callers' static_cast to the matching constant type valid.
    return constant != nullptr && constant->tag == tag ? constant : nullptr;
}

// The name of the field a Fieldref of this class designates, or empty.
wxString OwnFieldName(const ClassFile& classFile, uint32_t index) {
    const ConstantPool& pool = classFile.constantPool;
    const auto* field = static_cast<const ConstantFieldref*>(Entry(pool, index, Constant::kFieldref));
    // A Fieldref that names another class yields the empty text, so a same-named field elsewhere
    // does not pass for a component's field.
    if (field == nullptr || pool.GetConstantClassName(field->classIndex) != classFile.thisClassName)
        return wxString();
    const auto* nameAndType =
        static_cast<const ConstantNameAndType*>(Entry(pool, field->nameAndTypeIndex, Constant::kNameAndType));
    return nameAndType == nullptr ? wxString() : pool.GetConstantUtf8Text(nameAndType->nameIndex);
}

// Joins two bytes in big-endian order, as class files store operands: 0x01 0x2C gives 300. The
// caller must have checked that position + 1 lies inside the code; both callers compare the code
// size first.
uint32_t U2At(const AttributeCode::Code& code, uint32_t position) {
    return (uint32_t(code[position]) << 8) | code[position + 1];
}

} // namespace

bool RecordMembers::IsRecord(const ClassFile& classFile) {
    return classFile.GetRecordAttribute() != nullptr;
}

const RecordComponent* RecordMembers::FindComponent(const ClassFile& classFile, const wxString& name,
                                                    const wxString& descriptor) {
    const AttributeRecord* record = classFile.GetRecordAttribute();
    if (record == nullptr)
        return nullptr;
    const ConstantPool& pool = classFile.constantPool;
    // Name and descriptor must both match, so a field or method that shares only the component's
    // name but has another type is not taken for it.
    for (const RecordComponent* component : record->components)
        if (component != nullptr && pool.GetConstantUtf8Text(component->nameIndex) == name &&
            pool.GetConstantUtf8Text(component->descriptorIndex) == descriptor)
            return component;
    return nullptr;
}

bool RecordMembers::IsComponentField(const ClassFile& classFile, const Field& field) {
    // The static bit is in the mask but not in the expected value, so a private static final
    // constant of a record fails here and stays an explicit member. Flags outside the mask are
    // ignored.
    if ((field.accessFlags & (kAccPrivate | kAccStatic | kAccFinal)) != (kAccPrivate | kAccFinal))
        return false;
    const ConstantPool& pool = classFile.constantPool;
    return FindComponent(classFile, pool.GetConstantUtf8Text(field.nameIndex),
                         pool.GetConstantUtf8Text(field.descriptorIndex)) != nullptr;
}

bool RecordMembers::IsCanonicalConstructor(const ClassFile& classFile, const Method& method) {
    const AttributeRecord* record = classFile.GetRecordAttribute();
    const ConstantPool& pool = classFile.constantPool;
    if (record == nullptr || pool.GetConstantUtf8Text(method.nameIndex) != wxT("<init>"))
        return false;
    // Builds the descriptor the constructor must have by joining the component descriptors in
    // order: components int x and String s give "(ILjava/lang/String;)V". An overload with the
    // same types in another order does not match.
    wxString descriptor(wxT("("));
    for (const RecordComponent* component : record->components) {
        if (component == nullptr)
            return false;
        descriptor += pool.GetConstantUtf8Text(component->descriptorIndex);
    }
    descriptor += wxT(")V");
    return pool.GetConstantUtf8Text(method.descriptorIndex) == descriptor;
}

uint32_t RecordMembers::CountFieldAssignments(const ClassFile& classFile, const Method& method) {
    // IsCanonicalConstructor is true only when the Record attribute exists, which is why record is
    // used below without a null test.
    if (method.code == nullptr || method.failed || !IsCanonicalConstructor(classFile, method))
        return 0;
    const AttributeRecord* record = classFile.GetRecordAttribute();
    const ConstantPool& pool = classFile.constantPool;
    uint32_t count = record->components.GetSize();
    uint32_t statements = method.instructions.GetCount();
    // Fewer statements than components would make statements - count wrap below zero. A record
    // without components also ends here with 0.
    if (count == 0 || statements < count)
        return 0;
    // Slot 0 holds "this", so the first parameter is in slot 1.
    uint32_t slot = 1;
    for (uint32_t i = 0; i < count; ++i) {
        const RecordComponent* component = record->components[i];
        // Only the last count statements are examined: with 5 statements and 2 components these
        // are statements 3 and 4. What comes before them is the body a compact constructor keeps.
        const Instruction* statement = method.instructions.Get(statements - count + i);
        if (statement == nullptr || statement->opcode != kPutfield)
            return 0;
        const auto* put = static_cast<const PutField*>(statement);
        // The assignment must go to "this", which is local variable 0.
        if (put->objectref == nullptr || put->objectref->opcode != kAload ||
            static_cast<const IndexInstruction*>(put->objectref)->index != 0)
            return 0;
        const Instruction* value = put->valueref;
        // The value must be a bare load of this component's own parameter. A computed value such
        // as "x + 1", or the parameter of another component, makes the result 0 for the whole
        // constructor.
        if (value == nullptr ||
            (value->opcode != kIload && value->opcode != kAload && value->opcode != LOAD) ||
            static_cast<const IndexInstruction*>(value)->index != int32_t(slot))
            return 0;
        if (OwnFieldName(classFile, uint32_t(put->index)) != pool.GetConstantUtf8Text(component->nameIndex))
            return 0;
        const wxString& descriptor = pool.GetConstantUtf8Text(component->descriptorIndex);
        // A long or double takes two local variable slots: for components (long a, int b) the
        // parameters are in slots 1 and 3.
        slot += descriptor == wxT("J") || descriptor == wxT("D") ? 2 : 1;
    }
    return count;
}

bool RecordMembers::IsObjectMethodsCall(const ClassFile& classFile, const Method& method) {
    const ConstantPool& pool = classFile.constantPool;
    const wxString& name = pool.GetConstantUtf8Text(method.nameIndex);
    const wxString& descriptor = pool.GetConstantUtf8Text(method.descriptorIndex);
    // aload_0 [aload_1] invokedynamic #i 0 0, then ireturn or areturn.
    uint32_t loads;
    // The name and the full descriptor select the expected code, so an overload such as
    // equals(String) falls to the last branch and is an explicit method.
    uint8_t returnOpcode;
    if (name == wxT("toString") && descriptor == wxT("()Ljava/lang/String;")) {
        loads = 1;
        returnOpcode = kAreturn;
    } else if (name == wxT("hashCode") && descriptor == wxT("()I")) {
        loads = 1;
        returnOpcode = kIreturn;
    } else if (name == wxT("equals") && descriptor == wxT("(Ljava/lang/Object;)Z")) {
        loads = 2;
        returnOpcode = kIreturn;
    } else {
        return false;
    }
    // The length is the loads, five bytes of invokedynamic and one return: 7 for toString and
    // hashCode, 8 for equals. It is compared first, so the indexed reads after it stay inside the
    // code.
    const AttributeCode::Code* code = method.code;
    if (code == nullptr || code->GetSize() != loads + 6 || (*code)[0] != kAload0 ||
        (loads == 2 && (*code)[1] != kAload1) || (*code)[loads] != kInvokedynamic || (*code)[loads + 5] != returnOpcode)
        return false;
    // From here the call site is followed through the pool: the invokedynamic entry gives a
    // bootstrap row, the row a method handle, the handle a Methodref, and that its class and name.
    // A link that is missing or has another tag ends in false, and the method is then written out.
    const auto* dynamic = static_cast<const ConstantInvokeDynamic*>(
        Entry(pool, U2At(*code, loads + 1), Constant::kInvokeDynamic));
    const AttributeBootstrapMethods* bootstrap = classFile.GetBootstrapMethodsAttribute();
    if (dynamic == nullptr || bootstrap == nullptr ||
        dynamic->bootstrapMethodAttrIndex >= bootstrap->bootstrapMethods.GetSize())
        return false;
    const BootstrapMethod* row = bootstrap->bootstrapMethods[dynamic->bootstrapMethodAttrIndex];
    if (row == nullptr)
        return false;
    const auto* handle = static_cast<const ConstantMethodHandle*>(
        Entry(pool, row->methodHandleIndex, Constant::kMethodHandle));
    if (handle == nullptr)
        return false;
    const auto* target =
        static_cast<const ConstantMethodref*>(Entry(pool, handle->referenceIndex, Constant::kMethodref));
    if (target == nullptr ||
        pool.GetConstantClassName(target->classIndex) != wxT("java/lang/runtime/ObjectMethods"))
        return false;
    const auto* nameAndType = static_cast<const ConstantNameAndType*>(
        Entry(pool, target->nameAndTypeIndex, Constant::kNameAndType));
    return nameAndType != nullptr && pool.GetConstantUtf8Text(nameAndType->nameIndex) == wxT("bootstrap");
}

bool RecordMembers::IsPlainAccessor(const ClassFile& classFile, const Method& method) {
    if ((method.accessFlags & (kAccPublic | kAccStatic)) != kAccPublic)
        return false;
    const ConstantPool& pool = classFile.constantPool;
    const wxString& name = pool.GetConstantUtf8Text(method.nameIndex);
    const wxString& descriptor = pool.GetConstantUtf8Text(method.descriptorIndex);
    // The text after "()" is the return type, so "()I" looks for an int component with the
    // method's name. A method with parameters cannot be an accessor.
    if (!descriptor.StartsWith(wxT("()")) || FindComponent(classFile, name, descriptor.Mid(2)) == nullptr)
        return false;
    // aload_0, getfield #f, then one of ireturn ... areturn.
    const AttributeCode::Code* code = method.code;
    // Five bytes: aload_0, getfield with its two-byte index, and a return. The range from ireturn
    // to areturn covers the typed returns and leaves out the void return that follows them.
    if (code == nullptr || code->GetSize() != 5 || (*code)[0] != kAload0 || (*code)[1] != kGetfield ||
        (*code)[4] < kIreturn || (*code)[4] > kAreturn)
        return false;
    // Method x must read field x; one that returns another component's field does something the
    // compiler would not write.
    return OwnFieldName(classFile, U2At(*code, 2)) == name;
}

bool RecordMembers::IsImplicitMethod(const ClassFile& classFile, const Method& method) {
    if (!IsRecord(classFile))
        return false;
    // These two tests read the raw bytecode, so they work without analysed statements, while the
    // constructor test below needs them.
    if ((method.accessFlags & (kAccPublic | kAccStatic)) == kAccPublic &&
        (IsObjectMethodsCall(classFile, method) || IsPlainAccessor(classFile, method)))
        return true;
    // The canonical constructor the compiler writes has exactly the record's access and
    // nothing but the assignments.
        uint32_t assignments = CountFieldAssignments(classFile, method);
    // The count must equal the number of all statements: one extra statement makes the constructor
    // explicit. A throws clause, or an access that differs from the record's, does so too, because
    // leaving the constructor out would lose it.
    return assignments > 0 && assignments == method.instructions.GetCount() && method.exceptions == nullptr &&
           (method.accessFlags & kAccVisibility) == (classFile.accessFlags & kAccVisibility);
}
