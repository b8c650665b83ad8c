// try-with-resources, from javac's expansion into try, catch of Throwable and close calls.
#include "structure/TryWithResources.h"

#include "classfile/ClassFile.h"
#include "classfile/Method.h"
#include "structure/FastInstructions.h"
#include "structure/StatementListUtil.h"
#include "structure/SlotAccesses.h"

namespace {


// Folds a resource declaration and the try statement after it into one try-with-resources
// statement. The walk handles nested lists before the statement that holds them; at each statement
// Rebuild tries the folding, then TakeOuterHandlers merges an enclosing try that holds nothing
// else. Rebuild makes its checks before its first change, so a mismatch leaves the statements
// alone. Calls are matched by name and descriptor and not by class, since a resource can be of any
// closeable type.
bool CallsMethod(const ConstantPool& pool, const Instruction* node, const wxChar* name,
                 const wxChar* descriptor) {
    if (node == nullptr || (node->opcode != kInvokeinterface && node->opcode != kInvokevirtual))
        return false;
    auto* call = static_cast<const InvokeNoStaticInstruction*>(node);
    const Constant* constant =
        call->index > 0 && uint32_t(call->index) < pool.GetCount() ? pool.GetConstant(call->index) : nullptr;
    if (constant == nullptr ||
        (constant->tag != Constant::kMethodref && constant->tag != Constant::kInterfaceMethodref))
        return false;
    const ConstantNameAndType* nameAndType =
        pool.GetConstantNameAndType(static_cast<const ConstantMethodref*>(constant)->nameAndTypeIndex);
    return nameAndType != nullptr && pool.GetConstantUtf8Text(nameAndType->nameIndex) == name &&
           pool.GetConstantUtf8Text(nameAndType->descriptorIndex) == descriptor;
}

bool IsALoad(const Instruction* node, int32_t slot) {
    return node != nullptr && node->opcode == kAload &&
           static_cast<const IndexInstruction*>(node)->index == slot;
}

// Holds references only, so nothing carries over from one attempt to the next. The method is
// needed besides the current list because later reads of a resource's slot can lie in an enclosing
// list.
struct Rewriter {
    ClassFile& classFile;
    Method& method;
    const ConstantPool& pool;

    // r.close()
    bool IsPlainClose(const Instruction* statement, int32_t slot) {
        return CallsMethod(pool, statement, wxS("close"), wxS("()V")) &&
               static_cast<const InvokeNoStaticInstruction*>(statement)->args.IsEmpty() &&
               IsALoad(static_cast<const InvokeNoStaticInstruction*>(statement)->objectref, slot);
    }

    // The statements of "if (r != null) { ... }", or null for anything else.
    static PtrList<Instruction>* NullChecked(Instruction* statement, int32_t slot) {
        if (statement == nullptr || statement->opcode != FAST_IF_SIMPLE)
            return nullptr;
        auto* node = static_cast<FastTestList*>(statement);
        Instruction* test = node->test;
        if (test == nullptr || test->opcode != IFXNULL ||
            static_cast<IfInstruction*>(test)->cmp != kCmpNotEqual ||
            !IsALoad(static_cast<IfInstruction*>(test)->value, slot))
            return nullptr;
        return &node->instructions;
    }

    // r.close() or if (r != null) r.close();
    bool IsClose(Instruction* statement, int32_t slot) {
        if (IsPlainClose(statement, slot))
            return true;
        PtrList<Instruction>* checked = NullChecked(statement, slot);
        return checked != nullptr && checked->GetCount() == 1 && IsPlainClose((*checked)[0], slot);
    }

