// The passes that prepare an analysed unit for its writers.
#include "writer/WritingPasses.h"

#include "classfile/AccessFlags.h"
#include "classfile/LocalVariables.h"
#include "classfile/ClassFile.h"
#include "classfile/ConstantPool.h"
#include "classfile/Field.h"
#include "classfile/Method.h"
#include "analysis/InvokeDynamic.h"
#include "structure/ComplexBranchList.h"
#include "structure/FastInstructions.h"
#include "structure/StatementListUtil.h"
#include "util/DepthLimits.h"
#include "util/Exception.h"
#include "util/PointerSet.h"
#include "util/StringToValueMap.h"
#include "writer/LocalClassUses.h"

#include <wx/arrstr.h>

#include <memory>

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

// Decides where each local class of a class is declared: right before the first statement
// of a list of the class's code that uses it, unless that statement holds every use of the
// list inside a nested list (the declaration then goes there), and once only, at the first
// such place in the order the code is written (a lambda body where the lambda is created).
// A local class that only another one's body creates is declared right before that one.
class LocalClassPlacer {
public:
    void Class(ClassFile& classFile, uint32_t depth) {
        if (depth > kMaxClassDepth)
            return; // the writer fails a unit nested this deep on its own
        bool any = false;
        for (ClassFile* member : classFile.innerClasses)
            if (member != nullptr) {
                member->declarationSite = nullptr;
                member->declaredBefore = nullptr;
                any = any || member->localClassDeclarable;
            }
        if (any) {
            owner = &classFile;
            placed.reset(new PointerSet());
            for (Field* field : classFile.fields)
                if (field != nullptr && field->initialValue != nullptr)
                    Contained([&] { Lambdas(field->initialValue->value, 0, 0); });
            for (Instruction* value : classFile.enumValues)
                Contained([&] { Lambdas(value, 0, 0); });
            for (Method* method : classFile.methods)
                if (method != nullptr && method->code != nullptr && !method->failed && !IsLambdaBody(*method))
                    Contained([&] { Walk(method->instructions, &method->localVariables, 0, 0); });
        }
        for (ClassFile* member : classFile.innerClasses)
            if (member != nullptr)
                Class(*member, depth + 1);
    }

private:
    // A body the writer cannot print (a bad pool reference) fails there, with its reason.
    template <typename F> static void Contained(F f) {
        try {
            f();
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
        }
    }

    bool IsLambdaBody(const Method& method) const {
        return (method.accessFlags & (kAccSynthetic | kAccBridge)) == kAccSynthetic &&
               owner->constantPool.GetConstantUtf8Text(method.nameIndex).StartsWith(wxT("lambda$"));
    }

    void Walk(PtrList<Instruction>& list, LocalVariables* variables, int depth, int lambdaDepth) {
        if (depth > kMaxStatementWalkDepth)
            return;
        for (uint32_t i = 0; i < list.GetCount(); ++i) {
            for (ClassFile* member : owner->innerClasses)
                if (member != nullptr && member->localClassDeclarable && !placed->Contains(member) &&
                    BelongsBefore(list, i, *member, variables))
                    Place(*member, list[i], nullptr, 0);
            Statement(list[i], variables, depth, lambdaDepth);
        }
    }

    // Whether list[index] is the first statement of the list that uses local, and uses it
    // itself or is not the only one.
    bool BelongsBefore(PtrList<Instruction>& list, uint32_t index, const ClassFile& local,
                       LocalVariables* variables) const {
        const ConstantPool& pool = owner->constantPool;
        int32_t firstUser = -1;
        uint32_t users = 0;
        for (uint32_t i = 0; i < list.GetCount(); ++i) {
            if (!LocalClassUses::Deep(list[i], local, pool, variables, nullptr))
                continue;
            if (firstUser < 0)
                firstUser = int32_t(i);
            ++users;
        }
        if (firstUser != int32_t(index))
            return false;
        Instruction* statement = list[index];
        return !(users == 1 && !LocalClassUses::Own(statement, local, pool, variables, nullptr) &&
                 statement->opcode != FAST_LABEL);
    }

