// The local-variable analysis: one pass over the accesses the builder collected.
#include "analysis/LocalVariableAnalysis.h"

#include "analysis/GenericLocalTypes.h"

#include "classfile/AccessFlags.h"
#include "analysis/InstructionListBuilder.h"
#include "classfile/LocalVariables.h"
#include "analysis/InvokeDynamic.h"
#include "analysis/VariableNameGenerator.h"
#include "classfile/ClassFile.h"
#include "classfile/ClassHierarchy.h"
#include "classfile/Descriptor.h"
#include "classfile/Field.h"
#include "classfile/ConstantPool.h"
#include "classfile/Method.h"
#include "util/Exception.h"

#include <wx/arrstr.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const wxChar* const kObjectDescriptor = wxS("Ljava/lang/Object;");

// ---------------------------------------------------------------------------------------
// Node kinds

bool IsIntLoad(const Instruction* node) {
    return node != nullptr && node->opcode == kIload;
}
bool IsIntConstant(const Instruction* node) {
    return node != nullptr && (node->opcode == ICONST || node->opcode == kBipush || node->opcode == kSipush);
}

// An int the byte code computes a boolean as: c ? 1 : 0, and &, | or ^ of such values (a
// comparison has no value of its own) or of variables. Stored, it may be a boolean variable.
bool IsBooleanInt(const Instruction* node, int depth = 0) {
    if (node == nullptr || depth > 64)
        return false;
    if (node->opcode == TERNARYOP) {
        auto* conditional = static_cast<const TernaryOperator*>(node);
        if (conditional->value1 == nullptr || conditional->value2 == nullptr ||
            conditional->value1->opcode != ICONST || conditional->value2->opcode != ICONST)
            return false;
        int32_t first = static_cast<const ConstInstruction*>(conditional->value1)->value;
        int32_t second = static_cast<const ConstInstruction*>(conditional->value2)->value;
        return (first & ~1) == 0 && (second & ~1) == 0 && first != second;
    }
    if (node->opcode != BINARYOP)
        return false;
    auto* binary = static_cast<const BinaryOperatorInstruction*>(node);
    if (binary->operator_ != wxS("&") && binary->operator_ != wxS("|") && binary->operator_ != wxS("^"))
        return false;
    auto operand = [depth](const Instruction* value) {
        return IsBooleanInt(value, depth + 1) ||
               (value != nullptr && value->opcode == ICONST &&
                (static_cast<const ConstInstruction*>(value)->value & ~1) == 0) ||
               (value != nullptr && value->opcode == kIload);
    };
    // Before the conditionals are rebuilt, the operator's operands are their last values, the
    // constants: compilers fold an operator on two constants of the source.
    return operand(binary->value1) && operand(binary->value2) &&
           (binary->value1->opcode != kIload || binary->value2->opcode != kIload);
}

/// The variable access of a node: loads, stores, iinc, and the load inside an increment.
struct Access {
    IndexInstruction* node = nullptr; ///< The load, store or iinc
    bool intLike = false;             ///< iload or the load inside an increment
};

Access GetAccess(Instruction* node) {
    Access access;
    switch (node->opcode) {
    case kIload:
        access.node = static_cast<IndexInstruction*>(node);
        access.intLike = true;
        break;
    case kAload:
    case kIstore:
    case kAstore:
    case kIinc:
    case LOAD:
    case STORE:
        access.node = static_cast<IndexInstruction*>(node);
        break;
    case PREINC:
    case POSTINC: {
        Instruction* value = static_cast<IncInstruction*>(node)->value;
        if (value != nullptr && (value->opcode == kIload || value->opcode == LOAD)) {
            access.node = static_cast<IndexInstruction*>(value);
            access.intLike = value->opcode == kIload;
        }
        break;
    }
    default:
        break;
    }
    return access;
}

bool IsBitwise(const BinaryOperatorInstruction* op) {
    return op->operator_ == wxS("&") || op->operator_ == wxS("|") || op->operator_ == wxS("^");
}

// Whether value reads slot: i = i + x stays one variable, which the compound assignment
// i += x it prints as needs.
bool ReadsSlot(Instruction* value, int32_t slot) {
    bool reads = false;
    if (value != nullptr)
        ForEachNode(value, [&](Instruction* node) {
            Access access = GetAccess(node);
            if (access.node != nullptr && access.node->index == slot)
                reads = true;
        });
    return reads;
}

// The class a reference-type descriptor names; empty for arrays and primitives.
wxString ClassOfDescriptor(const wxString& descriptor) {
    if (descriptor.length() < 3 || descriptor[0] != wxS('L') || descriptor.Last() != wxS(';'))
        return wxString();
    return descriptor.Mid(1, descriptor.length() - 2);
}

bool IsIntLikeLetter(const wxString& signature) {
    return signature.length() == 1 && wxString(wxS("BCISZ")).Find(signature[0]) != wxNOT_FOUND;
}


bool IsSingleLetterPrimitive(const wxString& signature) {
    return signature.length() == 1 && wxString(wxS("BCDFIJSZ")).Find(signature[0]) != wxNOT_FOUND;
}

// ---------------------------------------------------------------------------------------
// Signatures

/// Parameter types of a method descriptor or generic method signature.
wxArrayString ParseParameters(const wxString& signature, Descriptor::Form form) {
    wxArrayString parameters;
    wxString returned;
    if (!Descriptor::SplitMethod(signature, form, parameters, returned))
        throw new SignatureFormatException(signature);
    return parameters;
}

wxString ReturnDescriptor(const wxString& descriptor) {
    wxArrayString parameters;
    wxString returned;
    Descriptor::SplitMethod(descriptor, Descriptor::kDescriptor, parameters, returned);
    return returned;
}

// ---------------------------------------------------------------------------------------

/// The state of one method's analysis.
class Analysis {
public:
    Analysis(ClassFile* classFile, Method* method, VariableNameGenerator* nameGenerator,
             List<Instruction*>* typedInstructions, ClassHierarchy* hierarchy)
        : classFile(classFile), method(method), nameGenerator(nameGenerator), typed(typedInstructions),
          hierarchy(hierarchy), pool(classFile->constantPool), variables(method->localVariables) {
        if (method->code != nullptr) {
            code = method->code->GetData();
            codeLength = method->code->GetSize();
        }
    }

    void Run();

private:
    void LoadTable();
    void AddThisAndParameters(bool withThis, uint32_t codeLengthForRows);
    /// The type of this in a generic class, its type parameters as the arguments ("LC<TE;>;");
    /// empty for a class without type parameters and for an inner class, whose type also
    /// holds the enclosing class's arguments.
    wxString ThisGenericType() const;
    void RecomputeRanges();
    void MergeRows();
    /// Whether typed holds an access of slot at an offset in (after, before).
    bool SlotAccessedBetween(int32_t slot, int32_t after, int32_t before) const;
    void CreateAndTypeVariables();
    void HandleSlotAccess(Instruction* node, int32_t slot);
    void HandleAStore(AStore* store);
    bool StartsNewRange(int32_t slot, int32_t offset, bool straight = false);
    /// Whether an exception handler covers the instruction at offset: the value a store there
    /// replaces may still be read in the handler's continuation.
    bool InsideTry(int32_t offset) const;
    bool FirstAccessFromIsStore(int32_t slot, int32_t from, bool straight);
    void HandleIStore(StoreInstruction* store);
    /// The int-like type bit of a stored value's descriptor; 0 for constants and others.
    static uint16_t StoredKind(const wxString& signature);
    /// The same for a stored value: 0 for constants and conditionals of constants.
    static uint16_t StoredKindOf(Instruction* value, const wxString& signature);
    /// The descriptor an int-like variable settles on.
    wxString SettleIntLike(const LocalVariable* row);
    void NarrowFromInvocation(Instruction* node, int32_t slot);
    void NarrowFromComparison(Instruction* value1, Instruction* value2, int32_t slot);
    void PropagateStores();
    /// Gives the stores that were handled before the variable they copy had a type that type.
    void RetypeReferenceStores();
    /// The first value of the conditional whose second value is at offset; null when no
    /// conditional's second value is there.
    Instruction* ConditionalFirstValue(int32_t offset);
    /// A variable stored from c ? a : b takes b's type at its store; where a's class is not
    /// one of b's, it holds values of two classes and takes their common type.
    void MarkConditionalStores();
    void SettleTypes();
    /// The class type for a variable that holds values of several reference types: the most
    /// specific accessible supertype of every stored value that every use accepts; empty
    /// when the hierarchy does not show one.
    wxString InferReferenceType(const LocalVariable* row);
    /// Adds to required the types the uses of row's loads in the operands of node need;
    /// false when a use needs exactly Object or something no class type gives.
    bool CollectUses(Instruction* node, const LocalVariable* row, wxArrayString& required);
    bool IsLoadOf(Instruction* node, const LocalVariable* row) const;
    /// Whether every overload of the method named by methodIndex with count parameters takes
    /// Object at position.
    bool OnlyObjectAt(uint32_t methodIndex, uint32_t position, uint32_t count);
    void TypeIntConstants();
    void TypeConditionalValues();
    void AssignExceptionSlots();
    /// Gives a variable without a table the generic type every value stored in it has, when
    /// that type erases to the variable's type and names only type variables in scope.
    void TypeGenericLocals();
    /// The generic type of value from the signatures of what produced it; empty when they do
    /// not tell it.
    wxString GenericTypeOf(Instruction* value, int depth = 0);
    /// The descriptor a generic type erases to in this method; empty when unknown.
    wxString ErasureOf(const wxString& type);
    wxString OwnFieldType(uint32_t fieldIndex);
    void NameVariables();

    LocalVariable* AddRow(int32_t startPc, int32_t length, int32_t nameIndex, int32_t signatureIndex,
                          int32_t slot);
    LocalVariable* Find(IndexInstruction* node) const {
        return variables.SearchLocalVariableWithIndexAndOffset(node->index, node->offset);
    }
    /// The variable of an access, also when its range starts after the instruction (a store).
public:
    LocalVariable* FindForAccess(IndexInstruction* node) const;

private:
    /// The row an access at offset that no named row covers extends: the latest row of the
    /// slot starting at or before offset, unless that one is named.
    LocalVariable* LatestCreatedRow(int32_t slot, int32_t offset) const;
    wxString TypeOf(const LocalVariable* row) const {
        return row->signatureIndex > 0 ? pool.GetConstantUtf8Text(uint32_t(row->signatureIndex)) : wxString();
    }
    uint16_t TypesOfVariable(const LocalVariable* row) const;
    int32_t Utf8(const wxString& text) { return int32_t(pool.FindOrAddUtf8(text)); }
    void TypeConstant(Instruction* node, const wxString& type);
    wxArrayString ParametersOf(uint32_t methodIndex);

