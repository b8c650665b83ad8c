// The per-method expression passes and the dup-load search they share.
#include "analysis/ExpressionReconstruction.h"

#include "classfile/ClassFile.h"
#include "classfile/Method.h"
#include "util/Exception.h"

#include <memory>

namespace {

void CheckDepth(int depth) {
    if (depth > kMaxExpressionDepth)
        throw new Exception(wxS("ReconstructExpressions: expression nested too deeply"));
}

Instruction** FindLoadIn(Instruction** slot, DupStore* dupStore, int depth) {
    CheckDepth(depth);
    Instruction* node = *slot;
    if (node == nullptr)
        return nullptr;
    if (node->opcode == DUPLOAD && static_cast<DupLoad*>(node)->dupStore == dupStore)
        return slot;
    List<Instruction**> slots(4);
    node->CollectOperandSlots(slots);
    for (Instruction** child : slots) {
        Instruction** found = FindLoadIn(child, dupStore, depth + 1);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

bool IsDupLoadOf(const Instruction* node, const DupStore* dupStore) {
    return node != nullptr && node->opcode == DUPLOAD &&
           static_cast<const DupLoad*>(node)->dupStore == dupStore;
}

ConstantNameAndType& MemberNameAndType(ConstantPool& constants, int32_t methodIndex) {
    ConstantMethodref* reference = constants.GetConstantMethodref(static_cast<uint32_t>(methodIndex));
    if (reference == nullptr)
        throw new Exception(wxS("ReconstructExpressions: missing method reference"));
    ConstantNameAndType* nameAndType = constants.GetConstantNameAndType(reference->nameAndTypeIndex);
    if (nameAndType == nullptr)
        throw new Exception(wxS("ReconstructExpressions: missing name and type"));
    return *nameAndType;
}

const wxString& MemberName(ConstantPool& constants, int32_t methodIndex) {
    return constants.GetConstantUtf8Text(MemberNameAndType(constants, methodIndex).nameIndex);
}

const wxString& MemberDescriptor(ConstantPool& constants, int32_t methodIndex) {
    return constants.GetConstantUtf8Text(MemberNameAndType(constants, methodIndex).descriptorIndex);
}

const wxString& MemberClass(ConstantPool& constants, int32_t methodIndex) {
    ConstantMethodref* reference = constants.GetConstantMethodref(static_cast<uint32_t>(methodIndex));
    if (reference == nullptr)
        throw new Exception(wxS("ReconstructExpressions: missing method reference"));
    return constants.GetConstantClassName(reference->classIndex);
}

bool IsOne(const Instruction* node) {
    if (node == nullptr)
        return false;
    switch (node->opcode) {
    case ICONST:
    case LCONST:
    case FCONST:
    case DCONST:
        return static_cast<const ConstInstruction*>(node)->value == 1;
    default:
        return false;
    }
}

// +1 or -1 for a BINARYOP "+ 1" or "- 1", 0 otherwise.
int32_t IncrementOf(const Instruction* node) {
    if (node == nullptr || node->opcode != BINARYOP)
        return 0;
    const BinaryOperatorInstruction* op = static_cast<const BinaryOperatorInstruction*>(node);
    if (!IsOne(op->value2))
        return 0;
    if (op->operator_ == wxS("+"))
        return 1;
    if (op->operator_ == wxS("-"))
        return -1;
    return 0;
}

/// Closes the gaps a pass left in a list (statements it took out, their slots null), in
/// one sweep however the pass ends: taking each out on its own would shift the list's tail
/// once per statement.
class ListGaps {
public:
    explicit ListGaps(PtrList<Instruction>& list) : list(list) {}
    ~ListGaps() {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            if (list[i] != nullptr)
                list.Set(kept++, list[i]);
        list.Truncate(kept);
    }
    ListGaps(const ListGaps&) = delete;
    ListGaps& operator=(const ListGaps&) = delete;

    void TakeOut(uint32_t i) { delete list.Set(i, nullptr); }

private:
    PtrList<Instruction>& list;
};

// new T; dup; args; invokespecial T.<init> => new T(args)
void MakeInvokeNewThroughDup(ClassFile* classFile, PtrList<Instruction>& list) {
    ConstantPool& constants = classFile->constantPool;
    ListGaps gaps(list);
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        if (list[i] == nullptr || list[i]->opcode != DUPSTORE)
            continue;
        DupStore* store = static_cast<DupStore*>(list[i]);
        if (store->objectref == nullptr || store->objectref->opcode != kNew)
            continue;
        for (uint32_t j = i + 1; j < list.GetCount(); ++j) {
            Instruction* statement = list[j];
            if (statement == nullptr || statement->opcode != kInvokespecial)
                continue;
            Invokespecial* call = static_cast<Invokespecial*>(statement);
            if (!IsDupLoadOf(call->objectref, store) || MemberName(constants, call->index) != wxS("<init>"))
                continue;
            // Owned here until it has its place: the search for the load can raise. The
            // creation stands on the line of its "new", where the source wrote it; the call
            // after the arguments has the line of the last of them.
            uint16_t line = store->objectref->lineNumber != 0 ? store->objectref->lineNumber : call->lineNumber;
            std::unique_ptr<InvokeNew> creation(new InvokeNew(
                line, store->offset, static_cast<New*>(store->objectref)->index, call->index));
            while (!call->args.IsEmpty())
                creation->args.Add(call->args.RemoveAt(0));
            gaps.TakeOut(j);
            if (ReplaceDupLoad(store, j + 1, creation.get(), list)) {
                creation.release();
                gaps.TakeOut(i);
            } else {
                // The created object is discarded: new T(); as a statement.
                delete list.Set(i, creation.release());
            }
            break;
        }
    }
}

// invokespecial T.<init> on a new T without dup => new T(args);
void MakeInvokeNewStatements(PtrList<Instruction>& list) {
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        if (list[i]->opcode != kInvokespecial)
            continue;
        Invokespecial* call = static_cast<Invokespecial*>(list[i]);
        if (call->objectref == nullptr || call->objectref->opcode != kNew)
            continue;
        InvokeNew* creation = new InvokeNew(call->lineNumber, call->offset,
                                            static_cast<New*>(call->objectref)->index, call->index);
        while (!call->args.IsEmpty())
            creation->args.Add(call->args.RemoveAt(0));
        delete list.Set(i, creation);
    }
}

// d = x + 1; x = d; ... d ... => ... ++x ...
void MakePreIncrements(PtrList<Instruction>& list) {
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        if (list[i]->opcode != DUPSTORE)
            continue;
        DupStore* store = static_cast<DupStore*>(list[i]);
        int32_t count = IncrementOf(store->objectref);
        if (count == 0)
            continue;
        for (uint32_t j = i + 1; j < list.GetCount(); ++j) {
            Instruction** value = StoredValueSlot(list[j]);
            if (value == nullptr || !IsDupLoadOf(*value, store))
                continue;
            if (FindDupLoad(store, j + 1, list) == nullptr)
                break;
            BinaryOperatorInstruction* op = static_cast<BinaryOperatorInstruction*>(store->objectref);
            IncInstruction* increment =
                new IncInstruction(PREINC, op->lineNumber, op->offset, op->value1, count);
            op->value1 = nullptr;
            delete list.RemoveAt(j);
            ReplaceDupLoad(store, j, increment, list);
            delete list.RemoveAt(i);
            --i;
            break;
        }
    }
}