    // try { r.close(); } catch (Throwable u) { t.addSuppressed(u); }, also inside the null check.
    bool IsSuppressingClose(Instruction* statement, int32_t slot, int32_t primary) {
        // With a null check around it, the inner statement is examined in its place; without one,
        // the statement itself is. A check that guards anything more is refused, since that extra
        // code would be lost.
        PtrList<Instruction>* checked = NullChecked(statement, slot);
        if (checked != nullptr) {
            if (checked->GetCount() != 1)
                return false;
            statement = (*checked)[0];
        }
        // The opcode alone does not tell a plain try from a rebuilt one, which is a FastTry as
        // well, so the type is tested too.
        if (statement == nullptr || statement->opcode != FAST_TRY ||
            dynamic_cast<FastTryWithResources*>(statement))
            return false;
        auto* node = static_cast<FastTry*>(statement);
        if (node->instructions.GetCount() != 1 || !IsPlainClose(node->instructions[0], slot) ||
            node->catches.GetCount() != 1 || !node->finallyInstructions.IsEmpty() ||
            !CatchesThrowable(node->catches[0]))
            return false;
        FastCatch* handler = node->catches[0];
        if (handler->instructions.GetCount() != 1)
            return false;
        Instruction* add = handler->instructions[0];
        // The receiver must be the exception caught by the outer handler (primary) and the
        // argument the one thrown by close(). The reverse order is a different program and does
        // not match.
        return CallsMethod(pool, add, wxS("addSuppressed"), wxS("(Ljava/lang/Throwable;)V")) &&
               IsALoad(static_cast<InvokeNoStaticInstruction*>(add)->objectref, primary) &&
               static_cast<InvokeNoStaticInstruction*>(add)->args.GetCount() == 1 &&
               IsALoad(static_cast<InvokeNoStaticInstruction*>(add)->args[0], handler->index);
    }

    // An index of 0 or outside the pool, or a constant that is not Utf8, counts as no match, so
    // the text is read only from a constant of the right kind.
    bool CatchesThrowable(const FastCatch* handler) {
        return handler != nullptr && handler->exceptionNameIndex != 0 &&
               handler->exceptionNameIndex < pool.GetCount() &&
               pool.GetConstant(handler->exceptionNameIndex) != nullptr &&
               pool.GetConstant(handler->exceptionNameIndex)->tag == Constant::kUtf8 &&
               pool.GetConstantUtf8Text(handler->exceptionNameIndex) == wxS("Ljava/lang/Throwable;");
    }

    // Only structured exits count; a plain goto still in the list is not taken for one.
    static bool IsExit(const Instruction* statement) {
        switch (statement->opcode) {
        case kReturn:
        case XRETURN:
        case kAthrow:
        case FAST_GOTO_BREAK:
        case FAST_GOTO_CONTINUE:
        case FAST_GOTO_LABELED_BREAK:
        case FAST_GOTO_LABELED_CONTINUE:
            return true;
        default:
            return false;
        }
    }

    // A close javac put before an exit: only simple statements (the other resources' closes,
    // an inlined finally block) lie between it and the exit, and no other close of its own.
    bool ClosesBeforeExit(PtrList<Instruction>& list, uint32_t at, int32_t slot) {
        // In "r.close(); s.close(); return;" the close of s is skipped and the return accepts the
        // close of r. Exits are tested before IsFastOpcode because the break and continue forms
        // have FAST_ opcodes themselves. Reaching the end of the list means that no exit follows.
        for (uint32_t j = at + 1; j < list.GetCount(); ++j) {
            if (IsExit(list[j]))
                return true;
            if (IsFastOpcode(list[j]->opcode) || IsClose(list[j], slot))
                return false;
        }
        return false;
    }

    // Counts the closes of the resource nested in list, and those before exits; with remove
    // set, the latter are deleted.
    void ClosesBeforeExits(PtrList<Instruction>& list, int32_t slot, bool remove, uint32_t& all,
                           uint32_t& beforeExits, int depth) {
        // Giving up quietly would return a partial count, which Rebuild could mistake for a match;
        // hence the exception, where the other walks here just stop.
        if (depth > kMaxStatementWalkDepth)
            throw new Exception(wxS("TryWithResources: statements nested too deeply"));
        // Going backwards keeps the indexes still to be visited valid when a close is deleted.
        for (uint32_t i = list.GetCount(); i > 0; --i) {
            Instruction* statement = list[i - 1];
            if (IsClose(statement, slot)) {
                ++all;
                if (ClosesBeforeExit(list, i - 1, slot)) {
                    ++beforeExits;
                    if (remove)
                        delete list.RemoveAt(i - 1);
                }
                // A close is not descended into: the call inside "if (r != null) r.close();" would
                // otherwise be counted a second time. After a removal the statement no longer
                // exists either.
                continue;
            }
            List<PtrList<Instruction>*> lists(4);
            CollectNestedLists(statement, lists, true);
            for (PtrList<Instruction>* nested : lists)
                ClosesBeforeExits(*nested, slot, remove, all, beforeExits, depth + 1);
        }
    }

