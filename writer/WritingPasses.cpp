// The passes that prepare an analysed unit for its writers.
#include "writer/WritingPasses.h"

#include "classfile/LocalVariables.h"
#include "classfile/ClassFile.h"
#include "classfile/ConstantPool.h"
#include "classfile/Field.h"
#include "classfile/Method.h"
#include "structure/FastInstructions.h"
#include "structure/StatementListUtil.h"
#include "util/DepthLimits.h"
#include "util/PointerSet.h"
#include "util/StringToValueMap.h"

#include <wx/arrstr.h>

namespace {

/// The name of the variable in slot at offset as the writer prints it; "???" for none.
wxString VariableName(const LocalVariables* variables, const ConstantPool& pool, int32_t slot,
                      int32_t offset) {
    const LocalVariable* variable =
        variables != nullptr ? variables->SearchLocalVariableWithIndexAndOffset(slot, offset) : nullptr;
    if (variable == nullptr || variable->nameIndex <= 0)
        return wxS("???");
    const wxString& name = pool.GetConstantUtf8Text(uint32_t(variable->nameIndex));
    return name.IsEmpty() ? wxString(wxS("???")) : name;
}

bool IsVariableLoad(const Instruction* value) {
    return value != nullptr &&
           ((value->opcode >= kIload && value->opcode <= kAload) || value->opcode == LOAD);
}

/// Code of one class, with the variables its names are read from.
struct Code {
    const ClassFile& owner;
    const LocalVariables* variables;
};

/// body's variables named like one of the variables of the creating code the creation
/// captures get a number.
void RenameFor(ClassFile& body, const InvokeNew& creation, const Code& creator) {
    const ConstantPool& creatorPool = creator.owner.constantPool;
    wxArrayString captured;
    for (uint32_t position : body.capturedFieldArguments) {
        const Instruction* value = position < creation.args.GetCount() ? creation.args[position] : nullptr;
        if (!IsVariableLoad(value))
            continue;
        int32_t slot = static_cast<const IndexInstruction*>(value)->index;
        // The creator's own instance is no captured variable.
        if (value->opcode == kAload && slot == 0 &&
            VariableName(creator.variables, creatorPool, 0, value->offset) == wxS("this"))
            continue;
        captured.Add(VariableName(creator.variables, creatorPool, slot, value->offset));
    }
    if (captured.IsEmpty())
        return;
    ConstantPool& pool = body.constantPool;
    for (Method* method : body.methods) {
        if (method == nullptr)
            continue;
        LocalVariables& variables = method->localVariables;
        auto taken = [&](const wxString& name) {
            if (captured.Index(name) != wxNOT_FOUND)
                return true;
            for (uint32_t i = 0; i < variables.GetCount(); ++i) {
                const LocalVariable* variable = variables.Get(i);
                if (variable != nullptr && variable->nameIndex > 0 &&
                    pool.GetConstantUtf8Text(uint32_t(variable->nameIndex)) == name)
                    return true;
            }
            return false;
        };
        for (uint32_t i = 0; i < variables.GetCount(); ++i) {
            LocalVariable* variable = variables.Get(i);
            if (variable == nullptr || variable->nameIndex <= 0)
                continue;
            wxString name = pool.GetConstantUtf8Text(uint32_t(variable->nameIndex));
            if (captured.Index(name) == wxNOT_FOUND)
                continue;
            wxString fresh;
            for (uint32_t n = 2; n < 1000 && fresh.empty(); ++n)
                if (!taken(name + wxString::Format(wxS("%u"), n)))
                    fresh = name + wxString::Format(wxS("%u"), n);
            if (fresh.empty())
                continue; // the writer's check at each read fails the body instead
            int32_t oldIndex = variable->nameIndex;
            int32_t newIndex = int32_t(pool.FindOrAddUtf8(fresh));
            for (uint32_t j = i; j < variables.GetCount(); ++j) {
                LocalVariable* row = variables.Get(j);
                if (row != nullptr && row->nameIndex == oldIndex)
                    row->nameIndex = newIndex;
            }
        }
    }
}

class HidingVariableRenamer {
public:
    void Class(ClassFile& classFile, uint32_t depth) {
        if (depth > kMaxClassDepth || !done.Add(&classFile))
            return; // the writer fails a unit nested this deep on its own
        // The members of the class being looked at on this level, indexed when first needed.
        while (members.GetCount() <= depth)
            members.Add(nullptr);
        delete members.Set(depth, nullptr);
        for (Method* method : classFile.methods)
            if (method != nullptr && method->code != nullptr && !method->failed)
                for (Instruction* statement : method->instructions)
                    Statement(classFile, Code{classFile, &method->localVariables}, statement, depth, 0);
        for (Field* field : classFile.fields)
            if (field != nullptr && field->initialValue != nullptr)
                Tree(classFile, Code{classFile, field->initialValue->localVariables},
                     field->initialValue->value, depth);
        const Method* initializer = classFile.staticInitializer;
        for (Instruction* value : classFile.enumValues)
            Tree(classFile, Code{classFile, initializer != nullptr ? &initializer->localVariables : nullptr},
                 value, depth);
        for (ClassFile* member : classFile.innerClasses)
            if (member != nullptr)
                Class(*member, depth + 1);
    }

private:
    void Statement(ClassFile& classFile, const Code& code, Instruction* statement, uint32_t depth,
                   int statementDepth) {
        if (statement == nullptr || statementDepth > kMaxStatementWalkDepth)
            return;
        Tree(classFile, code, statement, depth);
        if (statement->opcode == FAST_LABEL)
            Statement(classFile, code, static_cast<FastLabel*>(statement)->instruction, depth,
                      statementDepth + 1);
        List<PtrList<Instruction>*> lists(4);
        CollectNestedLists(statement, lists, false);
        for (PtrList<Instruction>* list : lists)
            for (Instruction* nested : *list)
                Statement(classFile, code, nested, depth, statementDepth + 1);
    }