// d = x; x = d + 1; ... d ... => ... x++ ...
void MakePostIncrements(PtrList<Instruction>& list) {
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        if (list[i]->opcode != DUPSTORE)
            continue;
        DupStore* store = static_cast<DupStore*>(list[i]);
        for (uint32_t j = i + 1; j < list.GetCount(); ++j) {
            Instruction** value = StoredValueSlot(list[j]);
            if (value == nullptr)
                continue;
            int32_t count = IncrementOf(*value);
            if (count == 0 || !IsDupLoadOf(static_cast<BinaryOperatorInstruction*>(*value)->value1, store))
                continue;
            if (FindDupLoad(store, j + 1, list) == nullptr)
                break;
            IncInstruction* increment =
                new IncInstruction(POSTINC, store->lineNumber, store->offset, store->objectref, count);
            store->objectref = nullptr;
            delete list.RemoveAt(j);
            ReplaceDupLoad(store, j, increment, list);
            delete list.RemoveAt(i);
            --i;
            break;
        }
    }
}

struct Concatenation {
    ConstantPool& constants;
    const wxString& builderClass;
    LocalVariables* variables; ///< Types of the loads, null when unknown

    bool IsAppend(Instruction* node) {
        if (node == nullptr || node->opcode != kInvokevirtual)
            return false;
        Invokevirtual* call = static_cast<Invokevirtual*>(node);
        return call->args.GetCount() == 1 && MemberClass(constants, call->index) == builderClass &&
               MemberName(constants, call->index) == wxS("append");
    }

    bool IsCreation(Instruction* node) {
        if (node == nullptr || node->opcode != INVOKENEW)
            return false;
        InvokeNew* creation = static_cast<InvokeNew*>(node);
        return constants.GetConstantClassName(static_cast<uint32_t>(creation->classIndex)) == builderClass;
    }

    // The appends of the chain ending in node, outermost first, into appends; returns the
    // builder creation at its bottom, or null when node is no builder of this class. The chain
    // is walked once, without recursion: a concatenation of thousands of parts is one chain.
    InvokeNew* Chain(Instruction* node, List<Invokevirtual*>& appends) {
        while (IsAppend(node)) {
            Invokevirtual* append = static_cast<Invokevirtual*>(node);
            appends.Add(append);
            node = append->objectref;
        }
        return IsCreation(node) ? static_cast<InvokeNew*>(node) : nullptr;
    }

