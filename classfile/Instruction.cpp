// Deletion of instruction trees and the type queries of the node classes.
#include "classfile/Instruction.h"

#include "classfile/LocalVariables.h"
#include "classfile/ConstantPool.h"

namespace {

// Frees instruction trees without recursion and tells what type an expression yields, as a
// signature string that is empty when unknown. Leaf nodes find their type in the constant pool or
// in the local variable valid at their offset. Nodes that depend on an operand ask it through
// SignatureOf, so the type travels up from the leaves through stores, assignments and
// conditionals. A DupStore and its two DupLoads point at each other, and each destructor clears
// the other side's pointer.
const wxString kObjectSignature = wxS("Ljava/lang/Object;");

/// The signature of an operand, empty for an absent one or past the depth bound (the
/// queries never fail, they only stop knowing).
wxString SignatureOf(Instruction* node, ConstantPool* constants, LocalVariables* localVariables, int depth) {
    // The depth grows only here, so the overrides pass their own depth on unchanged. A query that
    // skipped this helper would escape the bound.
    if (node == nullptr || depth >= kMaxExpressionDepth)
        return wxString();
    return node->GetReturnedSignature(constants, localVariables, depth + 1);
}

// The pool names array classes in descriptor form already, so "[I" stays as it is, while
// "java/lang/String" becomes "Ljava/lang/String;".
wxString ClassDescriptor(const wxString& name) {
    if (name.StartsWith(wxS("[")))
        return name;
    return wxS("L") + name + wxS(";");
}

// Follows the field reference to its name-and-type entry and from there to the descriptor text; a
// missing link gives an empty string.
wxString FieldDescriptor(ConstantPool* constants, int32_t index) {
    if (constants == nullptr)
        return wxString();
    ConstantFieldref* field = constants->GetConstantFieldref(static_cast<uint32_t>(index));
    if (field == nullptr)
        return wxString();
    ConstantNameAndType* nameAndType = constants->GetConstantNameAndType(field->nameAndTypeIndex);
    if (nameAndType == nullptr)
        return wxString();
    return constants->GetConstantUtf8Text(nameAndType->descriptorIndex);
}

// An integer loaded by Ldc does not count here, so a binary operator treats it like any other
// operand.
bool IsIntConstant(const Instruction* node) {
    return node != nullptr && (node->opcode == ICONST || node->opcode == kBipush || node->opcode == kSipush);
}

} // namespace

// ---------------------------------------------------------------------------------------

wxString Instruction::GetReturnedSignature(ConstantPool*, LocalVariables*, int) {
    return wxString();
}

// Each operand must sit in one slot only, since a node reachable through two slots would be
// deleted twice. For a + b * c, the sum's destructor queues a and the product, and b and c are
// queued before the product is deleted.
void Instruction::DeleteOperands() {
    // The virtual call resolves to the class whose destructor is running, which lists every
    // operand field of its own and of its bases; the operands below are emptied before they
    // are deleted, so each delete is shallow and deep trees cost no stack.
    List<Instruction**> slots;
    List<Instruction*> pending;
    CollectOperandSlots(slots);
    for (Instruction** slot : slots) {
        if (*slot != nullptr) {
            pending.Add(*slot);
            *slot = nullptr;
        }
    }
    while (!pending.IsEmpty()) {
        Instruction* node = pending.RemoveAt(pending.GetCount() - 1);
        // The slots are addresses inside the node deleted in the previous round, so they are
        // dropped before the list is filled again.
        slots.Clear();
        node->CollectOperandSlots(slots);
        for (Instruction** slot : slots) {
            if (*slot != nullptr) {
                pending.Add(*slot);
                *slot = nullptr;
            }
        }
        delete node;
    }
}

// Chooses a first type from the value alone: 1 gives X, 100 gives Y, 200 gives C, 300 gives S,
// 40000 gives I, -5 gives B and -200 gives S. X and Y are not JVM descriptors, so code that reads
// these signatures must expect them.
wxString IConst::InitialSignature(int32_t value) {
    if (value == 0 || value == 1)
        return wxS("X");
    if (value >= 2 && value <= 127)
        return wxS("Y");
    if (value >= 128 && value <= 255)
        return wxS("C");
    if (value >= 256 && value <= 32767)
        return wxS("S");
    if (value >= 32768)
        return wxS("I");
    // Everything from 0 up has returned by now, so the remaining tests need only a lower limit.
    if (value >= -128) // -1 to -128
        return wxS("B");
    if (value >= -32768)
        return wxS("S");
    return wxS("I");
}

wxString Ldc::GetReturnedSignature(ConstantPool* constants, LocalVariables*, int) {
    if (constants == nullptr)
        return wxString();
    Constant* constant = constants->GetConstant(static_cast<uint32_t>(index));
    if (constant == nullptr)
        return wxString();
    switch (constant->tag) {
    case Constant::kInteger:
        return wxS("I");
    case Constant::kFloat:
        return wxS("F");
    case Constant::kString:
        return wxS("Ljava/lang/String;");
    case Constant::kClass:
        // X.class is a java.lang.Class, whatever X is.
        return wxS("Ljava/lang/Class;");
    default:
        return wxString();
    }
}