    // The creations of the tree's anonymous and local classes, each body renamed before its
    // own code is looked at.
    void Tree(ClassFile& classFile, const Code& code, Instruction* root, uint32_t depth) {
        List<InvokeNew*> creations(2);
        ForEachNode(root, [&](Instruction* node) {
            if (node->opcode == INVOKENEW)
                creations.Add(static_cast<InvokeNew*>(node));
        });
        if (creations.IsEmpty())
            return;
        const ConstantPool& pool = classFile.constantPool;
        const MemberIndex& index = Members(classFile, depth);
        for (InvokeNew* creation : creations) {
            const wxString& name = pool.GetConstantClassName(uint32_t(creation->classIndex));
            for (uint32_t at = index.first.Get(name); at != 0; at = index.next[at - 1]) {
                ClassFile* member = classFile.innerClasses[at - 1];
                if (!(member->anonymousCreationKnown || member->localClassDeclarable))
                    continue;
                RenameFor(*member, *creation, code);
                Class(*member, depth + 1);
            }
        }
    }

    /// The member classes of one class by name, each name's in their order.
    struct MemberIndex {
        StringToValueMap<uint32_t> first; ///< Name to 1 + the position of its first member
        List<uint32_t> next;              ///< Per position: 1 + the next of the same name, or 0
    };

    const MemberIndex& Members(const ClassFile& classFile, uint32_t depth) {
        if (MemberIndex* built = members[depth])
            return *built;
        auto* index = new MemberIndex;
        members.Set(depth, index);
        const PtrList<ClassFile>& inner = classFile.innerClasses;
        index->first.SetBucketCount(inner.GetCount() * 2 + 1);
        index->next.AddRepeated(0, inner.GetCount());
        for (uint32_t i = inner.GetCount(); i > 0; --i) {
            if (inner[i - 1] == nullptr)
                continue;
            index->next[i - 1] = index->first.Get(inner[i - 1]->thisClassName);
            index->first.Put(inner[i - 1]->thisClassName, i);
        }
        return *index;
    }

    PointerSet done;                ///< Classes whose code was looked at
    PtrList<MemberIndex> members;   ///< Per class depth, the members of the class looked at there
};

} // namespace

void WritingPasses::RenameHidingVariables(ClassFile& unit) {
    HidingVariableRenamer renamer;
    renamer.Class(unit, 0);
}