    ClassFile* classFile;
    Method* method;
    VariableNameGenerator* nameGenerator;
    List<Instruction*>* typed;
    ClassHierarchy* hierarchy; ///< Null when the supertypes of classes are not known
    ConstantPool& pool;
    LocalVariables& variables;
    const uint8_t* code = nullptr;
    uint32_t codeLength = 0;
    wxArrayString parameters; ///< Parameter descriptors of the method
    bool hasMixedReference = false;
    bool hasTable = false; ///< The class file gave a LocalVariableTable
    bool jumpsCollected = false;
    /// Control transfers of the code as (from, to) pairs: branches, switch targets and the
    /// edges into exception handlers.
    List<int32_t> jumpSources;
    List<int32_t> jumpTargets;
    bool accessesIndexed = false;
    /// Every slot access as slot << 48 | offset << 1 | is a store, sorted.
    List<uint64_t> slotAccesses;
    bool conditionalsIndexed = false;
    /// The conditional stores of the first values, sorted by their second value's offset.
    List<TernaryOpStore*> conditionals;
    /// Offsets of the instructions after which the code does not run straight on (branches,
    /// switches, returns, throws, and the ends of protected ranges), sorted.
    List<int32_t> sortedSources;
};

LocalVariable* Analysis::AddRow(int32_t startPc, int32_t length, int32_t nameIndex, int32_t signatureIndex,
                                int32_t slot) {
    auto row = std::make_unique<LocalVariable>();
    row->startPc = startPc;
    row->length = length;
    row->nameIndex = nameIndex;
    row->signatureIndex = signatureIndex;
    row->index = slot;
    LocalVariable* result = row.get();
    variables.Add(row.release());
    return result;
}

LocalVariable* Analysis::FindForAccess(IndexInstruction* node) const {
    LocalVariable* row = Find(node);
    if (row == nullptr && code != nullptr && uint32_t(node->offset) < codeLength)
        row = variables.SearchLocalVariableWithIndexAndOffset(
            node->index, GetNextInstructionOffset(code, codeLength, node->offset));
    return row;
}

uint16_t Analysis::TypesOfVariable(const LocalVariable* row) const {
    if (row == nullptr)
        return 31;
    if (row->signatureIndex == kTypeIntLike)
        return row->typesBitField;
    wxString type = TypeOf(row);
    return type.IsEmpty() ? 31 : GetTypesBitFieldFromSignature(type[0]);
}

void Analysis::LoadTable() {
    // The reader leaves the rows in the code attribute; the analysis works on its own copy.
    if (variables.GetCount() > 0)
        return;
    AttributeCode* codeAttribute = method->GetCodeAttribute();
    if (codeAttribute == nullptr)
        return;
    for (Attribute* attribute : codeAttribute->attributes) {
        if (attribute == nullptr || attribute->kind != Attribute::kLocalVariableTable)
            continue;
        for (LocalVariable* row : static_cast<AttributeLocalVariableTable*>(attribute)->localVariableTable) {
            if (row == nullptr)
                continue;
            auto copy = std::make_unique<LocalVariable>(*row);
            copy->exceptionOrReturnAddress = 0;
            copy->typesBitField = 0;
            copy->declarationFlag = 0;
            // Negative values are the analysis's pending codes; a hostile table must not
            // smuggle them in.
            if (copy->nameIndex < 0 || copy->signatureIndex < 0 || copy->length < 0)
                continue;
            copy->genericSignatureIndex = 0;
            variables.Add(copy.release());
        }
    }
    // The generic types come in a table of their own, whose rows repeat the slot, range and
    // name of the variable they describe; the descriptor stays the variable's type for the
    // analysis, the generic type is what its declaration shows. Both tables may hold 65535
    // rows, so the rows are matched through a sorted index rather than pair by pair.
    auto less = [](const LocalVariable* a, const LocalVariable* b) {
        if (a->index != b->index)
            return a->index < b->index;
        if (a->startPc != b->startPc)
            return a->startPc < b->startPc;
        if (a->length != b->length)
            return a->length < b->length;
        return a->nameIndex < b->nameIndex;
    };
    Array<LocalVariable*> sorted(variables.GetCount());
    for (uint32_t i = 0; i < variables.GetCount(); ++i)
        sorted[i] = variables.Get(i);
    std::stable_sort(sorted.begin(), sorted.end(), less);
    for (Attribute* attribute : codeAttribute->attributes) {
        if (attribute == nullptr || attribute->kind != Attribute::kLocalVariableTypeTable)
            continue;
        for (LocalVariable* row : static_cast<AttributeLocalVariableTable*>(attribute)->localVariableTable) {
            if (row == nullptr || row->signatureIndex <= 0 ||
                uint32_t(row->signatureIndex) >= pool.GetCount())
                continue;
            Constant* constant = pool.GetConstant(uint32_t(row->signatureIndex));
            if (constant == nullptr || constant->tag != Constant::kUtf8)
                continue;
            LocalVariable** found = std::lower_bound(sorted.begin(), sorted.end(), row, less);
            if (found != sorted.end() && !less(row, *found))
                (*found)->genericSignatureIndex = row->signatureIndex;
        }
    }
}

wxString Analysis::ThisGenericType() const {
    AttributeSignature* attribute = classFile->GetSignatureAttribute();
    wxArrayString names;
    wxArrayString bounds;
    if (attribute == nullptr ||
        !GenericLocalTypes::GetTypeParameters(pool.GetConstantUtf8Text(attribute->signatureIndex), names, bounds))
        return wxString();
    if (classFile->thisClassName.Find(wxS('$')) != wxNOT_FOUND) {
        // Only a static member class is named by its own arguments alone.
        AttributeInnerClasses* inner = classFile->GetInnerClassesAttribute();
        bool isStatic = false;
        if (inner != nullptr)
            for (const Classes* row : inner->classes)
                if (row != nullptr && row->outerClassInfoIndex != 0 &&
                    pool.GetConstantClassName(row->innerClassInfoIndex) == classFile->thisClassName)
                    isStatic = (row->innerAccessFlags & kAccStatic) != 0;
        if (!isStatic)
            return wxString();
    }
    wxString type = wxS("L") + classFile->thisClassName + wxS("<");
    for (const wxString& name : names)
        type += wxS("T") + name + wxS(";");
    return type + wxS(">;");
}

void Analysis::AddThisAndParameters(bool withThis, uint32_t codeLengthForRows) {
    int32_t length = int32_t(codeLengthForRows);
    int32_t slot = 0;
    if (withThis) {
        if (variables.SearchLocalVariableWithIndexAndOffset(0, 0) == nullptr) {
            LocalVariable* row = AddRow(0, length, Utf8(wxS("this")), Utf8(classFile->thisClassSignature), 0);
            wxString generic = ThisGenericType();
            if (!generic.IsEmpty())
                row->genericSignatureIndex = Utf8(generic);
        }
        slot = 1;
    }
    // The parameters of a record's canonical constructor are named after the components:
    // Java requires those names, and a compact constructor's body uses them.
    const AttributeRecord* record = classFile->GetRecordAttribute();
    bool canonical = record != nullptr && record->components.GetSize() == parameters.GetCount() &&
                     pool.GetConstantUtf8Text(method->nameIndex) == wxS("<init>");
    if (canonical) {
        wxString descriptor(wxS("("));
        for (const RecordComponent* component : record->components)
            if (component != nullptr)
                descriptor += pool.GetConstantUtf8Text(component->descriptorIndex);
        canonical = pool.GetConstantUtf8Text(method->descriptorIndex) == descriptor + wxS(")V");
    }
    for (size_t i = 0; i < parameters.GetCount(); ++i) {
        const wxString& parameter = parameters[i];
        if (variables.SearchLocalVariableWithIndexAndOffset(slot, 0) == nullptr) {
            bool unique = true;
            for (size_t j = 0; j < parameters.GetCount() && unique; ++j)
                if (j != i && parameters[j] == parameter)
                    unique = false;
            wxString name = canonical ? pool.GetConstantUtf8Text(record->components[uint32_t(i)]->nameIndex)
                                      : nameGenerator->GenerateParameterName(parameter, unique);
            AddRow(0, length, Utf8(name), Utf8(parameter), slot);
        }
        slot += (parameter == wxS("J") || parameter == wxS("D")) ? 2 : 1;
    }
}

void Analysis::RecomputeRanges() {
    // Each access is matched against the ranges the table gives, before they shrink to the
    // accesses. An access that no range covers belongs to a variable the table leaves out (the
    // array, length and index temporaries of a for-each loop reuse the slots of ended
    // variables): extending some earlier row over it would give that row's name and type to
    // an unrelated value.
    List<LocalVariable*> owners;
    List<int32_t> offsets;
    for (Instruction* node : *typed) {
        Access access = GetAccess(node);
        if (access.node == nullptr)
            continue;
        int32_t slot = access.node->index;
        int32_t offset = access.node->offset;
        LocalVariable* row = variables.SearchLocalVariableWithIndexAndOffset(slot, offset);
        if (row == nullptr && uint32_t(offset) < codeLength)
            row = variables.SearchLocalVariableWithIndexAndOffset(
                slot, GetNextInstructionOffset(code, codeLength, offset));
        if (row == nullptr)
            continue;
        owners.Add(row);
        offsets.Add(offset);
    }
    for (uint32_t i = variables.indexOfFirstLocalVariable; i < variables.GetCount(); ++i)
        variables.Get(i)->length = 1;
    variables.RangesChanged();
    for (uint32_t i = 0; i < owners.GetCount(); ++i)
        variables.Extend(owners[i], offsets[i]);
}

bool Analysis::SlotAccessedBetween(int32_t slot, int32_t after, int32_t before) const {
    for (Instruction* node : *typed) {
        Access access = GetAccess(node);
        if (access.node != nullptr && access.node->index == slot && access.node->offset > after &&
            access.node->offset < before)
            return true;
    }
    return false;
}

void Analysis::MergeRows() {
    for (uint32_t i = variables.GetCount(); i > 1; --i) {
        LocalVariable* row = variables.Get(i - 1);
        // Rows are sorted by slot, so the rows of the same slot sit right before this one.
        for (uint32_t j = i - 1; j > 0; --j) {
            LocalVariable* earlier = variables.Get(j - 1);
            if (earlier->index != row->index)
                break;
            // javac splits one variable into several rows where it is not definitely
            // assigned; rows of sibling blocks that share a name merge too, and the
            // structurer renames a declaration that would clash.
            if (earlier->signatureIndex == row->signatureIndex && earlier->nameIndex == row->nameIndex &&
                earlier->genericSignatureIndex == row->genericSignatureIndex) {
                // An access between the two belongs to a variable the table leaves out (a
                // for-each temporary in the slot): one row over both would swallow it.
                if (typed != nullptr &&
                    SlotAccessedBetween(row->index, earlier->startPc + earlier->length - 1, row->startPc))
                    break;
                int32_t first = row->startPc;
                int32_t last = row->startPc + (row->length > 0 ? row->length - 1 : 0);
                variables.RemoveAt(i - 1);
                variables.Extend(earlier, last);
                variables.Extend(earlier, first);
                break;
            }
        }
    }
}

