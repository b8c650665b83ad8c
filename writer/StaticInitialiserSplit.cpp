// Splitting a static initialiser into field initialisers and static blocks.
#include "writer/StaticInitialiserSplit.h"

#include "classfile/Instruction.h"
#include "classfile/AccessFlags.h"
#include "classfile/ClassFile.h"
#include "structure/FastInstructions.h"

namespace {

/// What a statement touches: local slots it reads and writes, own static fields it names
/// (as indexes into the class's fields), and whether it creates a lambda.
struct Uses {
    List<int32_t> loaded{4};
    List<int32_t> stored{4};
    List<uint32_t> fields{4};
    bool lambda = false;
    bool temporaries = false; ///< Stack values shared with another statement
};

class UseCollector {
public:
    explicit UseCollector(const ClassFile& classFile) : classFile(classFile) {}

    /// The index of the own static field that a field reference names, or -1.
    int32_t OwnStaticField(int32_t index) const {
        const ConstantPool& pool = classFile.constantPool;
        const Constant* constant =
            index > 0 && uint32_t(index) < pool.GetCount() ? pool.GetConstant(index) : nullptr;
        if (constant == nullptr || constant->tag != Constant::kFieldref)
            return -1;
        const auto* fieldref = static_cast<const ConstantFieldref*>(constant);
        if (pool.GetConstantClassName(fieldref->classIndex) != classFile.thisClassName)
            return -1;
        const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(fieldref->nameAndTypeIndex);
        if (nameAndType == nullptr)
            return -1;
        for (uint32_t i = 0; i < classFile.fields.GetSize(); ++i) {
            const Field* field = classFile.fields[i];
            if (field != nullptr && (field->accessFlags & kAccStatic) != 0 &&
                field->nameIndex == nameAndType->nameIndex &&
                field->descriptorIndex == nameAndType->descriptorIndex)
                return int32_t(i);
        }
        return -1;
    }

    void Collect(Instruction* statement, Uses& uses) const {
        auto onNode = [&](Instruction* node) {
            uint16_t op = node->opcode;
            // The catch variable is stored by the clause itself.
            if (op == FAST_TRY)
                for (FastCatch* handler : static_cast<FastTry*>(node)->catches)
                    if (handler != nullptr)
                        uses.stored.Add(handler->index);
            if ((op >= kIload && op <= kAload) || op == LOAD)
                uses.loaded.Add(static_cast<IndexInstruction*>(node)->index);
            else if ((op >= kIstore && op <= kAstore) || op == STORE)
                uses.stored.Add(static_cast<IndexInstruction*>(node)->index);
            else if (op == kIinc) {
                uses.loaded.Add(static_cast<IndexInstruction*>(node)->index);
                uses.stored.Add(static_cast<IndexInstruction*>(node)->index);
            } else if (op == FAST_DECLARE)
                uses.stored.Add(static_cast<FastDeclaration*>(node)->index);
            else if (op == PREINC || op == POSTINC || op == DUPLOAD || op == DUPSTORE ||
                     op == EXCEPTIONLOAD || op == RETURNADDRESSLOAD)
                uses.temporaries = true;
            else if (op == kInvokedynamic)
                uses.lambda = true;
            else if (op == kGetstatic || op == kPutstatic) {
                int32_t field = OwnStaticField(static_cast<IndexInstruction*>(node)->index);
                if (field >= 0)
                    uses.fields.Add(uint32_t(field));
            }
        };
        ForEachNodeInStatement(statement, onNode);
    }

private:
    const ClassFile& classFile;
};

} // namespace

