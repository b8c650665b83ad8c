// Enhanced for loops, from javac's iterator and index loops.
#include "structure/ForEachLoops.h"

#include "classfile/LocalVariables.h"
#include "classfile/ClassFile.h"
#include "classfile/Method.h"
#include "structure/FastInstructions.h"
#include "structure/StatementListUtil.h"
#include "structure/SlotAccesses.h"
#include "util/Exception.h"

#include <algorithm>

namespace {


// The receiver of "receiver.name()" with that descriptor, or null.
InvokeNoStaticInstruction* CallWithoutArguments(const ConstantPool& pool, Instruction* node,
                                                const wxChar* name, const wxChar* descriptor,
                                                const wxChar* className = nullptr) {
    if (node == nullptr || (node->opcode != kInvokeinterface && node->opcode != kInvokevirtual))
        return nullptr;
    auto* call = static_cast<InvokeNoStaticInstruction*>(node);
    wxString owner, called, type;
    if (!call->args.IsEmpty() || call->objectref == nullptr ||
        !pool.GetMethodReference(call->index, owner, called, type) || called != name || type != descriptor ||
        (className != nullptr && owner != className))
        return nullptr;
    return call;
}

bool IsLoad(const Instruction* node, uint16_t opcode, int32_t slot) {
    return node != nullptr && node->opcode == opcode &&
           static_cast<const IndexInstruction*>(node)->index == slot;
}

// The store a statement makes, declared or not; null for other statements.
StoreInstruction* StoreOf(Instruction* statement, uint16_t opcode) {
    if (statement != nullptr && statement->opcode == FAST_DECLARE)
        statement = static_cast<FastDeclaration*>(statement)->instruction;
    if (statement == nullptr || statement->opcode != opcode)
        return nullptr;
    return static_cast<StoreInstruction*>(statement);
}

struct Rewriter {
    ClassFile& classFile;
    Method& method;
    const ConstantPool& pool;
    List<int32_t> freedSlots; ///< Slots of the temporaries the rewrites took out

    /// Drops the declarations without value left of the temporaries: "Iterator it;" declared
    /// ahead of two loops that shared it.
    void DropUnusedDeclarations(PtrList<Instruction>& list, int depth) {
        if (depth > kMaxStatementWalkDepth)
            return;
        for (uint32_t i = list.GetCount(); i > 0; --i) {
            Instruction* statement = list[i - 1];
            if (statement == nullptr)
                continue;
            if (statement->opcode != FAST_DECLARE) {
                List<PtrList<Instruction>*> lists(4);
                CollectNestedLists(statement, lists, true);
                for (PtrList<Instruction>* nested : lists)
                    DropUnusedDeclarations(*nested, depth + 1);
                continue;
            }
            auto* declaration = static_cast<FastDeclaration*>(statement);
            bool freed = false;
            for (int32_t slot : freedSlots)
                freed = freed || slot == declaration->index;
            if (declaration->instruction != nullptr || !freed)
                continue;
            LocalVariable* row = method.localVariables.SearchLocalVariableWithIndexAndOffset(
                declaration->index, declaration->offset);
            if (row == nullptr)
                continue;
            SlotAccesses accesses{declaration->index, List<Instruction*>(8), -1, 0x7fffffff,
                                  List<int32_t>(2)};
            accesses.Statements(method.instructions, 0);
            bool used = false;
            // A store comes just before the range it starts.
            for (Instruction* node : accesses.nodes)
                used = used || (int64_t(node->offset) + 4 >= row->startPc &&
                                int64_t(node->offset) <= int64_t(row->startPc) + row->length);
            if (!used)
                delete list.RemoveAt(i - 1);
        }
    }

    /// True when the only accesses of slot are the given ones, and after from the slot is
    /// written before it is read again: the temporary is the loop's alone.
    bool OnlyUses(int32_t slot, const List<Instruction*>& allowed, int32_t from, int32_t to) {
        SlotAccesses accesses{slot, List<Instruction*>(8), -1, 0x7fffffff, List<int32_t>(2)};
        accesses.Statements(method.instructions, 0);
        for (Instruction* node : accesses.nodes) {
            bool known = false;
            for (Instruction* own : allowed)
                known = known || own == node;
            if (!known && node->offset >= from && node->offset <= to)
                return false;
        }
        return accesses.NextIsStore(to, &allowed);
    }

    // The variable of a declaration, looked up as the writer will.
    wxString DeclaredType(const FastDeclaration* declaration) {
        LocalVariable* row = method.localVariables.SearchLocalVariableWithIndexAndOffset(declaration->index,
                                                                                         declaration->offset);
        if (row == nullptr || row->signatureIndex <= 0)
            return wxString();
        return pool.GetConstantUtf8Text(uint32_t(row->signatureIndex));
    }