// Long is the answer for whatever is not found to be a double, even without a pool, so this query
// never returns an empty string.
wxString Ldc2W::GetReturnedSignature(ConstantPool* constants, LocalVariables*, int) {
    if (constants == nullptr)
        return wxS("J");
    Constant* constant = constants->GetConstant(static_cast<uint32_t>(index));
    return (constant != nullptr && constant->tag == Constant::kDouble) ? wxS("D") : wxS("J");
}

wxString ILoad::GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables, int) {
    if (constants == nullptr || localVariables == nullptr)
        return wxString();
    // The offset is needed besides the index because one slot can hold different variables in
    // different parts of a method.
    LocalVariable* variable = localVariables->SearchLocalVariableWithIndexAndOffset(index, offset);
    if (variable == nullptr || variable->signatureIndex < 0)
        return wxString();
    return constants->GetConstantUtf8Text(static_cast<uint32_t>(variable->signatureIndex));
}

wxString ALoad::GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables, int) {
    if (constants == nullptr || localVariables == nullptr)
        return wxString();
    LocalVariable* variable = localVariables->SearchLocalVariableWithIndexAndOffset(index, offset);
    // A reference load yields some object even when its variable has no known type, hence Object
    // rather than an empty string.
    if (variable == nullptr || variable->signatureIndex <= 0)
        return kObjectSignature;
    return constants->GetConstantUtf8Text(static_cast<uint32_t>(variable->signatureIndex));
}

// The type is that of the stored value; the target variable is not consulted.
wxString IStore::GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables, int depth) {
    return SignatureOf(valueref, constants, localVariables, depth);
}

wxString AStore::GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables, int depth) {
    return SignatureOf(valueref, constants, localVariables, depth);
}

wxString IInc::GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables, int) {
    if (constants == nullptr || localVariables == nullptr)
        return wxString();
    LocalVariable* variable = localVariables->SearchLocalVariableWithIndexAndOffset(index, offset);
    if (variable == nullptr || variable->signatureIndex <= 0)
        return wxString();
    return constants->GetConstantUtf8Text(static_cast<uint32_t>(variable->signatureIndex));
}

wxString IncInstruction::GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                              int depth) {
    return SignatureOf(value, constants, localVariables, depth);
}

wxString ArrayLoadInstruction::GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                                    int depth) {
    // The JVM uses one load instruction for byte and boolean arrays, so only B needs a look at the
    // array: "[Z" gives Z, and an array of unknown type leaves B.
    if (signature != wxS("B"))
        return signature;
    return SignatureOf(arrayref, constants, localVariables, depth) == wxS("[Z") ? wxString(wxS("Z"))
                                                                                : signature;
}

// Dropping one bracket gives the element type, so "[[I" yields "[I". An operand that is unknown or
// no array yields an empty string.
wxString AALoad::GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables, int depth) {
    wxString array = SignatureOf(arrayref, constants, localVariables, depth);
    return array.StartsWith(wxS("[")) ? array.Mid(1) : wxString();
}

// Answers with the array's element type, not with the type of the value being stored.
wxString AAStore::GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables, int depth) {
    wxString array = SignatureOf(arrayref, constants, localVariables, depth);
    return array.StartsWith(wxS("[")) ? array.Mid(1) : wxString();
}

// The letters follow the JVM's newarray type codes, which start at 4: code 10 reads index 6 and
// gives I. Codes outside 4 to 11 give 0, which callers must test for.
wxChar NewArray::ElementLetter(uint8_t type) {
    static const wxChar kLetters[] = wxS("ZCFDBSIJ");
    return (type >= 4 && type <= 11) ? kLetters[type - 4] : 0;
}

wxString NewArray::GetReturnedSignature(ConstantPool*, LocalVariables*, int) {
    wxChar letter = ElementLetter(type);
    if (letter == 0)
        return wxString();
    return wxString(wxS("[")) + letter;
}

wxString ANewArray::GetReturnedSignature(ConstantPool* constants, LocalVariables*, int) {
    if (constants == nullptr)
        return wxString();
    // The pool entry names the element class, so one bracket is added: "java/lang/String" gives
    // "[Ljava/lang/String;" and "[I" gives "[[I".
    return wxS("[") + ClassDescriptor(constants->GetConstantClassName(static_cast<uint32_t>(index)));
}

wxString MultiANewArray::GetReturnedSignature(ConstantPool* constants, LocalVariables*, int) {
    if (constants == nullptr)
        return wxString();
    // Here the pool entry names the whole array type, such as "[[I", so no bracket is added.
    return constants->GetConstantClassName(static_cast<uint32_t>(index));
}

wxString GetStatic::GetReturnedSignature(ConstantPool* constants, LocalVariables*, int) {
    return FieldDescriptor(constants, index);
}