bool StaticInitialiserSplit::Split(ClassFile& classFile, List<StaticPiece>& pieces) {
    pieces.Clear();
    Method* initialiser = classFile.staticInitializer;
    if (initialiser == nullptr || initialiser->code == nullptr || initialiser->failed ||
        (classFile.accessFlags & kAccInterface) != 0)
        return false;
    PtrList<Instruction>& statements = initialiser->instructions;
    uint32_t count = statements.GetCount();
    if (count < 2)
        return false;
    const ConstantPool& pool = classFile.constantPool;
    UseCollector collector(classFile);

    // Fields that a lambda body names: a lambda created before such a field's declaration
    // would name it before it is declared.
    uint32_t fieldCount = classFile.fields.GetSize();
    List<bool> inLambda(fieldCount);
    for (uint32_t i = 0; i < fieldCount; ++i)
        inLambda.Add(false);
    for (Method* method : classFile.methods) {
        if (method == nullptr || (method->accessFlags & kAccSynthetic) == 0 ||
            !pool.GetConstantUtf8Text(method->nameIndex).StartsWith(wxT("lambda$")))
            continue;
        if (method->code != nullptr && method->failed) {
            for (uint32_t i = 0; i < fieldCount; ++i)
                inLambda[i] = true; // unknown: taken as naming every field
            continue;
        }
        for (Instruction* statement : method->instructions) {
            Uses uses;
            collector.Collect(statement, uses);
            for (uint32_t field : uses.fields)
                inLambda[field] = true;
        }
    }

    // The last statement that reads each local slot.
    PtrList<Uses> uses(count);
    List<uint32_t> lastLoad(16);
    for (uint32_t i = 0; i < count; ++i) {
        Uses* used = new Uses();
        uses.Add(used);
        collector.Collect(statements[i], *used);
        for (int32_t slot : used->loaded) {
            if (slot < 0 || slot > 0xFFFF)
                continue;
            while (lastLoad.GetCount() <= uint32_t(slot))
                lastLoad.Add(0);
            lastLoad[uint32_t(slot)] = i + 1; // 0 for never
        }
    }

    List<bool> mentioned(fieldCount);
    for (uint32_t i = 0; i < fieldCount; ++i)
        mentioned.Add(false);
    // Fields keep their declaration order: one that takes a value is declared after those
    // that already have one.
    uint32_t nextField = 0;
    for (uint32_t i = 0; i < fieldCount; ++i) {
        const Field* field = classFile.fields[i];
        if (field != nullptr && (field->accessFlags & kAccStatic) != 0 && field->initialValue != nullptr)
            nextField = i + 1;
    }
    List<int32_t> storedInBlock(8); // slots written since the block began
    bool lambdaSeen = false;
    uint32_t blockStart = 0;
    bool moved = false;
    for (uint32_t i = 0; i < count; ++i) {
        Instruction* statement = statements[i];
        const Uses& used = *uses[i];
        int32_t fieldIndex = statement != nullptr && statement->opcode == kPutstatic
                                 ? collector.OwnStaticField(static_cast<PutStatic*>(statement)->index)
                                 : -1;
        Field* field = fieldIndex >= 0 ? classFile.fields[uint32_t(fieldIndex)] : nullptr;
        bool movable = field != nullptr && (field->accessFlags & (kAccSynthetic | kAccEnum)) == 0 &&
                       field->initialValue == nullptr && field->GetConstantValue(pool) == nullptr &&
                       uint32_t(fieldIndex) >= nextField && !mentioned[uint32_t(fieldIndex)] && !(lambdaSeen && inLambda[uint32_t(fieldIndex)]) &&
                       used.loaded.IsEmpty() && used.stored.IsEmpty() && !used.temporaries &&
                       static_cast<PutStatic*>(statement)->valueref != nullptr &&
                       static_cast<PutStatic*>(statement)->valueref->lineNumber != 0;
        // The block before the assignment ends there: its variables must not be needed after.
        for (uint32_t k = 0; movable && k < storedInBlock.GetCount(); ++k) {
            int32_t slot = storedInBlock[k];
            if (slot >= 0 && uint32_t(slot) < lastLoad.GetCount() && lastLoad[uint32_t(slot)] > i + 1)
                movable = false;
        }
        if (movable) {
            if (blockStart < i)
                pieces.Add(StaticPiece{nullptr, nullptr, blockStart, i, 0});
            auto* store = static_cast<PutStatic*>(statement);
            pieces.Add(StaticPiece{field, store, i, i + 1, store->valueref->lineNumber});
            blockStart = i + 1;
            nextField = uint32_t(fieldIndex) + 1;
            storedInBlock.Clear();
            moved = true;
        } else {
            for (int32_t slot : used.stored)
                storedInBlock.Add(slot);
        }
        for (uint32_t mention : used.fields)
            mentioned[mention] = true;
        lambdaSeen = lambdaSeen || used.lambda;
    }
    if (blockStart < count)
        pieces.Add(StaticPiece{nullptr, nullptr, blockStart, count, 0});
    if (!moved) {
        pieces.Clear();
        return false;
    }

    // The pieces are written in the order of their lines: each must start after the one that
    // runs before it, the first after the values the analysis already gave to fields.
    uint16_t previous = 0;
    for (const Field* field : classFile.fields)
        if (field != nullptr && (field->accessFlags & kAccStatic) != 0 && field->initialValue != nullptr &&
            field->initialValue->value != nullptr && field->initialValue->value->lineNumber > previous)
            previous = field->initialValue->value->lineNumber;
    for (StaticPiece& piece : pieces) {
        if (piece.field == nullptr)
            for (uint32_t i = piece.begin; i < piece.end; ++i) {
                uint16_t line = statements[i] != nullptr ? statements[i]->lineNumber : 0;
                if (line != 0 && (piece.line == 0 || line < piece.line))
                    piece.line = line;
            }
        if (piece.line == 0 || piece.line <= previous) {
            pieces.Clear();
            return false;
        }
        previous = piece.line;
    }
    return true;
}