    // A builder made with a first text; new StringBuilder(16) only sets the capacity.
    bool IsCreationWithText(InvokeNew* creation) {
        if (creation->args.GetCount() != 1)
            return false;
        const wxString& descriptor = MemberDescriptor(constants, creation->methodIndex);
        return descriptor == wxS("(Ljava/lang/String;)V") || descriptor == wxS("(Ljava/lang/CharSequence;)V");
    }

    // Whether the chain holds some text: a builder created with one value, or appended to.
    bool HoldsText(InvokeNew* creation, const List<Invokevirtual*>& appends) {
        if (creation == nullptr || creation->args.GetCount() > 1)
            return false;
        return IsCreationWithText(creation) || !appends.IsEmpty();
    }

    // An append's argument. append(int) of a char value (javac needs no instruction for
    // (int) c) writes its code, where the + of a char writes the character: the conversion
    // is kept. Everything that reads the constant pool (and may throw on a damaged one) is
    // looked at while the argument still belongs to the append.
    Instruction* TakeAppended(Invokevirtual* append) {
        Instruction* argument = append->args[0];
        // So is the widening of append(double) and its kind: the text of 65.0 is not A's.
        if (argument->widenedTo != 0) {
            wxChar type = wxChar(argument->widenedTo);
            std::unique_ptr<ConvertInstruction> converted(
                new ConvertInstruction(argument->lineNumber, argument->offset, wxString(type), nullptr));
            argument->widenedTo = 0;
            converted->value = append->args.RemoveAt(0);
            return converted.release();
        }
        const wxString& descriptor = MemberDescriptor(constants, append->index);
        const bool asBoolean = descriptor.StartsWith(wxS("(Z)"));
        const bool charAsInt = descriptor.StartsWith(wxS("(I)")) &&
                               argument->GetReturnedSignature(&constants, variables) == wxS("C");
        std::unique_ptr<ConvertInstruction> converted;
        if (charAsInt)
            converted.reset(new ConvertInstruction(argument->lineNumber, argument->offset, wxS("I"), nullptr));
        append->args.RemoveAt(0);
        if (asBoolean)
            argument->asBoolean = true;
        if (!converted)
            return argument;
        converted->value = argument;
        return converted.release();
    }

    // The text a builder was created with: new StringBuilder(String.valueOf(x)) holds x.
    Instruction* TakeInitialText(InvokeNew* creation) {
        Instruction* value = creation->args[0];
        if (value->opcode == kInvokestatic) {
            Invokestatic* call = static_cast<Invokestatic*>(value);
            if (call->args.GetCount() == 1 && MemberName(constants, call->index) == wxS("valueOf") &&
                MemberClass(constants, call->index) == wxS("java/lang/String")) {
                Instruction* inner = call->args.RemoveAt(0);
                delete creation->args.RemoveAt(0);
                return inner;
            }
        }
        return creation->args.RemoveAt(0);
    }

    // Takes the text of a recognised builder out of its chain (the chain's nodes are left for
    // the caller to delete), as a left-leaning + of the parts in append order. A concatenation
    // binds like the + it is made of: (a + "s").length() keeps its parentheses, and so does a
    // numeric sum on its right. A builder of one value is that value's text, a + with no left
    // operand, which the writer prints as "" + value. When a part cannot be read (a damaged
    // constant pool) the parts taken so far are deleted and the chain keeps the rest.
    Instruction* Take(InvokeNew* creation, List<Invokevirtual*>& appends) {
        uint32_t next = appends.GetCount();
        std::unique_ptr<Instruction> text;
        if (!IsCreationWithText(creation))
            text.reset(TakeAppended(appends[--next]));
        else
            text.reset(TakeInitialText(creation));
        if (next == 0)
            return new BinaryOperatorInstruction(creation->lineNumber, creation->offset, kPriorityAdditive,
                                                 wxS("Ljava/lang/String;"), wxS("+"), nullptr, text.release());
        while (next > 0) {
            Invokevirtual* append = appends[--next];
            std::unique_ptr<Instruction> argument(TakeAppended(append));
            text.reset(new BinaryOperatorInstruction(append->lineNumber, append->offset, kPriorityAdditive,
                                                     wxS("Ljava/lang/String;"), wxS("+"), text.release(),
                                                     argument.release()));
        }
        return text.release();
    }
};