    // Highest offset of a statement and everything in it.
    static int32_t LastOffset(Instruction* statement) {
        SlotAccesses all{-2, List<Instruction*>(8), -1, 0x7fffffff, List<int32_t>(2)};
        all.Node(statement, 0);
        return all.maxOffset;
    }

    /// Builds the loop from the loop variable's declaration (first statement of body), the
    /// iterable and the rest of the body; the old statements are deleted by the caller.
    FastForEach* Make(FastList* loop, uint16_t line, int32_t offset, Instruction* iterable,
                      uint32_t bodyEnd) {
        auto* variable = static_cast<FastDeclaration*>(loop->instructions[0]);
        delete variable->instruction;
        variable->instruction = nullptr;
        loop->instructions.RemoveAt(0);
        auto* forEach = new FastForEach(line, offset, variable, iterable);
        for (uint32_t moved = 1; moved < bodyEnd; ++moved)
            forEach->instructions.Add(loop->instructions.RemoveAt(0));
        return forEach;
    }

    // for (Iterator it = e.iterator(); it.hasNext(); ) { T x = (T)it.next(); ... }, or the
    // while form after "Iterator it = e.iterator();". Answers how many statements before
    // index the rewrite took (0 or 1), -1 when it did not apply.
    int IteratorLoop(PtrList<Instruction>& list, uint32_t index) {
        Instruction* statement = list[index];
        Instruction* init = nullptr;
        uint32_t before = 0;
        if (statement->opcode == FAST_FOR && dynamic_cast<FastForEach*>(statement) == nullptr) {
            auto* loop = static_cast<FastFor*>(statement);
            if (loop->inc != nullptr)
                return -1;
            init = loop->init;
        } else if (statement->opcode == FAST_WHILE && index > 0) {
            init = list[index - 1];
            before = 1;
        } else {
            return -1;
        }
        auto* loop = static_cast<FastTestList*>(statement);
        StoreInstruction* store = StoreOf(init, kAstore);
        if (store == nullptr || loop->instructions.IsEmpty() || loop->instructions[0]->opcode != FAST_DECLARE)
            return -1;
        int32_t slot = store->index;
        InvokeNoStaticInstruction* iteratorCall =
            CallWithoutArguments(pool, store->valueref, wxS("iterator"), wxS("()Ljava/util/Iterator;"));
        if (iteratorCall == nullptr)
            return -1;
        // The test: it.hasNext()
        Instruction* test = loop->test;
        if (test == nullptr || test->opcode != IF || static_cast<IfInstruction*>(test)->cmp != kCmpNotEqual)
            return -1;
        InvokeNoStaticInstruction* hasNext =
            CallWithoutArguments(pool, static_cast<IfInstruction*>(test)->value, wxS("hasNext"), wxS("()Z"),
                                 wxS("java/util/Iterator"));
        if (hasNext == nullptr || !IsLoad(hasNext->objectref, kAload, slot))
            return -1;
        // The first statement: T x = (T)it.next(), unboxed for a primitive x.
        auto* variable = static_cast<FastDeclaration*>(loop->instructions[0]);
        Instruction* value = variable->instruction;
        if (value == nullptr ||
            (value->opcode != kAstore && value->opcode != kIstore && value->opcode != STORE) ||
            static_cast<StoreInstruction*>(value)->index != variable->index)
            return -1;
        value = static_cast<StoreInstruction*>(value)->valueref;
        wxString type = DeclaredType(variable);
        bool primitive = type.length() == 1;
        if (primitive) {
            if (value == nullptr || value->opcode != kInvokevirtual)
                return -1;
            auto* unboxing = static_cast<InvokeNoStaticInstruction*>(value);
            wxString owner, name, descriptor;
            if (!unboxing->args.IsEmpty() ||
                !pool.GetMethodReference(unboxing->index, owner, name, descriptor) ||
                !name.EndsWith(wxS("Value")) || !descriptor.StartsWith(wxS("()")))
                return -1;
            value = unboxing->objectref;
        }
        bool cast = value != nullptr && value->opcode == kCheckcast;
        if (cast)
            value = static_cast<CheckCast*>(value)->objectref;
        InvokeNoStaticInstruction* next = CallWithoutArguments(
            pool, value, wxS("next"), wxS("()Ljava/lang/Object;"), wxS("java/util/Iterator"));
        if (next == nullptr || !IsLoad(next->objectref, kAload, slot) || type.empty())
            return -1;
        // Elements of a type of their own come only from an Iterable whose type says so: a
        // raw one gives Objects, and the loop would not compile.
        Instruction* iterable = iteratorCall->objectref;
        // An element of a type variable erases to Object too, and needs the Iterable's type
        // just as well.
        LocalVariable* element =
            method.localVariables.SearchLocalVariableWithIndexAndOffset(variable->index, variable->offset);
        bool typed = type != wxS("Ljava/lang/Object;") || (element != nullptr && element->genericSignatureIndex > 0);
        if (typed) {
            if (iterable->opcode == kCheckcast) {
                // javac casts an erased generic result before calling iterator() on it.
                Instruction* inner = static_cast<CheckCast*>(iterable)->objectref;
                if (!GenericType(inner))
                    return -1;
            } else if (!GenericType(iterable)) {
                return -1;
            }
        }
        List<Instruction*> own(4);
        own.Add(store);
        own.Add(hasNext->objectref);
        own.Add(next->objectref);
        int32_t from = init->offset;
        int32_t to = LastOffset(statement);
        if (!OnlyUses(slot, own, from, to))
            return -1;
        freedSlots.Add(slot);
        if (iterable->opcode == kCheckcast && typed) {
            auto* castNode = static_cast<CheckCast*>(iterable);
            iterable = castNode->objectref;
            castNode->objectref = nullptr;
            iteratorCall->objectref = castNode; // deleted with the old loop
        } else {
            iteratorCall->objectref = nullptr;
        }
        FastForEach* forEach =
            Make(loop, init->lineNumber, statement->offset, iterable, loop->instructions.GetCount());
        forEach->offset = before == 1 ? init->offset : statement->offset;
        delete list[index];
        list[index] = forEach;
        if (before == 1) {
            delete list.RemoveAt(index - 1);
        }
        return int(before);
    }