LocalVariable* Analysis::LatestCreatedRow(int32_t slot, int32_t offset) const {
    LocalVariable* latest = variables.SearchLocalVariable(slot, offset);
    // A named row (from the table, or a parameter) keeps the range the table gives it.
    return latest != nullptr && latest->nameIndex != -1 ? nullptr : latest;
}

void Analysis::HandleSlotAccess(Instruction* node, int32_t slot) {
    // Only a table names rows that do not span the code: without one, the search for an owner
    // of each new store would go back through every earlier row of the slot.
    Access owned = hasTable ? GetAccess(node) : Access();
    if (owned.node != nullptr && owned.node->index == slot) {
        LocalVariable* owner = FindForAccess(owned.node);
        if (owner != nullptr && owner->nameIndex != -1)
            return;
    }
    switch (node->opcode) {
    case kAload:
    case kIinc:
    case LOAD:
    case kIload:
    case PREINC:
    case POSTINC: {
        Access access = GetAccess(node);
        if (access.node == nullptr || access.node->index != slot)
            return;
        int32_t offset = access.node->offset;
        LocalVariable* latest = LatestCreatedRow(slot, offset);
        if (latest != nullptr) {
            variables.Extend(latest, offset);
            // Compilers increment only int variables with iinc: a char, short or byte one is
            // loaded, added to and narrowed back.
            if (node->opcode == kIinc && latest->signatureIndex == kTypeIntLike &&
                (latest->typesBitField & kIntLikeInt) != 0)
                latest->typesBitField = kIntLikeInt;
            return;
        }
        // The kind of access tells the type when nothing else does: an int for iload and iinc,
        // the load's own type for lload, fload and dload.
        if (access.intLike || node->opcode == kIinc) {
            LocalVariable* row = AddRow(offset, 1, -1, kTypeIntLike, slot);
            row->typesBitField = 31;
        } else if (node->opcode == LOAD) {
            AddRow(offset, 1, -1, Utf8(static_cast<LoadInstruction*>(access.node)->signature), slot);
        } else {
            AddRow(offset, 1, -1, kTypeOpen, slot);
        }
        return;
    }
    case kAstore:
        if (static_cast<IndexInstruction*>(node)->index == slot)
            HandleAStore(static_cast<AStore*>(node));
        return;
    case kIstore:
        if (static_cast<IndexInstruction*>(node)->index == slot)
            HandleIStore(static_cast<StoreInstruction*>(node));
        return;
    case STORE: {
        auto* store = static_cast<StoreInstruction*>(node);
        if (store->index != slot)
            return;
        int32_t type = Utf8(store->signature);
        LocalVariable* latest = LatestCreatedRow(slot, store->offset);
        if (latest != nullptr && latest->signatureIndex == type)
            variables.Extend(latest, store->offset);
        else
            AddRow(store->offset, 1, -1, type, slot);
        return;
    }
    case kInvokevirtual:
    case kInvokespecial:
    case kInvokestatic:
    case kInvokeinterface:
    case INVOKENEW:
        NarrowFromInvocation(node, slot);
        return;
    case kInvokedynamic: {
        // A concatenation's or a lambda's operand types are those of the values passed.
        auto* site = static_cast<InvokeDynamic*>(node);
        for (uint32_t i = 0; i < site->args.GetCount() && i < site->parameterSignatures.GetCount(); ++i) {
            Instruction* arg = site->args[i];
            if (!IsIntLoad(arg) || static_cast<IndexInstruction*>(arg)->index != slot ||
                site->parameterSignatures[i].IsEmpty())
                continue;
            LocalVariable* row = Find(static_cast<IndexInstruction*>(arg));
            uint16_t types = GetTypesBitFieldForVariable(site->parameterSignatures[i][0]);
            if (row != nullptr && row->signatureIndex == kTypeIntLike && (row->typesBitField & types) != 0)
                row->typesBitField &= types;
        }
        return;
    }
    case IFCMP: {
        auto* branch = static_cast<IfCmp*>(node);
        NarrowFromComparison(branch->value1, branch->value2, slot);
        return;
    }
    case XRETURN: {
        // A variable returned from a short, byte or char method holds that type: an int
        // would need a cast the source did not have.
        Instruction* value = static_cast<ReturnInstruction*>(node)->valueref;
        if (value == nullptr || value->opcode != kIload ||
            static_cast<IndexInstruction*>(value)->index != slot)
            return;
        LocalVariable* row = Find(static_cast<IndexInstruction*>(value));
        wxString returnType = ReturnDescriptor(pool.GetConstantUtf8Text(method->descriptorIndex));
        if (row == nullptr || row->signatureIndex != kTypeIntLike || returnType.length() != 1)
            return;
        // Types the variable's other uses already ruled out are not brought back.
        uint16_t types = row->typesBitField & GetTypesBitFieldForVariable(returnType[0]);
        if (types != 0)
            row->typesBitField = types;
        return;
    }
    case BINARYOP: {
        auto* op = static_cast<BinaryOperatorInstruction*>(node);
        if (IsBitwise(op)) {
            NarrowFromComparison(op->value1, op->value2, slot);
            return;
        }
        // Arithmetic promotes its operands: it says nothing of their types but that they
        // are numbers, not booleans.
        for (Instruction* operand : {op->value1, op->value2})
            if (IsIntLoad(operand) && static_cast<IndexInstruction*>(operand)->index == slot) {
                LocalVariable* row = Find(static_cast<IndexInstruction*>(operand));
                if (row != nullptr && row->signatureIndex == kTypeIntLike &&
                    (row->typesBitField & ~kIntLikeBoolean) != 0)
                    row->typesBitField &= uint16_t(~kIntLikeBoolean);
            }
        return;
    }
    case kPutfield:
    case kPutstatic:
    case ARRAYSTORE: {
        // A variable stored into a boolean, char, short or byte field or array element holds
        // that type: an int would need a cast the source did not have.
        Instruction* value;
        wxString type;
        if (node->opcode == ARRAYSTORE) {
            auto* store = static_cast<ArrayStoreInstruction*>(node);
            value = store->valueref;
            wxString array = store->arrayref != nullptr
                                 ? store->arrayref->GetReturnedSignature(&pool, &variables)
                                 : wxString();
            type = array.StartsWith(wxS("[")) ? array.Mid(1) : wxString();
        } else {
            value = node->opcode == kPutfield ? static_cast<PutField*>(node)->valueref
                                              : static_cast<PutStatic*>(node)->valueref;
            type = node->GetReturnedSignature(&pool, &variables);
        }
        if (!IsIntLoad(value) || static_cast<IndexInstruction*>(value)->index != slot || type.length() != 1)
            return;
        LocalVariable* row = Find(static_cast<IndexInstruction*>(value));
        if (row == nullptr || row->signatureIndex != kTypeIntLike)
            return;
        uint16_t types = row->typesBitField & GetTypesBitFieldForVariable(type[0]);
        if (types != 0)
            row->typesBitField = types;
        return;
    }
    default:
        return;
    }
}

void Analysis::HandleAStore(AStore* store) {
    Instruction* value = store->valueref;
    wxString signature = value != nullptr ? value->GetReturnedSignature(&pool, &variables) : wxString();
    int32_t type = signature.IsEmpty() ? kTypeOpen : Utf8(signature);
    bool special = value != nullptr && (value->opcode == EXCEPTIONLOAD || value->opcode == RETURNADDRESSLOAD);
    int32_t slot = store->index;
    int32_t offset = store->offset;
    LocalVariable* latest = LatestCreatedRow(slot, offset);
    auto addRow = [&]() {
        LocalVariable* row = AddRow(offset, 1, -1, type, slot);
        row->exceptionOrReturnAddress = special ? 1 : 0;
        row->declarationFlag = special ? 1 : 0;
    };
    if (latest == nullptr || latest->exceptionOrReturnAddress) {
        addRow();
        return;
    }
    if (special) {
        if (int64_t(offset) > int64_t(latest->startPc) + latest->length)
            addRow();
        return;
    }
    if (latest->signatureIndex == kTypeOpen) {
        latest->signatureIndex = type;
        variables.Extend(latest, offset);
    } else if (latest->signatureIndex == type || latest->signatureIndex == kTypeMixedReference) {
        variables.Extend(latest, offset);
    } else if (latest->signatureIndex == kTypeIntLike || IsSingleLetterPrimitive(TypeOf(latest))) {
        addRow();
    } else if ((type != kTypeOpen || (value != nullptr && value->opcode == kAconstNull)) &&
               !ReadsSlot(value, slot) && StartsNewRange(slot, offset)) {
        // Slots are shared between statements (javac's own temporaries, and without a table
        // every local), an Iterator of one loop and an array of the next: one Object
        // variable would not compile.
        addRow();
    } else {
        if (type != kTypeOpen)
            latest->signatureIndex = kTypeMixedReference;
        variables.Extend(latest, offset);
    }
}

bool Analysis::InsideTry(int32_t offset) const {
    if (method->exceptionTable != nullptr)
        for (CodeException* handler : *method->exceptionTable)
            if (handler != nullptr && int64_t(handler->startPc) <= offset && offset < int64_t(handler->endPc))
                return true;
    return false;
}

bool Analysis::FirstAccessFromIsStore(int32_t slot, int32_t from, bool straight) {
    if (!accessesIndexed) {
        accessesIndexed = true;
        // (slot, offset, store) of every access, sorted: each question is one binary search,
        // so the check stays near-linear in big methods with many stores and jumps.
        for (Instruction* node : *typed) {
            Access access = GetAccess(node);
            if (access.node == nullptr)
                continue;
            bool store = node->opcode == kAstore || node->opcode == kIstore || node->opcode == STORE;
            slotAccesses.Add((uint64_t(uint16_t(access.node->index)) << 48) |
                             (uint64_t(uint32_t(access.node->offset) & 0x7fffffff) << 1) | (store ? 1 : 0));
        }
        std::sort(slotAccesses.begin(), slotAccesses.end());
    }
    if (from < 0)
        from = 0;
    uint64_t key = (uint64_t(uint16_t(slot)) << 48) | (uint64_t(uint32_t(from) & 0x7fffffff) << 1);
    const uint64_t* end = slotAccesses.end();
    const uint64_t* found = std::lower_bound(static_cast<const uint64_t*>(slotAccesses.begin()), end, key);
    // The first access at or after from decides; none at all means nothing reads the value.
    // With straight, only when the code runs straight to it: a branch before it may lead to
    // a read anywhere.
    bool none = found == end || (*found >> 48) != uint64_t(uint16_t(slot));
    if (!none && (*found & 1) == 0)
        return false;
    if (!straight)
        return true;
    int32_t until = none ? INT32_MAX : int32_t((*found >> 1) & 0x7fffffff);
    const int32_t* branch = std::lower_bound(static_cast<const int32_t*>(sortedSources.begin()),
                                             static_cast<const int32_t*>(sortedSources.end()), from);
    return branch == sortedSources.end() || *branch >= until;
}