    // The statement cannot complete normally: it leaves by return, throw, break or continue.
    static bool EndsWithExit(Instruction* statement, int depth = 0) {
        // Doubtful cases answer false, which makes Rebuild demand a closing call at the end of the
        // body.
        if (statement == nullptr || depth > kMaxStatementWalkDepth)
            return false;
        if (IsExit(statement))
            return true;
        auto endsList = [depth](PtrList<Instruction>& list) {
            return !list.IsEmpty() && EndsWithExit(list.GetLast(), depth + 1);
        };
        // Both branches must leave. An if without else can be passed over, so it falls to the
        // false at the end, as loops and switches do.
        if (statement->opcode == FAST_IF_ELSE)
            return endsList(static_cast<FastTest2Lists*>(statement)->instructions) &&
                   endsList(static_cast<FastTest2Lists*>(statement)->instructions2);
        if (statement->opcode == FAST_TRY) {
            auto* node = static_cast<FastTry*>(statement);
            // A finally block that leaves does so however the try part ended, so the body and
            // handlers need no look.
            if (!node->finallyInstructions.IsEmpty() && endsList(node->finallyInstructions))
                return true;
            if (!endsList(node->instructions))
                return false;
            for (FastCatch* handler : node->catches)
                if (handler == nullptr || !endsList(handler->instructions))
                    return false;
            return true;
        }
        return false;
    }

    // No close of r is left in the body other than those the rewrite takes out, and r is not
    // read after the statement before it is written again.
    bool ResourceOnlyInBody(int32_t slot, Instruction* declaration, FastTry* node) {
        // The first walk serves only to find the highest offset inside the try statement. The
        // second gathers the accesses of the slot in the whole method, and the question is then
        // what comes next after that offset.
        SlotAccesses all{-2, List<Instruction*>(8), -1, 0x7fffffff, List<int32_t>(2)};
        all.Node(node, 0);
        int32_t end = all.maxOffset;
        SlotAccesses accesses{slot, List<Instruction*>(8), -1, 0x7fffffff, List<int32_t>(2)};
        accesses.Statements(method.instructions, 0);
        (void)declaration;
        return accesses.NextIsStore(end);
    }

    // R r = e; try { ... } catch (Throwable t) { <suppressing close>; throw t; }
    bool Rebuild(PtrList<Instruction>& list, uint32_t index) {
        if (index == 0 || list[index]->opcode != FAST_TRY || dynamic_cast<FastTryWithResources*>(list[index]))
            return false;
        Instruction* declaration = list[index - 1];
        if (declaration->opcode != FAST_DECLARE)
            return false;
        Instruction* store = static_cast<FastDeclaration*>(declaration)->instruction;
        // The declaration must initialise its own variable with a reference. One without an
        // initialiser has no store and cannot become a resource.
        if (store == nullptr || store->opcode != kAstore ||
            static_cast<StoreInstruction*>(store)->index != static_cast<FastDeclaration*>(declaration)->index)
            return false;
        int32_t slot = static_cast<StoreInstruction*>(store)->index;
        auto* node = static_cast<FastTry*>(list[index]);
        if (node->catches.GetCount() != 1 || !node->finallyInstructions.IsEmpty() ||
            !CatchesThrowable(node->catches[0]) || node->instructions.IsEmpty())
            return false;
        FastCatch* handler = node->catches[0];
        PtrList<Instruction>& rethrow = handler->instructions;
        // The handler must be exactly the suppressing close and the rethrow of the same caught
        // exception; any further statement is code of the program that the new form could not
        // show.
        if (rethrow.GetCount() != 2 || !IsSuppressingClose(rethrow[0], slot, handler->index) ||
            rethrow[1]->opcode != kAthrow ||
            !IsALoad(static_cast<AThrow*>(rethrow[1])->value, handler->index))
            return false;
        PtrList<Instruction>& body = node->instructions;
        Instruction* last = body.GetLast();
        // A body that can run off its end needs the close there, for the normal path. One that
        // ends with a return or a throw has its closes before the exits instead.
        bool fallsThrough = !EndsWithExit(last);
        if (fallsThrough && !IsClose(last, slot))
            return false;
        if (!ResourceOnlyInBody(slot, declaration, node))
            return false;
        // Every other close must be one before an exit: a close left in the body would run
        // twice.
        uint32_t all = 0, beforeExits = 0;
        ClosesBeforeExits(body, slot, false, all, beforeExits, 0);
        // For "if (c) { r.close(); return; } work(); r.close();" all is 2 and beforeExits is 1,
        // and the close at the end makes up the difference. A close in the middle of the work
        // would raise all to 3 and stop the rewrite.
        if (all != beforeExits + (fallsThrough ? 1 : 0))
            return false;
        if (fallsThrough)
            delete body.RemoveAt(body.GetCount() - 1);
        // This pass repeats the walk to delete the closes just counted; the totals it adds up are
        // not read again.
        ClosesBeforeExits(body, slot, true, all, beforeExits, 0);
        auto* rebuilt = new FastTryWithResources(declaration->lineNumber, declaration->offset);
        rebuilt->resources.Add(declaration);
        // try (A a = ...) { try (B b = ...) { ... } } => try (A a = ...; B b = ...) { ... }
        if (body.GetCount() == 1 && dynamic_cast<FastTryWithResources*>(body[0]) != nullptr &&
            static_cast<FastTry*>(body[0])->catches.IsEmpty() &&
            static_cast<FastTry*>(body[0])->finallyInstructions.IsEmpty()) {
            auto* inner = static_cast<FastTryWithResources*>(body[0]);
            for (Instruction*& resource : inner->resources) {
                rebuilt->resources.Add(resource);
                // The declaration now belongs to the rebuilt statement. Clearing the entry keeps
                // the inner node, deleted with the old try, from holding it as well.
                resource = nullptr;
            }
            while (!inner->instructions.IsEmpty())
                rebuilt->instructions.Add(inner->instructions.RemoveAt(0));
        } else {
            while (!body.IsEmpty())
                rebuilt->instructions.Add(body.RemoveAt(0));
        }
        // The declaration is overwritten without a delete because it lives on as the first
        // resource. The old try is then deleted with its handler, its body having been moved out.
        list[index - 1] = rebuilt;
        delete list.RemoveAt(index);
        return true;
    }