    void Place(ClassFile& local, const Instruction* site, const ClassFile* before, uint32_t siblingDepth) {
        placed->Add(&local);
        // The local classes only this one's body creates come first (the writer fails a
        // chain of them longer than it declares).
        if (siblingDepth <= kMaxAnonymousDepth)
            for (ClassFile* sibling : owner->innerClasses) {
                if (sibling == nullptr || sibling == &local || !sibling->localClassDeclarable ||
                    placed->Contains(sibling))
                    continue;
                bool used = false;
                for (Method* method : local.methods)
                    if (method != nullptr && !method->failed)
                        for (Instruction* statement : method->instructions)
                            used = used || LocalClassUses::Deep(statement, *sibling, local.constantPool,
                                                                &method->localVariables, nullptr);
                if (used)
                    Place(*sibling, nullptr, &local, siblingDepth + 1);
            }
        local.declarationSite = site;
        local.declaredBefore = before;
    }

    // The lists nested in statement and the lambda bodies its expressions create, in the
    // order they are written.
    void Statement(Instruction* statement, LocalVariables* variables, int depth, int lambdaDepth) {
        if (statement == nullptr || depth > kMaxStatementWalkDepth)
            return;
        if (statement->opcode == FAST_LABEL) {
            Statement(static_cast<FastLabel*>(statement)->instruction, variables, depth + 1, lambdaDepth);
            return;
        }
        Lambdas(statement, depth, lambdaDepth);
        List<PtrList<Instruction>*> lists(4);
        CollectNestedLists(statement, lists, false);
        for (PtrList<Instruction>* list : lists)
            Walk(*list, variables, depth + 1, lambdaDepth);
    }

    // The bodies of the lambdas created in the expressions of root (not in its nested lists).
    void Lambdas(Instruction* root, int depth, int lambdaDepth) {
        ForEachNode(root, [&](Instruction* node) {
            if (node->opcode == COMPLEXIF && depth < kMaxStatementWalkDepth)
                for (BranchInstruction* branch : static_cast<ComplexBranchList*>(node)->branches)
                    Lambdas(branch, depth + 1, lambdaDepth);
            if (node->opcode != kInvokedynamic || static_cast<InvokeDynamic*>(node)->kind != InvokeDynamic::kLambda)
                return;
            Method* body = LambdaBody(*static_cast<InvokeDynamic*>(node));
            if (body != nullptr && !body->failed && body->code != nullptr && lambdaDepth < kMaxLambdaDepth)
                Walk(body->instructions, &body->localVariables, depth + 1, lambdaDepth + 1);
        });
    }

    // The lambda$ method of the owner that a lambda's body is, or null.
    Method* LambdaBody(const InvokeDynamic& node) const {
        const ConstantPool& pool = owner->constantPool;
        if (node.staticArguments.GetSize() < 2)
            return nullptr;
        ConstantMethodHandle* handle = pool.GetConstantMethodHandle(node.staticArguments[1]);
        ConstantMethodref* reference = handle != nullptr ? pool.GetConstantMethodref(handle->referenceIndex) : nullptr;
        ConstantNameAndType* nameAndType =
            reference != nullptr ? pool.GetConstantNameAndType(reference->nameAndTypeIndex) : nullptr;
        if (nameAndType == nullptr || pool.GetConstantClassName(reference->classIndex) != owner->thisClassName)
            return nullptr;
        const wxString& name = pool.GetConstantUtf8Text(nameAndType->nameIndex);
        const wxString& descriptor = pool.GetConstantUtf8Text(nameAndType->descriptorIndex);
        if (!name.StartsWith(wxT("lambda$")))
            return nullptr;
        for (Method* method : owner->methods)
            if (method != nullptr && pool.GetConstantUtf8Text(method->nameIndex) == name &&
                pool.GetConstantUtf8Text(method->descriptorIndex) == descriptor)
                return method;
        return nullptr;
    }

    ClassFile* owner = nullptr; ///< The class whose local classes are placed
    std::unique_ptr<PointerSet> placed; ///< Its local classes placed so far
};

} // namespace

void WritingPasses::RenameHidingVariables(ClassFile& unit) {
    HidingVariableRenamer renamer;
    renamer.Class(unit, 0);
}

void WritingPasses::PlaceLocalClassDeclarations(ClassFile& unit) {
    LocalClassPlacer placer;
    placer.Class(unit, 0);
}