// A store starts a new range of its slot when no value stored before it can be read after it:
// every jump across the store lands where the slot is written before it is read.
bool Analysis::StartsNewRange(int32_t slot, int32_t offset, bool straight) {
    if (code == nullptr)
        return false;
    if (!jumpsCollected) {
        jumpsCollected = true;
        auto add = [this](int32_t from, int32_t to) {
            jumpSources.Add(from);
            jumpTargets.Add(to);
        };
        auto read4 = [this](int64_t at) -> int32_t {
            if (at < 0 || at + 4 > int64_t(codeLength))
                return 0;
            return int32_t(uint32_t(code[at]) << 24 | uint32_t(code[at + 1]) << 16 |
                           uint32_t(code[at + 2]) << 8 | uint32_t(code[at + 3]));
        };
        for (int64_t at = 0; at < int64_t(codeLength);) {
            uint8_t op = code[at];
            if ((op >= kIfeq && op <= kJsr) || op == kIfnull || op == kIfnonnull) {
                if (at + 2 < int64_t(codeLength))
                    add(int32_t(at), int32_t(at + int16_t(uint16_t(code[at + 1] << 8 | code[at + 2]))));
            } else if (op == kGotoW || op == kJsrW) {
                add(int32_t(at), int32_t(at + read4(at + 1)));
            } else if (op == kTableswitch || op == kLookupswitch) {
                int64_t base = (at + 4) & ~int64_t(3);
                add(int32_t(at), int32_t(at + read4(base)));
                if (op == kTableswitch) {
                    int64_t low = read4(base + 4), high = read4(base + 8);
                    for (int64_t k = 0; k <= high - low && base + 12 + 4 * k + 4 <= int64_t(codeLength); ++k)
                        add(int32_t(at), int32_t(at + read4(base + 12 + 4 * k)));
                } else {
                    int64_t pairs = read4(base + 4);
                    for (int64_t k = 0; k < pairs && base + 8 + 8 * k + 8 <= int64_t(codeLength); ++k)
                        add(int32_t(at), int32_t(at + read4(base + 12 + 8 * k)));
                }
            }
            int32_t next = GetNextInstructionOffset(code, codeLength, int32_t(at));
            if (next <= at)
                break;
            at = next;
        }
        if (method->exceptionTable != nullptr)
            for (CodeException* handler : *method->exceptionTable)
                if (handler != nullptr && handler->endPc > handler->startPc) {
                    add(int32_t(handler->startPc), int32_t(handler->handlerPc));
                    add(int32_t(handler->endPc - 1), int32_t(handler->handlerPc));
                }
        // Returns and throws end a path too.
        for (int64_t at = 0; at < int64_t(codeLength);) {
            uint8_t op = code[at];
            if ((op >= kIreturn && op <= kReturn) || op == kAthrow)
                sortedSources.Add(int32_t(at));
            int32_t next = GetNextInstructionOffset(code, codeLength, int32_t(at));
            if (next <= at)
                break;
            at = next;
        }
        for (int32_t source : jumpSources)
            sortedSources.Add(source);
        std::sort(sortedSources.begin(), sortedSources.end());
    }
    for (uint32_t i = 0; i < jumpSources.GetCount(); ++i) {
        int32_t from = jumpSources[i], to = jumpTargets[i];
        bool across = (from < offset && offset < to) || (to < offset && offset < from);
        if (across && !FirstAccessFromIsStore(slot, to, straight))
            return false;
    }
    return true;
}

void Analysis::HandleIStore(StoreInstruction* store) {
    Instruction* value = store->valueref;
    wxString signature = value != nullptr ? value->GetReturnedSignature(&pool, &variables) : wxString();
    int32_t slot = store->index;
    int32_t offset = store->offset;
    LocalVariable* latest = LatestCreatedRow(slot, offset);
    struct Stored {
        Analysis* analysis;
        StoreInstruction* store;
        uint16_t kind;
        ~Stored() {
            LocalVariable* row = analysis->FindForAccess(store);
            if (row != nullptr && row->signatureIndex == kTypeIntLike)
                row->storedTypes |= kind;
        }
    } stored{this, store, StoredKindOf(value, signature)};
    if (latest == nullptr) {
        uint16_t types;
        if (IsBooleanInt(value))
            types = kIntLikeInt | kIntLikeBoolean;
        else if (!signature.IsEmpty())
            types = GetTypesBitFieldFromSignature(signature[0]);
        else if (IsIntLoad(value))
            types = TypesOfVariable(Find(static_cast<IndexInstruction*>(value)));
        else
            types = 31;
        LocalVariable* row = AddRow(offset, 1, -1, kTypeIntLike, slot);
        row->typesBitField = types;
        return;
    }
    if (signature.IsEmpty()) {
        variables.Extend(latest, offset);
        return;
    }
    uint16_t types = GetTypesBitFieldFromSignature(signature[0]);
    if (latest->signatureIndex == kTypeIntLike && !InsideTry(offset) && !ReadsSlot(value, slot) &&
        StartsNewRange(slot, offset, true)) {
        // As for references: a for-each loop's length temporary and a later counter share
        // the slot, and the temporary's hidden declaration must not be the counter's.
        LocalVariable* row = AddRow(offset, 1, -1, kTypeIntLike, slot);
        row->typesBitField = types;
    } else if (latest->signatureIndex == kTypeIntLike && (latest->typesBitField & types) != 0) {
        latest->typesBitField &= types;
        variables.Extend(latest, offset);
    } else if (latest->signatureIndex > 0 && TypeOf(latest) == signature) {
        variables.Extend(latest, offset);
    } else {
        LocalVariable* row = AddRow(offset, 1, -1, kTypeIntLike, slot);
        row->typesBitField = types;
    }
}

uint16_t Analysis::StoredKind(const wxString& signature) {
    if (signature.length() != 1)
        return 0;
    switch (static_cast<wxChar>(signature[0])) {
    case wxS('C'):
        return kIntLikeChar;
    case wxS('B'):
        return kIntLikeByte;
    case wxS('S'):
        return kIntLikeShort;
    case wxS('I'):
        return kIntLikeInt;
    case wxS('Z'):
        return kIntLikeBoolean;
    default:
        return 0; // a constant takes the variable's type
    }
}

uint16_t Analysis::StoredKindOf(Instruction* value, const wxString& signature) {
    // A constant's own signature is a guess from its value (-1 is a "B"); it takes the
    // variable's type, and so does a conditional of constants.
    if (IsIntConstant(value))
        return 0;
    if (value != nullptr && value->opcode == TERNARYOP) {
        auto* conditional = static_cast<TernaryOperator*>(value);
        if (IsIntConstant(conditional->value1) && IsIntConstant(conditional->value2))
            return 0;
    }
    return StoredKind(signature);
}

wxString Analysis::SettleIntLike(const LocalVariable* row) {
    uint16_t types = row->typesBitField;
    uint16_t stored = row->storedTypes;
    wxString fallback = GetSignatureFromTypesBitField(types);
    if (hasTable)
        return fallback;
    // The narrowest type that holds every value stored and that every use takes: a char
    // variable stays a char (its concatenation prints the character), a short one a short.
    auto pick = [&](uint16_t type, const wxChar* descriptor) {
        return (types & type) != 0 ? wxString(descriptor) : fallback;
    };
    if ((stored & kIntLikeInt) != 0 ||
        ((stored & kIntLikeChar) != 0 && (stored & (kIntLikeByte | kIntLikeShort)) != 0))
        return fallback;
    if ((stored & kIntLikeBoolean) != 0)
        return stored == kIntLikeBoolean ? pick(kIntLikeBoolean, wxS("Z")) : fallback;
    if (stored == kIntLikeChar)
        return pick(kIntLikeChar, wxS("C"));
    if ((stored & kIntLikeShort) != 0)
        return pick(kIntLikeShort, wxS("S"));
    if (stored == kIntLikeByte)
        return (types & kIntLikeByte) != 0 ? wxString(wxS("B")) : pick(kIntLikeShort, wxS("S"));
    return fallback;
}

wxArrayString Analysis::ParametersOf(uint32_t methodIndex) {
    ConstantMethodref* reference = pool.GetConstantMethodref(methodIndex);
    if (reference == nullptr)
        return wxArrayString();
    PrepareMethodReference(pool, reference);
    return reference->parameterSignatures;
}

void Analysis::NarrowFromInvocation(Instruction* node, int32_t slot) {
    PtrList<Instruction>* args;
    uint32_t methodIndex;
    if (node->opcode == INVOKENEW) {
        args = &static_cast<InvokeNew*>(node)->args;
        methodIndex = uint32_t(static_cast<InvokeNew*>(node)->methodIndex);
    } else {
        args = &static_cast<InvokeInstruction*>(node)->args;
        methodIndex = uint32_t(static_cast<InvokeInstruction*>(node)->index);
    }
    wxArrayString parameterTypes = ParametersOf(methodIndex);
    for (uint32_t i = 0; i < args->GetCount() && i < parameterTypes.GetCount(); ++i) {
        Instruction* arg = (*args)[i];
        if (arg == nullptr || (arg->opcode != kIload && arg->opcode != kAload))
            continue;
        auto* load = static_cast<IndexInstruction*>(arg);
        if (load->index != slot)
            continue;
        LocalVariable* row = Find(load);
        if (row == nullptr || parameterTypes[i].IsEmpty())
            continue;
        // An int-like value passed as a long, float or double was widened: it tells nothing.
        if (arg->opcode == kIload && row->signatureIndex == kTypeIntLike &&
            GetTypesBitFieldForVariable(parameterTypes[i][0]) != 0)
            row->typesBitField &= GetTypesBitFieldForVariable(parameterTypes[i][0]);
        else if (arg->opcode == kAload && row->signatureIndex == kTypeOpen)
            row->signatureIndex = Utf8(parameterTypes[i]);
    }
}