    // try { try (R r = ...) { ... } } catch (E e) { ... } => try (R r = ...) { ... } catch (E e) { ... }
    static void TakeOuterHandlers(PtrList<Instruction>& list, uint32_t index) {
        Instruction* statement = list[index];
        if (statement->opcode != FAST_TRY || dynamic_cast<FastTryWithResources*>(statement))
            return;
        auto* outer = static_cast<FastTry*>(statement);
        if (outer->instructions.GetCount() != 1 ||
            dynamic_cast<FastTryWithResources*>(outer->instructions[0]) == nullptr)
            return;
        auto* inner = static_cast<FastTryWithResources*>(outer->instructions[0]);
        // With handlers on the inner statement the outer ones would become their siblings and no
        // longer catch what those handlers throw. Without any, the meaning is kept: handlers of a
        // try-with-resources also cover the initialisers and the closes.
        if (!inner->catches.IsEmpty() || !inner->finallyInstructions.IsEmpty())
            return;
        // The inner statement is detached first, so that deleting outer below does not take it
        // along.
        outer->instructions.RemoveAt(0);
        while (!outer->catches.IsEmpty())
            inner->catches.Add(outer->catches.RemoveAt(0));
        while (!outer->finallyInstructions.IsEmpty())
            inner->finallyInstructions.Add(outer->finallyInstructions.RemoveAt(0));
        list[index] = inner;
        delete outer;
    }

    void Statements(PtrList<Instruction>& list, int depth) {
        if (depth > kMaxStatementWalkDepth)
            return;
        for (uint32_t i = 0; i < list.GetCount(); ++i) {
            if (list[i] == nullptr)
                continue;
            // Inner statements first: a nested expansion is one resource more of the outer.
            List<PtrList<Instruction>*> lists(4);
            CollectNestedLists(list[i], lists, true);
            for (PtrList<Instruction>* nested : lists)
                Statements(*nested, depth + 1);
            // The rebuilt statement sits one place earlier: with the declaration at 2 and the try
            // at 3 it is at 2, and the loop goes on with the new 3. Rebuild refuses index 0, so i
            // cannot wrap around.
            if (Rebuild(list, i))
                --i;
            TakeOuterHandlers(list, i);
        }
    }
};

} // namespace

void TryWithResources::Rewrite(ClassFile& classFile, Method& method) {
    Rewriter rewriter{classFile, method, classFile.constantPool};
    rewriter.Statements(method.instructions, 0);
}
