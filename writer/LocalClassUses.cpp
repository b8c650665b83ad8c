// Where the code of a method names one of its local classes.
#include "writer/LocalClassUses.h"

#include "classfile/ClassFile.h"
#include "classfile/ConstantPool.h"
#include "classfile/Instruction.h"
#include "classfile/LocalVariables.h"
#include "structure/FastInstructions.h"
#include "structure/StatementListUtil.h"
#include "util/DepthLimits.h"

// Finds uses of a local class by comparing names from the constant pool: a creation matches by
// class name, a declared variable by its signature. Own looks at one statement's nodes, and Deep
// applies it to the statement and then recurses into labelled and nested ones. Both share the
// creation pointer, which is written only while null, so a caller can pass it through several
// calls and keep the first hit.
bool LocalClassUses::Own(Instruction* statement, const ClassFile& local, const ConstantPool& pool,
                         LocalVariables* localVariables, InvokeNew** creation) {
    bool uses = false;
    ForEachNode(statement, [&](Instruction* node) {
        if (node->opcode == INVOKENEW &&
            pool.GetConstantClassName(uint32_t(static_cast<InvokeNew*>(node)->classIndex)) ==
                local.thisClassName) {
            uses = true;
            if (creation != nullptr && *creation == nullptr)
                *creation = static_cast<InvokeNew*>(node);
        } else if (node->opcode == FAST_DECLARE && localVariables != nullptr) {
            auto* declaration = static_cast<FastDeclaration*>(node);
            LocalVariable* variable = localVariables->SearchLocalVariableWithIndexAndOffset(
                declaration->index, declaration->offset);
            // Searching within the signature, rather than comparing all of it, also finds a
            // variable whose type is an array of the class.
            if (variable != nullptr && variable->signatureIndex > 0 &&
                pool.GetConstantUtf8Text(uint32_t(variable->signatureIndex))
                    .Contains(local.thisClassSignature))
                uses = true;
        }
    });
    return uses;
}

bool LocalClassUses::Deep(Instruction* statement, const ClassFile& local, const ConstantPool& pool,
                          LocalVariables* localVariables, InvokeNew** creation, int depth) {
    // Nesting beyond the limit counts as no use, which bounds the recursion.
    if (statement == nullptr || depth > kMaxStatementWalkDepth)
        return false;
    bool uses = Own(statement, local, pool, localVariables, creation);
    // The recursive call stands left of the "||" so that it runs even when uses is already true;
    // otherwise a creation under the label could be missed.
    if (statement->opcode == FAST_LABEL)
        uses = Deep(static_cast<FastLabel*>(statement)->instruction, local, pool, localVariables,
                        creation, depth + 1) ||
               uses;
    List<PtrList<Instruction>*> lists(4);
    CollectNestedLists(statement, lists, false);
    // The loop goes on after a hit, since an earlier variable declaration may have set uses while
    // creation is still to be found.
    for (PtrList<Instruction>* list : lists)
        for (Instruction* nested : *list)
            if (Deep(nested, local, pool, localVariables, creation, depth + 1))
                uses = true;
    return uses;
}