    // A value whose type the class file states with its type arguments.
    bool GenericType(Instruction* node, int depth = 0) {
        if (node == nullptr || depth > kMaxExpressionDepth)
            return false;
        if (node->opcode == kAload) {
            auto* load = static_cast<IndexInstruction*>(node);
            LocalVariable* row =
                method.localVariables.SearchLocalVariableWithIndexAndOffset(load->index, load->offset);
            if (row != nullptr && row->genericSignatureIndex > 0)
                return true;
        }
        wxString signature = node->GetReturnedSignature(&classFile.constantPool, &method.localVariables);
        if (signature.Find(wxS('<')) != wxNOT_FOUND)
            return true;
        // names.entrySet(): javac types the result from the receiver's type arguments.
        if (node->opcode == kInvokeinterface || node->opcode == kInvokevirtual)
            return GenericType(static_cast<InvokeNoStaticInstruction*>(node)->objectref, depth + 1);
        return false;
    }

    // T[] a = e; int n = a.length; for (int i = 0; i < n; i++) { T x = a[i]; ... }
    int ArrayLoop(PtrList<Instruction>& list, uint32_t index) {
        Instruction* statement = list[index];
        if (statement->opcode != FAST_FOR || dynamic_cast<FastForEach*>(statement) != nullptr || index < 2)
            return -1;
        auto* loop = static_cast<FastFor*>(statement);
        StoreInstruction* arrayStore = StoreOf(list[index - 2], kAstore);
        StoreInstruction* lengthStore = StoreOf(list[index - 1], kIstore);
        StoreInstruction* counterStore = StoreOf(loop->init, kIstore);
        if (arrayStore == nullptr || lengthStore == nullptr || counterStore == nullptr ||
            loop->instructions.IsEmpty() || loop->instructions[0]->opcode != FAST_DECLARE)
            return -1;
        int32_t array = arrayStore->index, length = lengthStore->index, counter = counterStore->index;
        if (array == length || array == counter || length == counter)
            return -1;
        Instruction* lengthValue = lengthStore->valueref;
        if (lengthValue == nullptr || lengthValue->opcode != kArraylength ||
            !IsLoad(static_cast<ArrayLength*>(lengthValue)->arrayref, kAload, array))
            return -1;
        Instruction* zero = counterStore->valueref;
        if (zero == nullptr || zero->opcode != ICONST || static_cast<ConstInstruction*>(zero)->value != 0)
            return -1;
        Instruction* test = loop->test;
        if (test == nullptr || test->opcode != IFCMP || static_cast<IfCmp*>(test)->cmp != kCmpLess ||
            !IsLoad(static_cast<IfCmp*>(test)->value1, kIload, counter) ||
            !IsLoad(static_cast<IfCmp*>(test)->value2, kIload, length))
            return -1;
        // The increment: in the header, or the body's last statement.
        Instruction* inc = loop->inc;
        uint32_t bodyEnd = loop->instructions.GetCount();
        if (inc == nullptr && bodyEnd > 1) {
            inc = loop->instructions[bodyEnd - 1];
            --bodyEnd;
        }
        if (inc == nullptr || inc->opcode != kIinc || static_cast<IInc*>(inc)->index != counter ||
            static_cast<IInc*>(inc)->count != 1)
            return -1;
        auto* variable = static_cast<FastDeclaration*>(loop->instructions[0]);
        Instruction* value = variable->instruction;
        if (value == nullptr || !IsStore(value) ||
            static_cast<StoreInstruction*>(value)->index != variable->index)
            return -1;
        value = static_cast<StoreInstruction*>(value)->valueref;
        if (value == nullptr || value->opcode != ARRAYLOAD)
            return -1;
        auto* element = static_cast<ArrayLoadInstruction*>(value);
        if (!IsLoad(element->arrayref, kAload, array) || !IsLoad(element->indexref, kIload, counter) ||
            DeclaredType(variable).empty())
            return -1;
        int32_t from = list[index - 2]->offset;
        int32_t to = LastOffset(statement);
        List<Instruction*> arrayUses(4);
        arrayUses.Add(arrayStore);
        arrayUses.Add(static_cast<ArrayLength*>(lengthValue)->arrayref);
        arrayUses.Add(element->arrayref);
        List<Instruction*> lengthUses(4);
        lengthUses.Add(lengthStore);
        lengthUses.Add(static_cast<IfCmp*>(test)->value2);
        List<Instruction*> counterUses(4);
        counterUses.Add(counterStore);
        counterUses.Add(static_cast<IfCmp*>(test)->value1);
        counterUses.Add(inc);
        counterUses.Add(element->indexref);
        if (!OnlyUses(array, arrayUses, from, to) || !OnlyUses(length, lengthUses, from, to) ||
            !OnlyUses(counter, counterUses, from, to))
            return -1;
        freedSlots.Add(array);
        freedSlots.Add(length);
        freedSlots.Add(counter);
        Instruction* iterable = arrayStore->valueref;
        // "(Enum[])c.getEnumConstants()" where the source iterated a Class<E>'s E[]: the erased
        // cast would give the loop variable of type E the wrong elements.
        bool dropCast = false;
        if (iterable != nullptr && iterable->opcode == kCheckcast) {
            LocalVariable* row = method.localVariables.SearchLocalVariableWithIndexAndOffset(
                variable->index, variable->offset);
            if (row != nullptr && row->genericSignatureIndex > 0) {
                if (!GenericType(static_cast<CheckCast*>(iterable)->objectref))
                    return -1;
                dropCast = true;
            }
        }
        if (dropCast) {
            auto* cast = static_cast<CheckCast*>(iterable);
            arrayStore->valueref = cast->objectref;
            cast->objectref = nullptr;
            delete cast;
            iterable = arrayStore->valueref;
        }
        arrayStore->valueref = nullptr;
        FastForEach* forEach =
            Make(loop, list[index - 2]->lineNumber, list[index - 2]->offset, iterable, bodyEnd);
        delete list[index];
        list[index] = forEach;
        delete list.RemoveAt(index - 1);
        delete list.RemoveAt(index - 2);
        return 2;
    }