// new StringBuilder().append(a).append(b).toString() => a + b
void RewriteConcatenations(ConstantPool& constants, LocalVariables* variables, Instruction** slot, int depth) {
    CheckDepth(depth);
    Instruction* node = *slot;
    if (node == nullptr)
        return;
    List<Instruction**> slots(4);
    node->CollectOperandSlots(slots);
    for (Instruction** child : slots)
        RewriteConcatenations(constants, variables, child, depth + 1);
    if (node->opcode != kInvokevirtual)
        return;
    Invokevirtual* call = static_cast<Invokevirtual*>(node);
    if (!call->args.IsEmpty() || MemberName(constants, call->index) != wxS("toString"))
        return;
    const wxString& owner = MemberClass(constants, call->index);
    if (owner != wxS("java/lang/StringBuilder") && owner != wxS("java/lang/StringBuffer"))
        return;
    Concatenation concatenation{constants, owner, variables};
    List<Invokevirtual*> appends(16);
    InvokeNew* creation = concatenation.Chain(call->objectref, appends);
    if (!concatenation.HoldsText(creation, appends))
        return;
    *slot = concatenation.Take(creation, appends);
    delete call;
}

bool IsPlainLoad(const Instruction* node) {
    if (node == nullptr)
        return false;
    switch (node->opcode) {
    case kIload:
    case kAload:
    case kGetstatic:
    case kGetfield:
    case LOAD:
        return true;
    default:
        return false;
    }
}

// x; (a load whose value is dropped) => nothing
void RemoveDiscardedLoads(PtrList<Instruction>& list) {
    for (uint32_t i = list.GetCount(); i > 0; --i) {
        Instruction* statement = list[i - 1];
        if (statement->opcode == kPop && IsPlainLoad(static_cast<Pop*>(statement)->objectref))
            delete list.RemoveAt(i - 1);
    }
}

// if (lcmp(a, b) < 0) => if (a < b)
void ReplaceComparisonPlaceholders(PtrList<Instruction>& list) {
    for (uint32_t i = list.GetCount(); i > 0; --i) {
        Instruction* statement = list[i - 1];
        if (statement->opcode != IF)
            continue;
        IfInstruction* branch = static_cast<IfInstruction*>(statement);
        if (branch->cmp == 3 || branch->cmp == 4 || branch->value == nullptr ||
            branch->value->opcode != BINARYOP ||
            !static_cast<BinaryOperatorInstruction*>(branch->value)->operator_.StartsWith(wxS("<")))
            continue;
        BinaryOperatorInstruction* placeholder = static_cast<BinaryOperatorInstruction*>(branch->value);
        IfCmp* compare = new IfCmp(branch->lineNumber, branch->offset, branch->cmp, branch->branch,
                                   placeholder->value1, placeholder->value2);
        if (placeholder->operator_ != wxS("<")) {
            // NaN makes fcmpg 1 and fcmpl -1: which branches that takes.
            bool greater = placeholder->operator_ == wxS("<g");
            uint8_t cmp = branch->cmp;
            compare->floating = true;
            compare->takenOnNaN =
                cmp == kCmpNotEqual || (greater ? (cmp == kCmpGreater || cmp == kCmpGreaterOrEqual)
                                                : (cmp == kCmpLess || cmp == kCmpLessOrEqual));
        }
        placeholder->value1 = nullptr;
        placeholder->value2 = nullptr;
        delete list.Set(i - 1, compare);
    }
}

} // namespace

Instruction** StoredValueSlot(Instruction* statement) {
    switch (statement->opcode) {
    case kIstore:
    case kAstore:
    case STORE:
        return &static_cast<StoreInstruction*>(statement)->valueref;
    case kPutstatic:
        return &static_cast<PutStatic*>(statement)->valueref;
    case kPutfield:
        return &static_cast<PutField*>(statement)->valueref;
    case ARRAYSTORE:
    case kAastore:
        return &static_cast<ArrayStoreInstruction*>(statement)->valueref;
    default:
        return nullptr;
    }
}

Instruction** FindDupLoad(DupStore* dupStore, uint32_t fromIndex, PtrList<Instruction>& statements) {
    for (uint32_t i = fromIndex; i < statements.GetCount(); ++i) {
        Instruction** found = FindLoadIn(&statements[i], dupStore, 0);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

bool ReplaceDupLoad(DupStore* dupStore, uint32_t fromIndex, Instruction* replacement,
                    PtrList<Instruction>& statements) {
    Instruction** slot = FindDupLoad(dupStore, fromIndex, statements);
    if (slot == nullptr)
        return false;
    delete *slot;
    *slot = replacement;
    return true;
}

void ReconstructExpressions(ClassFile* classFile, Method* method) {
    PtrList<Instruction>& list = method->instructions;
    MakeInvokeNewThroughDup(classFile, list);
    MakeInvokeNewStatements(list);
    MakePreIncrements(list);
    MakePostIncrements(list);
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        RewriteConcatenations(classFile->constantPool, &method->localVariables, &list[i], 0);
    RemoveDiscardedLoads(list);
    ReplaceComparisonPlaceholders(list);
}