void Analysis::NarrowFromComparison(Instruction* value1, Instruction* value2, int32_t slot) {
    bool load1 = IsIntLoad(value1) && static_cast<IndexInstruction*>(value1)->index == slot;
    bool load2 = IsIntLoad(value2) && static_cast<IndexInstruction*>(value2)->index == slot;
    if (!load1 && !load2)
        return;
    LocalVariable* row1 = IsIntLoad(value1) ? Find(static_cast<IndexInstruction*>(value1)) : nullptr;
    LocalVariable* row2 = IsIntLoad(value2) ? Find(static_cast<IndexInstruction*>(value2)) : nullptr;
    bool intLike1 = row1 != nullptr && row1->signatureIndex == kTypeIntLike;
    bool intLike2 = row2 != nullptr && row2->signatureIndex == kTypeIntLike;
    if (row1 != nullptr && row2 != nullptr) {
        if (intLike1 && intLike2) {
            uint16_t both = row1->typesBitField & row2->typesBitField;
            row1->typesBitField = both;
            row2->typesBitField = both;
        } else if (intLike1 && row2->signatureIndex > 0) {
            row1->signatureIndex = row2->signatureIndex;
        } else if (intLike2 && row1->signatureIndex > 0) {
            row2->signatureIndex = row1->signatureIndex;
        }
        return;
    }
    LocalVariable* row = intLike1 ? row1 : (intLike2 ? row2 : nullptr);
    Instruction* other = intLike1 ? value2 : value1;
    if (row == nullptr || other == nullptr)
        return;
    wxString signature = other->GetReturnedSignature(&pool, &variables);
    if (signature == wxS("B") || signature == wxS("C") || signature == wxS("I") || signature == wxS("S")) {
        uint16_t types = GetTypesBitFieldFromSignature(signature[0]);
        if (types != 0)
            row->typesBitField &= types;
    }
}

void Analysis::PropagateStores() {
    // Each round only shrinks a type set or settles a variable, so the loop ends.
    bool changed = true;
    while (changed) {
        changed = false;
        for (Instruction* node : *typed) {
            if (node->opcode != kIstore)
                continue;
            auto* store = static_cast<StoreInstruction*>(node);
            if (!IsIntLoad(store->valueref))
                continue;
            LocalVariable* a = Find(static_cast<IndexInstruction*>(store->valueref));
            LocalVariable* b = FindForAccess(store);
            if (a == nullptr || b == nullptr || a == b || a->signatureIndex != kTypeIntLike)
                continue;
            if (b->signatureIndex == kTypeIntLike) {
                uint16_t both = a->typesBitField & b->typesBitField;
                if (both != a->typesBitField) {
                    a->typesBitField = both;
                    changed = true;
                }
            } else if (b->signatureIndex > 0) {
                a->signatureIndex = b->signatureIndex;
                changed = true;
            }
        }
    }
}

// The slots whose variables HandleSlotAccess can change through node: the slot it loads,
// stores or increments, the slots of the int or reference loads among a call's arguments,
// of the int loads a comparison or returned value is made of.
template <typename Add> void ForEachSlotOf(Instruction* node, const Add& add) {
    auto addIntLoad = [&](Instruction* value) {
        if (IsIntLoad(value))
            add(static_cast<IndexInstruction*>(value)->index);
    };
    switch (node->opcode) {
    case kInvokevirtual:
    case kInvokespecial:
    case kInvokestatic:
    case kInvokeinterface:
    case INVOKENEW: {
        const PtrList<Instruction>& args = node->opcode == INVOKENEW
                                               ? static_cast<InvokeNew*>(node)->args
                                               : static_cast<InvokeInstruction*>(node)->args;
        for (Instruction* arg : args)
            if (arg != nullptr && (arg->opcode == kIload || arg->opcode == kAload))
                add(static_cast<IndexInstruction*>(arg)->index);
        return;
    }
    case kInvokedynamic:
        for (Instruction* arg : static_cast<InvokeDynamic*>(node)->args)
            addIntLoad(arg);
        return;
    case IFCMP:
        addIntLoad(static_cast<IfCmp*>(node)->value1);
        addIntLoad(static_cast<IfCmp*>(node)->value2);
        return;
    case BINARYOP:
        addIntLoad(static_cast<BinaryOperatorInstruction*>(node)->value1);
        addIntLoad(static_cast<BinaryOperatorInstruction*>(node)->value2);
        return;
    case XRETURN:
        addIntLoad(static_cast<ReturnInstruction*>(node)->valueref);
        return;
    case kPutfield:
        addIntLoad(static_cast<PutField*>(node)->valueref);
        return;
    case kPutstatic:
        addIntLoad(static_cast<PutStatic*>(node)->valueref);
        return;
    case ARRAYSTORE:
        addIntLoad(static_cast<ArrayStoreInstruction*>(node)->valueref);
        return;
    default: {
        Access access = GetAccess(node);
        if (access.node != nullptr)
            add(access.node->index);
        return;
    }
    }
}

void Analysis::CreateAndTypeVariables() {
    uint32_t count = typed->GetCount();
    // The positions in typed of the nodes of each slot, slot-major: a slot the table does
    // not cover visits its own nodes only, not every later node of the method.
    List<uint64_t> bySlot(count + 1);
    for (uint32_t p = 0; p < count; ++p)
        ForEachSlotOf((*typed)[p], [&](int32_t slot) { bySlot.Add((uint64_t(uint32_t(slot)) << 32) | p); });
    std::sort(bySlot.begin(), bySlot.end());
    // A call that passes one slot twice is still handled once for it.
    uint32_t distinct = uint32_t(std::unique(bySlot.begin(), bySlot.end()) - bySlot.begin());
    const uint64_t* end = bySlot.begin() + distinct;
    for (uint32_t p = 0; p < count; ++p) {
        Instruction* node = (*typed)[p];
        if (node->opcode != kIload && node->opcode != kAload && node->opcode != kIstore &&
            node->opcode != kAstore && node->opcode != kIinc && node->opcode != LOAD && node->opcode != STORE)
            continue;
        auto* access = static_cast<IndexInstruction*>(node);
        LocalVariable* covering =
            variables.SearchLocalVariableWithIndexAndOffset(access->index, access->offset);
        if (covering != nullptr) {
            if (node->opcode == kAstore) {
                Instruction* value = static_cast<AStore*>(node)->valueref;
                if (value != nullptr && value->opcode == EXCEPTIONLOAD)
                    covering->exceptionOrReturnAddress = 1;
            }
            continue;
        }
        // The first access the table does not cover: every later access of the slot is
        // handled now, in order, which covers them all.
        uint64_t slot = uint32_t(access->index);
        const uint64_t* first =
            std::lower_bound(static_cast<const uint64_t*>(bySlot.begin()), end, (slot << 32) | p);
        for (const uint64_t* at = first; at != end && (*at >> 32) == slot; ++at)
            HandleSlotAccess((*typed)[uint32_t(*at)], access->index);
    }
    PropagateStores();
    RetypeReferenceStores();
    MarkConditionalStores();
    SettleTypes();
}

void Analysis::RetypeReferenceStores() {
    // A slot's accesses are handled before those of slots that come later in the method, so a
    // store of a variable made afterwards ("found = prefix" in a loop) saw no type yet. Each
    // round only settles an open variable or marks one as holding several types.
    for (int round = 0; round < 8; ++round) {
        bool changed = false;
        for (Instruction* node : *typed) {
            if (node->opcode != kAstore)
                continue;
            auto* store = static_cast<AStore*>(node);
            LocalVariable* row = FindForAccess(store);
            if (row == nullptr || row->nameIndex != -1 || row->exceptionOrReturnAddress ||
                (row->signatureIndex != kTypeOpen && row->signatureIndex <= 0))
                continue;
            Instruction* value = store->valueref;
            wxString signature =
                value != nullptr ? value->GetReturnedSignature(&pool, &variables) : wxString();
            if (signature.IsEmpty() || IsSingleLetterPrimitive(signature))
                continue;
            int32_t type = Utf8(signature);
            if (row->signatureIndex == type)
                continue;
            row->signatureIndex = row->signatureIndex == kTypeOpen ? type : kTypeMixedReference;
            changed = true;
        }
        if (!changed)
            return;
    }
}

Instruction* Analysis::ConditionalFirstValue(int32_t offset) {
    if (!conditionalsIndexed) {
        conditionalsIndexed = true;
        for (Instruction* statement : method->instructions)
            if (statement->opcode == TERNARYOPSTORE)
                conditionals.Add(static_cast<TernaryOpStore*>(statement));
        std::stable_sort(conditionals.begin(), conditionals.end(), [](TernaryOpStore* a, TernaryOpStore* b) {
            return a->ternaryOp2ndValueOffset < b->ternaryOp2ndValueOffset;
        });
    }
    TernaryOpStore* const* found = std::lower_bound(
        conditionals.begin(), conditionals.end(), offset,
        [](TernaryOpStore* a, int32_t wanted) { return a->ternaryOp2ndValueOffset < wanted; });
    return found != conditionals.end() && (*found)->ternaryOp2ndValueOffset == offset ? (*found)->objectref
                                                                                        : nullptr;
}

void Analysis::MarkConditionalStores() {
    if (hierarchy == nullptr)
        return;
    for (Instruction* node : *typed) {
        if (node->opcode != kAstore)
            continue;
        auto* store = static_cast<AStore*>(node);
        Instruction* second = store->valueref;
        Instruction* first = second != nullptr ? ConditionalFirstValue(second->offset) : nullptr;
        if (first == nullptr || first->opcode == kAconstNull)
            continue;
        LocalVariable* row = FindForAccess(store);
        if (row == nullptr || row->nameIndex != -1 || row->exceptionOrReturnAddress || row->signatureIndex <= 0)
            continue;
        wxString held = ClassOfDescriptor(TypeOf(row));
        wxString firstClass = ClassOfDescriptor(first->GetReturnedSignature(&pool, &variables));
        // Only classes the hierarchy knows: of unknown ones it cannot tell the common type.
        if (held.IsEmpty() || firstClass.IsEmpty() || firstClass == held || hierarchy->Find(held) == nullptr ||
            hierarchy->Find(firstClass) == nullptr || hierarchy->IsSubtype(firstClass, held))
            continue;
        row->signatureIndex = kTypeMixedReference;
    }
}

void Analysis::SettleTypes() {
    int32_t object = -1;
    for (uint32_t i = 0; i < variables.GetCount(); ++i) {
        LocalVariable* row = variables.Get(i);
        if (row->signatureIndex == kTypeMixedReference && row->nameIndex == -1) {
            wxString inferred = InferReferenceType(row);
            if (!inferred.IsEmpty()) {
                row->signatureIndex = Utf8(wxS("L") + inferred + wxS(";"));
                continue;
            }
        }
        if (row->signatureIndex == kTypeOpen || row->signatureIndex == kTypeMixedReference) {
            if (row->signatureIndex == kTypeMixedReference)
                hasMixedReference = true;
            if (object < 0)
                object = Utf8(kObjectDescriptor);
            row->signatureIndex = object;
        } else if (row->signatureIndex == kTypeIntLike) {
            row->signatureIndex = Utf8(SettleIntLike(row));
        }
    }
    if (!hasMixedReference || method->instructions.IsEmpty())
        return;
    // A variable typed Object because it held several reference types: the value the method
    // returns needs a cast back to the declared return type.
    Instruction* last = method->instructions.GetLast();
    wxString returnType = ReturnDescriptor(pool.GetConstantUtf8Text(method->descriptorIndex));
    if (last->opcode != XRETURN || !(returnType.StartsWith(wxS("L")) || returnType.StartsWith(wxS("["))))
        return;
    auto* ret = static_cast<ReturnInstruction*>(last);
    if (ret->valueref == nullptr || ret->valueref->opcode == kCheckcast)
        return;
    wxString className =
        returnType.StartsWith(wxS("L")) ? returnType.Mid(1, returnType.length() - 2) : returnType;
    uint32_t classIndex = pool.FindOrAddClass(pool.FindOrAddUtf8(className));
    ret->valueref =
        new CheckCast(ret->valueref->lineNumber, ret->valueref->offset, int32_t(classIndex), ret->valueref);
}