    void Statements(PtrList<Instruction>& list, int depth) {
        if (depth > kMaxStatementWalkDepth)
            return;
        for (uint32_t i = 0; i < list.GetCount(); ++i) {
            Instruction* statement = list[i];
            if (statement == nullptr)
                continue;
            // Inner loops first: their temporaries then no longer count as uses.
            Nested(statement, depth);
            // A labelled loop is matched without its label, which then goes around the result.
            FastLabel* label = statement->opcode == FAST_LABEL ? static_cast<FastLabel*>(statement) : nullptr;
            if (label != nullptr) {
                if (label->instruction == nullptr)
                    continue;
                list[i] = label->instruction;
            }
            int taken = ArrayLoop(list, i);
            if (taken < 0)
                taken = IteratorLoop(list, i);
            if (taken > 0)
                i -= uint32_t(taken);
            if (label != nullptr) {
                label->instruction = list[i];
                list[i] = label;
            }
        }
    }

    void Nested(Instruction* statement, int depth) {
        List<PtrList<Instruction>*> lists(4);
        CollectNestedLists(statement, lists, true);
        for (PtrList<Instruction>* list : lists)
            Statements(*list, depth + 1);
    }
};

} // namespace

void ForEachLoops::Rewrite(ClassFile& classFile, Method& method) {
    Rewriter rewriter{classFile, method, classFile.constantPool, List<int32_t>(4)};
    rewriter.Statements(method.instructions, 0);
    if (!rewriter.freedSlots.IsEmpty())
        rewriter.DropUnusedDeclarations(method.instructions, 0);
}
