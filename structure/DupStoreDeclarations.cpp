// Declarations of the temporaries that hold duplicated values.
#include "structure/DupStoreDeclarations.h"

#include "classfile/ClassFile.h"
#include "classfile/LocalVariables.h"
#include "structure/FastInstructions.h"
#include "util/Exception.h"

#include <memory>

namespace {

// Walks a structured statement list depth first and swaps each DupStore standing as a statement
// for a declaration, adding a local variable row for it. DeclareDupStores loops over a list,
// DeclareInStatement handles one element, and they call each other for nested lists. They share
// one Declarations, so its slot counter runs on across nesting levels.
const wxChar* const kObjectDescriptor = wxS("Ljava/lang/Object;");

struct Declarations {
    ClassFile* classFile;
    LocalVariables* localVariables;
    uint32_t codeLength;
    int32_t nextSlot; ///< Slot of the next temporary
};

void DeclareDupStores(Declarations& d, PtrList<Instruction>& statements, int depth);

// The pointer is taken by reference, so assigning to it replaces the statement in the list or
// label that holds it.
void DeclareInStatement(Declarations& d, Instruction*& statement, int depth) {
    if (statement == nullptr)
        return;
    if (statement->opcode == DUPSTORE) {
        auto* store = static_cast<DupStore*>(statement);
        ConstantPool& pool = d.classFile->constantPool;
        int32_t valueOffset = store->objectref != nullptr ? store->objectref->offset : 0;
        // A store at offset 12 whose value is at offset 9 gives tmp12_9; a null value counts as
        // offset 0.
        wxString name =
            wxString::Format(wxS("%s%u_%u"), wxS("tmp"), unsigned(store->offset), unsigned(valueOffset));
        wxString type = store->GetReturnedSignature(&pool, d.localVariables);
        if (type.IsEmpty())
            type = kObjectDescriptor;
        auto row = std::make_unique<LocalVariable>();
        row->startPc = store->offset;
        // The full code length, not the rest after startPc, so the range reaches the end of the
        // code: 12 + 40 = 52 for 40 bytes.
        row->length = int32_t(d.codeLength);
        row->nameIndex = int32_t(pool.FindOrAddUtf8(name));
        row->signatureIndex = int32_t(pool.FindOrAddUtf8(type));
        row->index = d.nextSlot++;
        row->declarationFlag = 1;
        // Read before release() below, which leaves row null.
        int32_t slot = row->index;
        d.localVariables->Add(row.release());
        statement = new FastDeclaration(FAST_DECLARE, store->lineNumber, store->offset, slot, store);
        return;
    }
    if (statement->opcode == FAST_LABEL) {
        if (depth >= kMaxExpressionDepth)
            throw new Exception(wxS("Statement nesting too deep"));
        DeclareInStatement(d, static_cast<FastLabel*>(statement)->instruction, depth + 1);
        return;
    }
    List<NestedList> lists(4);
    statement->CollectStatementLists(lists);
    for (const NestedList& nested : lists)
        DeclareDupStores(d, *nested.list, depth + 1);
}

void DeclareDupStores(Declarations& d, PtrList<Instruction>& statements, int depth) {
    // Labels count towards this depth too.
    if (depth >= kMaxExpressionDepth)
        throw new Exception(wxS("Statement nesting too deep"));
    for (Instruction*& statement : statements)
        DeclareInStatement(d, statement, depth);
}

} // namespace

void AddDupStoreDeclarations(ClassFile* classFile, LocalVariables* localVariables, uint32_t codeLength,
                             PtrList<Instruction>* statements) {
    Declarations d{classFile, localVariables, codeLength, localVariables->GetFreshSlot()};
    DeclareDupStores(d, *statements, 0);
}