bool Analysis::OnlyObjectAt(uint32_t methodIndex, uint32_t position, uint32_t count) {
    ConstantMethodref* reference = pool.GetConstantMethodref(methodIndex);
    if (hierarchy == nullptr || reference == nullptr)
        return false;
    const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(reference->nameAndTypeIndex);
    if (nameAndType == nullptr)
        return false;
    return hierarchy->OnlyObjectAt(pool.GetConstantClassName(reference->classIndex),
                                   pool.GetConstantUtf8Text(nameAndType->nameIndex), count, position);
}

bool Analysis::IsLoadOf(Instruction* node, const LocalVariable* row) const {
    return node != nullptr && node->opcode == kAload &&
           static_cast<IndexInstruction*>(node)->index == row->index &&
           Find(static_cast<IndexInstruction*>(node)) == row;
}

bool Analysis::CollectUses(Instruction* node, const LocalVariable* row, wxArrayString& required) {
    // A value whose use needs a descriptor: a class type is a requirement, and an array or
    // primitive one no class type meets. Object takes any value where it is stored or
    // returned, but is an exact requirement for an argument: a narrower type could make
    // javac pick another overload.
    auto need = [&](const wxString& descriptor, bool argument = true) {
        if (descriptor == kObjectDescriptor)
            return !argument;
        wxString name = ClassOfDescriptor(descriptor);
        if (name.IsEmpty())
            return false;
        required.Add(name);
        return true;
    };
    // An Object parameter takes the narrower variable too where no overload of the method
    // could take it instead (Map.put, ThreadLocal.set, List.add of a raw list).
    auto needArguments = [&](PtrList<Instruction>& args, const wxArrayString& parameterTypes,
                             uint32_t methodIndex) {
        for (uint32_t i = 0; i < args.GetCount(); ++i) {
            if (!IsLoadOf(args[i], row))
                continue;
            if (i >= parameterTypes.GetCount())
                return false;
            if (parameterTypes[i] == kObjectDescriptor && OnlyObjectAt(methodIndex, i, args.GetCount()))
                continue;
            if (!need(parameterTypes[i]))
                return false;
        }
        return true;
    };
    auto ownerOf = [&](uint32_t classIndex) { return pool.GetConstantClassName(classIndex); };
    switch (node->opcode) {
    case kInvokevirtual:
    case kInvokespecial:
    case kInvokeinterface:
    case kInvokestatic: {
        auto* invoke = static_cast<InvokeInstruction*>(node);
        ConstantMethodref* reference = pool.GetConstantMethodref(uint32_t(invoke->index));
        if (reference == nullptr)
            return false;
        if (node->opcode != kInvokestatic &&
            IsLoadOf(static_cast<InvokeNoStaticInstruction*>(node)->objectref, row))
            required.Add(ownerOf(reference->classIndex));
        return needArguments(invoke->args, ParametersOf(uint32_t(invoke->index)), uint32_t(invoke->index));
    }
    case INVOKENEW: {
        auto* creation = static_cast<InvokeNew*>(node);
        return needArguments(creation->args, ParametersOf(uint32_t(creation->methodIndex)),
                             uint32_t(creation->methodIndex));
    }
    case kInvokedynamic: {
        auto* site = static_cast<InvokeDynamic*>(node);
        if (site->kind == InvokeDynamic::kConcat || site->kind == InvokeDynamic::kConcatPlain)
            return true; // any value prints the same in a concatenation
        for (uint32_t i = 0; i < site->args.GetCount(); ++i)
            if (IsLoadOf(site->args[i], row) && i < site->parameterSignatures.GetCount() &&
                site->parameterSignatures[i] != kObjectDescriptor && !need(site->parameterSignatures[i]))
                return false;
        return true;
    }
    case kGetfield:
    case kPutfield:
    case kPutstatic: {
        ConstantFieldref* field =
            pool.GetConstantFieldref(uint32_t(static_cast<IndexInstruction*>(node)->index));
        if (field == nullptr)
            return false;
        if (node->opcode != kPutstatic && IsLoadOf(static_cast<GetField*>(node)->objectref, row))
            required.Add(ownerOf(field->classIndex));
        Instruction* value = node->opcode == kPutfield    ? static_cast<PutField*>(node)->valueref
                             : node->opcode == kPutstatic ? static_cast<PutStatic*>(node)->valueref
                                                          : nullptr;
        if (!IsLoadOf(value, row))
            return true;
        const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(field->nameAndTypeIndex);
        return nameAndType != nullptr && need(pool.GetConstantUtf8Text(nameAndType->descriptorIndex), false);
    }
    case XRETURN:
        return !IsLoadOf(static_cast<ReturnInstruction*>(node)->valueref, row) ||
               need(ReturnDescriptor(pool.GetConstantUtf8Text(method->descriptorIndex)), false);
    case kAthrow:
        if (IsLoadOf(static_cast<AThrow*>(node)->value, row))
            required.Add(wxS("java/lang/Throwable"));
        return true;
    case kAastore: {
        auto* store = static_cast<AAStore*>(node);
        if (IsLoadOf(store->arrayref, row))
            return false;
        if (!IsLoadOf(store->valueref, row))
            return true;
        wxString arrayType = store->arrayref != nullptr
                                 ? store->arrayref->GetReturnedSignature(&pool, &variables)
                                 : wxString();
        return arrayType.StartsWith(wxS("[")) && need(arrayType.Mid(1), false);
    }
    case kAstore: {
        // Copied into another variable: that one's declared type, when it has one.
        auto* store = static_cast<AStore*>(node);
        if (!IsLoadOf(store->valueref, row))
            return true;
        LocalVariable* target = FindForAccess(store);
        if (target == row)
            return true;
        if (target == nullptr || target->signatureIndex <= 0)
            return false;
        return need(TypeOf(target), false);
    }
    case ARRAYLOAD:
    case kArraylength:
    case TERNARYOP: {
        // The value stands where an array, or a type decided elsewhere, is expected.
        List<Instruction**> slots(4);
        node->CollectOperandSlots(slots);
        for (Instruction** slot : slots)
            if (IsLoadOf(*slot, row))
                return false;
        return true;
    }
    default:
        return true;
    }
}

wxString Analysis::InferReferenceType(const LocalVariable* row) {
    if (hierarchy == nullptr || typed == nullptr)
        return wxString();
    wxArrayString stored;
    for (Instruction* node : *typed) {
        if (node->opcode != kAstore || FindForAccess(static_cast<AStore*>(node)) != row)
            continue;
        Instruction* value = static_cast<AStore*>(node)->valueref;
        if (value != nullptr && value->opcode == kAconstNull)
            continue;
        wxString name =
            ClassOfDescriptor(value != nullptr ? value->GetReturnedSignature(&pool, &variables) : wxString());
        if (name.IsEmpty())
            return wxString();
        if (stored.Index(name) == wxNOT_FOUND)
            stored.Add(name);
        // c ? a : b stores a too.
        Instruction* first = value != nullptr ? ConditionalFirstValue(value->offset) : nullptr;
        if (first == nullptr || first->opcode == kAconstNull)
            continue;
        wxString firstName = ClassOfDescriptor(first->GetReturnedSignature(&pool, &variables));
        if (firstName.IsEmpty())
            return wxString();
        if (stored.Index(firstName) == wxNOT_FOUND)
            stored.Add(firstName);
    }
    if (stored.IsEmpty())
        return wxString();
    wxArrayString required;
    bool fits = true;
    for (Instruction* statement : method->instructions)
        ForEachNode(statement, [&](Instruction* node) {
            if (fits && !CollectUses(node, row, required))
                fits = false;
        });
    if (!fits)
        return wxString();
    // Supertypes of the first value nearest first: the first that holds every value, meets
    // every use and can be named here is the most specific one.
    wxArrayString candidates;
    hierarchy->CollectSupertypes(stored[0], candidates);
    for (const wxString& candidate : candidates) {
        if (candidate == wxS("java/lang/Object"))
            continue;
        const ClassHierarchy::TypeInfo* info = hierarchy->Find(candidate);
        int slash = candidate.Find(wxS('/'), true);
        wxString package = slash == wxNOT_FOUND ? wxString() : candidate.Left(size_t(slash));
        if (info == nullptr || ((info->accessFlags & kAccPublic) == 0 && package != classFile->packageName))
            continue;
        bool all = true;
        for (size_t i = 0; all && i < stored.GetCount(); ++i)
            all = hierarchy->IsSubtype(stored[i], candidate);
        for (size_t i = 0; all && i < required.GetCount(); ++i)
            all = hierarchy->IsSubtype(candidate, required[i]);
        if (all)
            return candidate;
    }
    return wxString();
}

void Analysis::TypeConstant(Instruction* node, const wxString& type) {
    // The values of a switch expression take the type of the place it stands in.
    for (int depth = 0; node != nullptr && node->opcode == SWITCHEXPRESSION; ++depth) {
        auto* expression = static_cast<SwitchExpression*>(node);
        node = nullptr;
        if (depth >= 64)
            return;
        for (Instruction* value : expression->values) {
            if (value != nullptr && value->opcode == SWITCHEXPRESSION)
                node = value; // one nested switch followed in the loop, any others left as they are
            else
                TypeConstant(value, type);
        }
    }
    if (!IsIntConstant(node) || !IsIntLikeLetter(type))
        return;
    auto* constant = static_cast<IConst*>(node);
    int32_t value = constant->value;
    // A constant is only given a type that can hold its value.
    bool fits;
    switch (static_cast<wxChar>(type[0])) {
    case wxS('Z'):
        fits = value == 0 || value == 1;
        break;
    case wxS('B'):
        fits = value >= -128 && value <= 127;
        break;
    case wxS('C'):
        fits = value >= 0 && value <= 65535;
        break;
    case wxS('S'):
        fits = value >= -32768 && value <= 32767;
        break;
    default:
        fits = true;
        break;
    }
    if (fits)
        constant->signature = type;
}