wxString GetField::GetReturnedSignature(ConstantPool* constants, LocalVariables*, int) {
    return FieldDescriptor(constants, index);
}

wxString InvokeInstruction::GetReturnedSignature(ConstantPool* constants, LocalVariables*, int) {
    if (constants == nullptr)
        return wxString();
    ConstantMethodref* method = constants->GetConstantMethodref(static_cast<uint32_t>(index));
    return method != nullptr ? method->returnSignature : wxString();
}

wxString New::GetReturnedSignature(ConstantPool* constants, LocalVariables*, int) {
    if (constants == nullptr)
        return wxString();
    // The JVM's new instruction cannot create arrays, so the name is wrapped without the array
    // test that ClassDescriptor makes.
    return wxS("L") + constants->GetConstantClassName(static_cast<uint32_t>(index)) + wxS(";");
}

wxString CheckCast::GetReturnedSignature(ConstantPool* constants, LocalVariables*, int) {
    if (constants == nullptr)
        return wxString();
    // The cast's target decides the type, whatever the operand's is; the target may be an array
    // class.
    return ClassDescriptor(constants->GetConstantClassName(static_cast<uint32_t>(index)));
}

wxString AThrow::GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables, int depth) {
    return SignatureOf(value, constants, localVariables, depth);
}

// Both loads are created with a pointer back to this store, through which they later find their
// type.
DupStore::DupStore(uint16_t lineNumber, int32_t offset, Instruction* objectref)
    : Instruction(DUPSTORE, lineNumber, offset), objectref(objectref) {
    dupLoad1 = new DupLoad1(lineNumber, offset, this);
    dupLoad2 = new DupLoad2(lineNumber, offset, this);
}

// Either side of the pair may be deleted first. Clearing the back pointers makes a surviving load
// answer with an empty type instead of reaching into a freed store, and it happens before the
// operands are freed.
DupStore::~DupStore() {
    if (dupLoad1 != nullptr)
        dupLoad1->dupStore = nullptr;
    if (dupLoad2 != nullptr)
        dupLoad2->dupStore = nullptr;
    DeleteOperands();
}

wxString DupStore::GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables, int depth) {
    return SignatureOf(objectref, constants, localVariables, depth);
}

DupLoad::~DupLoad() {
    if (dupStore != nullptr) {
        // Only a slot that still holds this load is cleared, so the store keeps its pointer to the
        // other one.
        if (dupStore->dupLoad1 == this)
            dupStore->dupLoad1 = nullptr;
        if (dupStore->dupLoad2 == this)
            dupStore->dupLoad2 = nullptr;
    }
}

wxString DupLoad::GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables, int depth) {
    // The type passes from the store's objectref through the store to the load, which uses up two
    // levels of depth.
    return SignatureOf(dupStore, constants, localVariables, depth);
}

wxString IBinaryOperatorInstruction::GetReturnedSignature(ConstantPool* constants,
                                                          LocalVariables* localVariables, int depth) {
    // In x & 1 the variable decides the type; the constant only when the variable has none.
    Instruction* first = IsIntConstant(value1) ? value2 : value1;
    // When both operands are int constants, value2 is asked first and value1 is the fallback.
    Instruction* second = IsIntConstant(value1) ? value1 : value2;
    wxString signature = SignatureOf(first, constants, localVariables, depth);
    if (signature.IsEmpty())
        signature = SignatureOf(second, constants, localVariables, depth);
    return signature;
}

wxString AssignmentInstruction::GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                                     int depth) {
    return SignatureOf(value2, constants, localVariables, depth);
}

wxString TernaryOpStore::GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                              int depth) {
    return SignatureOf(objectref, constants, localVariables, depth);
}

wxString TernaryOperator::GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                               int depth) {
    // value2 is asked only when value1 is absent; a value1 of unknown type gives an empty result
    // without trying value2.
    if (value1 != nullptr)
        return SignatureOf(value1, constants, localVariables, depth);
    return SignatureOf(value2, constants, localVariables, depth);
}

wxString SwitchExpression::GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                                int depth) {
    // Cases of int constants that fit a byte and one of an int value give an int.
    wxString result;
    for (Instruction* value : values) {
        wxString signature = SignatureOf(value, constants, localVariables, depth);
        if (result.empty() || signature == result)
            result = signature;
        else if (wxString(wxS("BCSI")).Find(signature) != wxNOT_FOUND && signature.length() == 1 &&
                 wxString(wxS("BCSI")).Find(result) != wxNOT_FOUND && result.length() == 1)
            result = wxS("I");
    }
    return result;
}

wxString ExceptionLoad::GetReturnedSignature(ConstantPool* constants, LocalVariables*, int) {
    // Index 0 is taken to mean that no exception type is named, so the pool is not asked.
    if (constants == nullptr || exceptionNameIndex == 0)
        return wxString();
    return constants->GetConstantUtf8Text(exceptionNameIndex);
}
