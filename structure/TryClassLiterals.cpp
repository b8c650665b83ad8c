// The try-statement form of the cached class-literal lookup.
#include "structure/TryClassLiterals.h"

#include "analysis/ClassLiteralPatterns.h"
#include "analysis/ExpressionReconstruction.h"
#include "classfile/Opcodes.h"
#include "classfile/ClassFile.h"
#include "structure/Conditions.h"
#include "structure/FastInstructions.h"

namespace {

// Replaces a cached class lookup, spread over a null test, a try statement and the statement after
// them, by a class constant in that last statement. The list is walked from its end in windows of
// three statements; MatchLookup judges the try statement and returns the DUPSTORE whose later
// DUPLOAD is to be replaced. Nodes are replaced and removed only after every check has passed, so
// a window that fails one stays in the list.
bool Is(const Instruction* node, uint16_t opcode) {
    return node != nullptr && node->opcode == opcode;
}

// Index 0, an index past the pool and a constant that is not Utf8 all count as no match; the tag
// is tested before the cast that relies on it.
bool IsCaughtType(ClassFile* classFile, uint32_t nameIndex, const wxChar* descriptor) {
    ConstantPool& constants = classFile->constantPool;
    if (nameIndex == 0 || nameIndex >= constants.GetCount())
        return false;
    Constant* constant = constants.GetConstant(nameIndex);
    return constant != nullptr && constant->tag == Constant::kUtf8 &&
           static_cast<ConstantUtf8*>(constant)->text == descriptor;
}

// The lookup's try statement: d = Class.forName("x.Y"); F = d; with one catch of
// ClassNotFoundException that throws at once. Returns d and sets *name to "x.Y".
DupStore* MatchLookup(FastTry* lookup, ClassFile* classFile, int32_t field, const wxString** name) {
    if (lookup->catches.GetCount() != 1 || !lookup->finallyInstructions.IsEmpty() ||
        lookup->instructions.GetCount() != 2)
        return nullptr;
    FastCatch* handler = lookup->catches[0];
    if (!IsCaughtType(classFile, handler->exceptionNameIndex, wxS("Ljava/lang/ClassNotFoundException;")) ||
        handler->instructions.IsEmpty() || !Is(handler->instructions[0], kAthrow))
        return nullptr;
    Instruction* first = lookup->instructions[0];
    Instruction* second = lookup->instructions[1];
    if (!Is(first, DUPSTORE) || !Is(second, kPutstatic))
        return nullptr;
    DupStore* store = static_cast<DupStore*>(first);
    PutStatic* put = static_cast<PutStatic*>(second);
    // The field must be the one the null test read, and its new value must come from this very
    // DUPSTORE, hence the comparison of node pointers rather than of contents.
    if (put->index != field || !Is(put->valueref, DUPLOAD) ||
        static_cast<DupLoad*>(put->valueref)->dupStore != store || !Is(store->objectref, kInvokestatic))
        return nullptr;
    Invokestatic* call = static_cast<Invokestatic*>(store->objectref);
    if (!IsClassForName(classFile, uint32_t(call->index)) || call->args.GetCount() != 1 ||
        !Is(call->args[0], kLdc))
        return nullptr;
    *name = StringConstantText(classFile, uint32_t(static_cast<Ldc*>(call->args[0])->index));
    return *name != nullptr ? store : nullptr;
}

} // namespace

void RewriteTryClassLiterals(PtrList<Instruction>& statements, ClassFile* classFile) {
    if (classFile == nullptr)
        return;
    for (uint32_t i = statements.GetCount(); i >= 3; --i) {
        // The test at i - 3, the try at i - 2, the statement reading the class at i - 1.
        uint32_t at = i - 3;
        // A rewrite shortens the list by two, so the next window can reach past the end: with five
        // statements and a match at 2, three remain and the window at 1 would need index 3.
        if (at + 2 >= statements.GetCount())
            continue;
        Instruction* test = statements[at];
        if (!Is(test, IFXNULL) || static_cast<IfInstruction*>(test)->cmp != kCmpNotEqual ||
            !Is(statements[at + 1], FAST_TRY))
            continue;
        Instruction* value = static_cast<IfInstruction*>(test)->value;
        if (!Is(value, kGetstatic))
            continue;
        GetStatic* cached = static_cast<GetStatic*>(value);
        FastTry* lookup = static_cast<FastTry*>(statements[at + 1]);
        // The cached path skips the lookup: to where the try's code ends, which is the next
        // statement unless a rewrite after it has already taken that one away.
        int32_t target = GetBranchTarget(test);
        // In a chain of test, try, test, try, use, the second pair is removed first. The first
        // test jumped to the second one, so only the try's own end offset still confirms its
        // target.
        if (!IsClassLiteralCache(classFile, uint32_t(cached->index)) ||
            (target != lookup->pendingEndOffset && target != statements[at + 2]->offset))
            continue;
        const wxString* name = nullptr;
        DupStore* store = MatchLookup(lookup, classFile, cached->index, &name);
        if (store == nullptr || FindDupLoad(store, at + 2, statements) == nullptr)
            continue;
        uint32_t classIndex = ClassLiteralConstant(classFile, *name);
        Instruction* load = *FindDupLoad(store, at + 2, statements);
        // The constant takes over the line and offset of the load it replaces. This must precede
        // the removals, because store lives inside the try statement.
        ReplaceDupLoad(store, at + 2, new Ldc(load->lineNumber, load->offset, int32_t(classIndex)),
                       statements);
        // cached is part of the test, so its index is read before the test is deleted.
        HideClassLiteralCache(classFile, uint32_t(cached->index));
        // The higher index goes first, so that at still names the test.
        delete statements.RemoveAt(at + 1);
        delete statements.RemoveAt(at);
        // With the loop's decrement the next window starts at at - 1, so a lookup directly before
        // this one is found too.
        i = at + 3;
    }
}