void Analysis::TypeIntConstants() {
    wxString returnType = ReturnDescriptor(pool.GetConstantUtf8Text(method->descriptorIndex));
    for (Instruction* node : *typed) {
        switch (node->opcode) {
        case kIstore: {
            auto* store = static_cast<StoreInstruction*>(node);
            if (IsIntConstant(store->valueref) ||
                (store->valueref != nullptr && store->valueref->opcode == SWITCHEXPRESSION)) {
                LocalVariable* row = FindForAccess(store);
                if (row != nullptr)
                    TypeConstant(store->valueref, TypeOf(row));
            }
            break;
        }
        case kPutstatic:
            TypeConstant(static_cast<PutStatic*>(node)->valueref,
                         node->GetReturnedSignature(&pool, &variables));
            break;
        case kPutfield:
            TypeConstant(static_cast<PutField*>(node)->valueref,
                         node->GetReturnedSignature(&pool, &variables));
            break;
        case kInvokevirtual:
        case kInvokespecial:
        case kInvokestatic:
        case kInvokeinterface:
        case INVOKENEW: {
            bool isNew = node->opcode == INVOKENEW;
            PtrList<Instruction>& args =
                isNew ? static_cast<InvokeNew*>(node)->args : static_cast<InvokeInstruction*>(node)->args;
            wxArrayString parameterTypes =
                ParametersOf(isNew ? uint32_t(static_cast<InvokeNew*>(node)->methodIndex)
                                   : uint32_t(static_cast<InvokeInstruction*>(node)->index));
            for (uint32_t i = 0; i < args.GetCount() && i < parameterTypes.GetCount(); ++i)
                TypeConstant(args[i], parameterTypes[i]);
            break;
        }
        case kInvokedynamic: {
            // b ? 'x' : 'y' passed to a concatenation as a char: both constants are chars.
            auto* site = static_cast<InvokeDynamic*>(node);
            for (uint32_t i = 0; i < site->args.GetCount() && i < site->parameterSignatures.GetCount(); ++i)
                TypeConstant(site->args[i], site->parameterSignatures[i]);
            break;
        }
        case IFCMP: {
            auto* branch = static_cast<IfCmp*>(node);
            if (IsIntConstant(branch->value2) && branch->value1 != nullptr)
                TypeConstant(branch->value2, branch->value1->GetReturnedSignature(&pool, &variables));
            else if (IsIntConstant(branch->value1) && branch->value2 != nullptr)
                TypeConstant(branch->value1, branch->value2->GetReturnedSignature(&pool, &variables));
            break;
        }
        case BINARYOP: {
            auto* op = static_cast<BinaryOperatorInstruction*>(node);
            // c + 1 stays an int sum: only the operands of &, | and ^ share one type.
            if (!IsBitwise(op))
                break;
            if (IsIntConstant(op->value2) && op->value1 != nullptr && !IsIntConstant(op->value1))
                TypeConstant(op->value2, op->value1->GetReturnedSignature(&pool, &variables));
            else if (IsIntConstant(op->value1) && op->value2 != nullptr && !IsIntConstant(op->value2))
                TypeConstant(op->value1, op->value2->GetReturnedSignature(&pool, &variables));
            break;
        }
        case ARRAYSTORE: {
            auto* store = static_cast<ArrayStoreInstruction*>(node);
            wxString array = store->arrayref != nullptr
                                 ? store->arrayref->GetReturnedSignature(&pool, &variables)
                                 : wxString();
            TypeConstant(store->valueref, array.StartsWith(wxS("[")) ? array.Mid(1) : store->signature);
            break;
        }
        case XRETURN:
            TypeConstant(static_cast<ReturnInstruction*>(node)->valueref, returnType);
            break;
        default:
            break;
        }
    }
}

/// The node at offset in the tree of root, searched depth first; null when there is none.
Instruction* FindNodeAt(Instruction* root, int32_t offset) {
    List<Instruction*> work;
    List<Instruction**> slots;
    work.Add(root);
    while (!work.IsEmpty()) {
        Instruction* node = work.RemoveAt(work.GetCount() - 1);
        if (node == nullptr)
            continue;
        if (node->offset == offset)
            return node;
        slots.Clear();
        node->CollectOperandSlots(slots);
        for (Instruction** slot : slots)
            work.Add(*slot);
    }
    return nullptr;
}

// Statements searched for a conditional's second value.
constexpr uint32_t kMaxConsumerDistance = 256;

void Analysis::TypeConditionalValues() {
    // In c ? 1 : x the first value is kept apart from its use; it takes the type the second
    // value has, and a typed first constant gives its type to an untyped second one.
    PtrList<Instruction>& statements = method->instructions;
    for (uint32_t i = 0; i < statements.GetCount(); ++i) {
        if (statements[i]->opcode != TERNARYOPSTORE)
            continue;
        auto* store = static_cast<TernaryOpStore*>(statements[i]);
        int32_t secondOffset = store->ternaryOp2ndValueOffset;
        // The second value may sit in a statement after others that fill the rest of its
        // consumer's operands (the array of a varargs call): those are searched past too.
        Instruction* second = nullptr;
        for (uint32_t j = i + 1;
             j < statements.GetCount() && j <= i + kMaxConsumerDistance && second == nullptr; ++j)
            second = FindNodeAt(statements[j], secondOffset);
        if (second == nullptr)
            continue;
        Instruction* first = store->objectref;
        wxString secondType = second->GetReturnedSignature(&pool, &variables);
        if (IsIntConstant(first) && secondType != wxS("X") && secondType != wxS("Y"))
            TypeConstant(first, secondType);
        else if (IsIntConstant(second) && first != nullptr)
            TypeConstant(second, first->GetReturnedSignature(&pool, &variables));
    }
}

void Analysis::AssignExceptionSlots() {
    for (Instruction* node : *typed) {
        if (node->opcode != kAstore)
            continue;
        Instruction* value = static_cast<AStore*>(node)->valueref;
        if (value != nullptr && value->opcode == EXCEPTIONLOAD &&
            static_cast<ExceptionLoad*>(value)->index == -1)
            static_cast<ExceptionLoad*>(value)->index = static_cast<AStore*>(node)->index;
    }
    int32_t slot = -1;
    for (Instruction* node : *typed) {
        if (node->opcode != EXCEPTIONLOAD)
            continue;
        auto* load = static_cast<ExceptionLoad*>(node);
        if (load->index != -1 || load->exceptionNameIndex == 0)
            continue;
        slot = slot < 0 ? variables.GetFreshSlot() : slot + 1;
        load->index = slot;
        LocalVariable* row = AddRow(load->offset, 1, -1, load->exceptionNameIndex, slot);
        row->exceptionOrReturnAddress = 1;
    }
}

namespace {

constexpr int kMaxGenericDepth = 32;

} // namespace

wxString Analysis::OwnFieldType(uint32_t fieldIndex) {
    ConstantFieldref* reference = pool.GetConstantFieldref(fieldIndex);
    if (reference == nullptr || pool.GetConstantClassName(reference->classIndex) != classFile->thisClassName)
        return wxString();
    const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(reference->nameAndTypeIndex);
    if (nameAndType == nullptr)
        return wxString();
    for (Field* field : classFile->fields) {
        if (field == nullptr || field->nameIndex != nameAndType->nameIndex ||
            field->descriptorIndex != nameAndType->descriptorIndex)
            continue;
        const auto* signature = static_cast<const AttributeSignature*>(field->FindAttribute(Attribute::kSignature));
        return pool.GetConstantUtf8Text(signature != nullptr ? signature->signatureIndex : field->descriptorIndex);
    }
    return wxString();
}

wxString Analysis::GenericTypeOf(Instruction* value, int depth) {
    if (value == nullptr || depth > kMaxGenericDepth)
        return wxString();
    bool isStatic = (method->accessFlags & kAccStatic) != 0;
    auto isThis = [&](Instruction* node) {
        if (isStatic || node == nullptr || node->opcode != kAload || static_cast<IndexInstruction*>(node)->index != 0)
            return false;
        LocalVariable* row = FindForAccess(static_cast<IndexInstruction*>(node));
        return row != nullptr && row->nameIndex > 0 &&
               pool.GetConstantUtf8Text(uint32_t(row->nameIndex)) == wxS("this");
    };
    switch (value->opcode) {
    case kAload: {
        LocalVariable* row = FindForAccess(static_cast<IndexInstruction*>(value));
        if (row == nullptr)
            return wxString();
        if (row->genericSignatureIndex > 0)
            return pool.GetConstantUtf8Text(uint32_t(row->genericSignatureIndex));
        return TypeOf(row);
    }
    case kGetfield:
        if (!isThis(static_cast<GetField*>(value)->objectref))
            return wxString();
        return OwnFieldType(uint32_t(static_cast<IndexInstruction*>(value)->index));
    case kGetstatic:
        return OwnFieldType(uint32_t(static_cast<IndexInstruction*>(value)->index));
    case kInvokevirtual:
    case kInvokeinterface:
    case kInvokespecial:
    case kInvokestatic: {
        auto* invoke = static_cast<InvokeInstruction*>(value);
        ConstantMethodref* reference = pool.GetConstantMethodref(uint32_t(invoke->index));
        if (reference == nullptr)
            return wxString();
        const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(reference->nameAndTypeIndex);
        if (nameAndType == nullptr)
            return wxString();
        wxString name = pool.GetConstantUtf8Text(nameAndType->nameIndex);
        wxString descriptor = pool.GetConstantUtf8Text(nameAndType->descriptorIndex);
        if (name == wxS("<init>"))
            return wxString();
        if (value->opcode == kInvokestatic)
            return GenericLocalTypes::GetStaticReturnType(*hierarchy, pool.GetConstantClassName(reference->classIndex),
                                                          name, descriptor);
        wxString receiver = GenericTypeOf(static_cast<InvokeNoStaticInstruction*>(value)->objectref, depth + 1);
        if (receiver.IsEmpty())
            return wxString();
        return GenericLocalTypes::GetReturnTypeOn(*hierarchy, receiver, name, descriptor);
    }
    case kCheckcast: {
        // A cast to the class the value's generic type erases to only undoes erasure.
        auto* cast = static_cast<CheckCast*>(value);
        wxString target = pool.GetConstantClassName(uint32_t(cast->index));
        if (target.IsEmpty() || target.StartsWith(wxS("[")))
            return wxString();
        wxString descriptor = wxS("L") + target + wxS(";");
        wxString inner = GenericTypeOf(cast->objectref, depth + 1);
        return !inner.IsEmpty() && ErasureOf(inner) == descriptor ? inner : descriptor;
    }
    default:
        return wxString();
    }
}

wxString Analysis::ErasureOf(const wxString& type) {
    wxString current = type;
    AttributeSignature* methodAttribute = static_cast<AttributeSignature*>(method->FindAttribute(Attribute::kSignature));
    AttributeSignature* classAttribute = classFile->GetSignatureAttribute();
    for (uint32_t hop = 0; hop < 16; ++hop) {
        if (current.StartsWith(wxS("L"))) {
            wxString name;
            wxArrayString arguments;
            if (!GenericLocalTypes::SplitClassType(current, name, arguments))
                return wxString();
            return wxS("L") + name + wxS(";");
        }
        if (!current.StartsWith(wxS("T")) || current.Last() != wxS(';'))
            return wxString();
        wxString variable = current.Mid(1, current.length() - 2);
        wxString bound;
        for (AttributeSignature* attribute : {methodAttribute, classAttribute}) {
            if (attribute == nullptr || !bound.IsEmpty())
                continue;
            // A static method sees no type variable of its class.
            if (attribute == classAttribute && (method->accessFlags & kAccStatic) != 0)
                continue;
            wxArrayString names;
            wxArrayString bounds;
            if (!GenericLocalTypes::GetTypeParameters(pool.GetConstantUtf8Text(attribute->signatureIndex), names, bounds))
                continue;
            int index = names.Index(variable);
            if (index != wxNOT_FOUND)
                bound = bounds[size_t(index)];
        }
        if (bound.IsEmpty())
            return wxString();
        current = bound;
    }
    return wxString();
}

void Analysis::TypeGenericLocals() {
    // The stores of the variables the analysis made, grouped by variable.
    struct Store {
        LocalVariable* row;
        AStore* store;
    };
    List<Store> stores;
    for (Instruction* node : *typed) {
        if (node->opcode != kAstore)
            continue;
        auto* store = static_cast<AStore*>(node);
        LocalVariable* row = FindForAccess(store);
        if (row != nullptr && row->nameIndex == -1 && !row->exceptionOrReturnAddress)
            stores.Add(Store{row, store});
    }
    std::stable_sort(stores.begin(), stores.end(),
                     [](const Store& a, const Store& b) { return std::less<LocalVariable*>()(a.row, b.row); });
    // A raw variable takes any argument to its methods and goes anywhere its class goes; a
    // parameterised one does not (a raw Object argument no longer meets a parameter of type E).
    // So a variable of a parameterised class is only given its arguments when its values are
    // only receivers of calls without reference parameters and of field reads, and one of a
    // type variable when no call on it takes a reference.
    List<LocalVariable*> noClassArguments;
    List<LocalVariable*> noVariable;
    auto referenceParameters = [&](uint32_t methodIndex) {
        for (const wxString& parameter : ParametersOf(methodIndex))
            if (!IsSingleLetterPrimitive(parameter))
                return true;
        return false;
    };
    for (Instruction* statement : method->instructions)
        ForEachNode(statement, [&](Instruction* node) {
            List<Instruction**> operands(4);
            node->CollectOperandSlots(operands);
            for (Instruction** operand : operands) {
                if (*operand == nullptr || (*operand)->opcode != kAload)
                    continue;
                LocalVariable* row = Find(static_cast<IndexInstruction*>(*operand));
                if (row == nullptr || row->nameIndex != -1)
                    continue;
                bool receiver = false;
                bool takesReference = false;
                if (node->opcode == kInvokevirtual || node->opcode == kInvokeinterface) {
                    receiver = static_cast<InvokeNoStaticInstruction*>(node)->objectref == *operand;
                    takesReference = referenceParameters(uint32_t(static_cast<InvokeInstruction*>(node)->index));
                } else if (node->opcode == kGetfield) {
                    receiver = true;
                }
                if (!receiver || takesReference)
                    noClassArguments.Add(row);
                if (receiver && takesReference)
                    noVariable.Add(row);
            }
        });
    std::sort(noClassArguments.begin(), noClassArguments.end(), std::less<LocalVariable*>());
    std::sort(noVariable.begin(), noVariable.end(), std::less<LocalVariable*>());
    auto holds = [](const List<LocalVariable*>& rows, LocalVariable* row) {
        return std::binary_search(rows.begin(), rows.end(), row, std::less<LocalVariable*>());
    };
    // A variable typed from another (an element from an iterator) waits for that one: each
    // round types the variables whose stores all tell the same generic type.
    for (int round = 0; round < 4; ++round) {
        bool changed = false;
        for (uint32_t first = 0; first < stores.GetCount();) {
            LocalVariable* row = stores[first].row;
            uint32_t end = first;
            while (end < stores.GetCount() && stores[end].row == row)
                ++end;
            uint32_t begin = first;
            first = end;
            wxString descriptor = TypeOf(row);
            if (row->genericSignatureIndex > 0 || !descriptor.StartsWith(wxS("L")))
                continue;
            wxString common;
            bool agree = true;
            for (uint32_t k = begin; k < end && agree; ++k) {
                Instruction* value = stores[k].store->valueref;
                if (value != nullptr && value->opcode == kAconstNull)
                    continue;
                wxString type = GenericTypeOf(value);
                agree = !type.IsEmpty() && (common.IsEmpty() || type == common);
                common = type;
            }
            if (!agree || common.IsEmpty() || common == descriptor || ErasureOf(common) != descriptor ||
                holds(common.StartsWith(wxS("T")) ? noVariable : noClassArguments, row))
                continue;
            // Only type variables this method sees: its own and, unless it is static, its class's.
            wxArrayString mentioned;
            if (!GenericLocalTypes::CollectTypeVariables(common, mentioned))
                continue;
            bool inScope = true;
            for (const wxString& variable : mentioned)
                if (ErasureOf(wxS("T") + variable + wxS(";")).IsEmpty())
                    inScope = false;
            if (!inScope)
                continue;
            row->genericSignatureIndex = Utf8(common);
            changed = true;
        }
        if (!changed)
            return;
    }
}

void Analysis::NameVariables() {
    uint32_t first = variables.indexOfFirstLocalVariable;
    // A generated name must not repeat a name the table gives, whatever the scopes: the
    // structurer may widen a temporary's declaration over the named variable's block.
    nameGenerator->ExpectLocalNames(variables.GetCount());
    for (uint32_t i = 0; i < variables.GetCount(); ++i) {
        const LocalVariable* row = variables.Get(i);
        if (row->nameIndex > 0)
            nameGenerator->ReserveLocalName(pool.GetConstantUtf8Text(uint32_t(row->nameIndex)));
    }
    List<int32_t> types;
    for (uint32_t i = first; i < variables.GetCount(); ++i)
        types.Add(variables.Get(i)->signatureIndex);
    std::sort(types.begin(), types.end());
    for (uint32_t i = first; i < variables.GetCount(); ++i) {
        LocalVariable* row = variables.Get(i);
        if (row->nameIndex != -1)
            continue;
        auto range = std::equal_range(types.begin(), types.end(), row->signatureIndex);
        bool unique = range.second - range.first <= 1;
        wxString descriptor =
            row->signatureIndex > 0 ? pool.GetConstantUtf8Text(uint32_t(row->signatureIndex)) : wxString();
        row->nameIndex = Utf8(nameGenerator->GenerateLocalVariableName(descriptor, unique));
    }
}

void Analysis::Run() {
    nameGenerator->ClearLocalNames();
    LoadTable();
    AttributeSignature* signatureAttribute =
        static_cast<AttributeSignature*>(method->FindAttribute(Attribute::kSignature));
    wxString signature = signatureAttribute != nullptr
                             ? pool.GetConstantUtf8Text(signatureAttribute->signatureIndex)
                             : pool.GetConstantUtf8Text(method->descriptorIndex);
    try {
        parameters = ParseParameters(signature, signatureAttribute != nullptr ? Descriptor::kSignature
                                                                              : Descriptor::kDescriptor);
    } catch (SignatureFormatException* e) {
        // A generic signature that does not parse: the descriptor still gives the slots.
        std::unique_ptr<SignatureFormatException> owned(e);
        if (signatureAttribute == nullptr)
            throw owned.release();
        parameters = ParseParameters(pool.GetConstantUtf8Text(method->descriptorIndex), Descriptor::kDescriptor);
    }
    bool isStatic = (method->accessFlags & kAccStatic) != 0;
    uint32_t parameterSlots = isStatic ? 0 : 1;
    for (const wxString& parameter : parameters)
        parameterSlots += Descriptor::SlotCount(parameter);

    hasTable = variables.GetCount() > 0;
    if (variables.GetCount() > 0) {
        if (variables.GetCount() < parameterSlots)
            AddThisAndParameters(false, codeLength);
        // Rows, not slots: a long or double parameter takes two slots but one row, and
        // counting slots would take the first local for a parameter.
        uint32_t parameterRows = 0;
        while (parameterRows < variables.GetCount() &&
               uint32_t(uint16_t(variables.Get(parameterRows)->index)) < parameterSlots)
            ++parameterRows;
        variables.indexOfFirstLocalVariable = parameterRows;
        if (code != nullptr && typed != nullptr) {
            RecomputeRanges();
            MergeRows();
        }
    } else {
        AddThisAndParameters(!isStatic, codeLength);
        variables.indexOfFirstLocalVariable = variables.GetCount();
    }
    if (code != nullptr && typed != nullptr) {
        // Once before the variables are made, so that a variable stored from "c ? b : false"
        // takes the type the boolean first value gives the second; again after, for first
        // values that read variables.
        TypeConditionalValues();
        CreateAndTypeVariables();
        TypeIntConstants();
        TypeConditionalValues();
        AssignExceptionSlots();
        if (!hasTable && hierarchy != nullptr)
            TypeGenericLocals();
    }
    NameVariables();
}

} // namespace

uint16_t GetTypesBitFieldFromSignature(wxChar c) {
    switch (c) {
    case wxS('B'):
        return 14;
    case wxS('C'):
        return 13;
    case wxS('I'):
        return 8;
    case wxS('S'):
        return 12;
    case wxS('X'):
        return 31;
    case wxS('Y'):
        return 15;
    case wxS('Z'):
        return 16;
    default:
        return 0;
    }
}

uint16_t GetTypesBitFieldForVariable(wxChar c) {
    switch (c) {
    case wxS('B'):
        return 2;
    case wxS('C'):
        return 1;
    case wxS('I'):
    case wxS('Y'):
        return 15;
    case wxS('S'):
        return 6;
    case wxS('X'):
        return 31;
    case wxS('Z'):
        return 16;
    default:
        return 0;
    }
}

wxString GetSignatureFromTypesBitField(uint16_t types) {
    // Only char values were stored (no byte could be): as an int, the variable would print
    // as a number where it is concatenated and pick the int overloads.
    if ((types & kIntLikeChar) && !(types & kIntLikeByte))
        return wxS("C");
    if (types & kIntLikeInt)
        return wxS("I");
    if (types & kIntLikeShort)
        return wxS("S");
    if (types & kIntLikeChar)
        return wxS("C");
    if (types & kIntLikeByte)
        return wxS("B");
    if (types & kIntLikeBoolean)
        return wxS("Z");
    return wxS("I");
}

void AnalyzeLocalVariables(ClassFile* classFile, Method* method, VariableNameGenerator* nameGenerator,
                           List<Instruction*>* typedInstructions, ClassHierarchy* hierarchy) {
    Analysis analysis(classFile, method, nameGenerator, typedInstructions, hierarchy);
    analysis.Run();
}

