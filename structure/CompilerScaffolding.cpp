// Switches on enums and assert statements, rebuilt from the code javac generates for them.
#include "structure/CompilerScaffolding.h"

#include "classfile/ClassFile.h"
#include "classfile/EnumSwitchMaps.h"
#include "structure/ComplexBranchList.h"
#include "structure/Conditions.h"
#include "structure/FastInstructions.h"
#include "util/Exception.h"

namespace {

constexpr uint16_t kSynthetic = 0x1000;
constexpr uint16_t kStatic = 0x0008;

const ConstantNameAndType* FieldNameAndType(const ConstantPool& pool, int32_t index, wxString* className) {
    const Constant* constant =
        index > 0 && uint32_t(index) < pool.GetCount() ? pool.GetConstant(index) : nullptr;
    if (constant == nullptr || constant->tag != Constant::kFieldref)
        return nullptr;
    const auto* fieldref = static_cast<const ConstantFieldref*>(constant);
    if (className != nullptr)
        *className = pool.GetConstantClassName(fieldref->classIndex);
    return pool.GetConstantNameAndType(fieldref->nameAndTypeIndex);
}

// Name, descriptor and class of a method reference; false when index names no method.
bool MethodReference(const ConstantPool& pool, int32_t index, wxString& className, wxString& name,
                     wxString& descriptor) {
    const Constant* constant =
        index > 0 && uint32_t(index) < pool.GetCount() ? pool.GetConstant(index) : nullptr;
    if (constant == nullptr ||
        (constant->tag != Constant::kMethodref && constant->tag != Constant::kInterfaceMethodref))
        return false;
    const auto* methodref = static_cast<const ConstantMethodref*>(constant);
    const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(methodref->nameAndTypeIndex);
    if (nameAndType == nullptr)
        return false;
    className = pool.GetConstantClassName(methodref->classIndex);
    name = pool.GetConstantUtf8Text(nameAndType->nameIndex);
    descriptor = pool.GetConstantUtf8Text(nameAndType->descriptorIndex);
    return true;
}

// "Objects.requireNonNull(x)" as javac wraps a selector, or null.
bool IsRequireNonNull(const ConstantPool& pool, const Instruction* node) {
    if (node == nullptr || node->opcode != kInvokestatic)
        return false;
    const auto* call = static_cast<const Invokestatic*>(node);
    wxString className, name, descriptor;
    return call->args.GetCount() == 1 && MethodReference(pool, call->index, className, name, descriptor) &&
           className == wxS("java/util/Objects") && name == wxS("requireNonNull") &&
           descriptor == wxS("(Ljava/lang/Object;)Ljava/lang/Object;");
}

// The slot that holds the value javac switches on, with its null check taken off:
// "(E)Objects.requireNonNull(e)" and "Objects.requireNonNull(e)" => "e".
Instruction** SelectorSlot(const ConstantPool& pool, Instruction** receiver) {
    Instruction* node = *receiver;
    if (node != nullptr && node->opcode == kCheckcast &&
        IsRequireNonNull(pool, static_cast<CheckCast*>(node)->objectref))
        return &static_cast<Invokestatic*>(static_cast<CheckCast*>(node)->objectref)->args[0];
    if (IsRequireNonNull(pool, node))
        return &static_cast<Invokestatic*>(node)->args[0];
    return receiver;
}

// "false" on the line of the test it stands for.
Instruction* FalseConstant(const Instruction* test) {
    auto* constant = new IConst(test->lineNumber, test->offset, 0);
    constant->signature = wxS("Z");
    return constant;
}

// One pass over a structured statement list and the lists nested in it.
struct Walker {
    ClassFile& classFile;
    EnumSwitchMaps* maps;

    void List(PtrList<Instruction>& list, int depth) {
        if (depth > CompilerScaffolding::kMaxDepth)
            return;
        for (uint32_t i = 0; i < list.GetCount(); ++i) {
            Instruction* statement = list[i];
            if (statement == nullptr)
                continue;
            Instruction* replacement = CompilerScaffolding::MakeAssert(classFile, statement);
            if (replacement != nullptr) {
                delete list[i];
                list[i] = replacement;
                continue;
            }
            Statement(statement, depth);
        }
    }

    void Statement(Instruction* statement, int depth) {
        switch (statement->opcode) {
        case FAST_SWITCH:
            if (maps != nullptr)
                CompilerScaffolding::RewriteEnumSwitch(classFile, statement, *maps);
            for (FastSwitchPair* pair : static_cast<FastSwitch*>(statement)->pairs)
                if (pair != nullptr)
                    List(pair->instructions, depth + 1);
            break;
        case FAST_WHILE:
        case FAST_DO_WHILE:
        case FAST_INFINITE_LOOP:
        case FAST_FOR:
        case FAST_IF_SIMPLE:
        case FAST_SYNCHRONIZED:
        case FAST_BLOCK:
            List(static_cast<FastList*>(statement)->instructions, depth + 1);
            break;
        case FAST_IF_ELSE:
            List(static_cast<FastTest2Lists*>(statement)->instructions, depth + 1);
            List(static_cast<FastTest2Lists*>(statement)->instructions2, depth + 1);
            break;
        case FAST_TRY: {
            auto* node = static_cast<FastTry*>(statement);
            List(node->instructions, depth + 1);
            for (FastCatch* handler : node->catches)
                if (handler != nullptr)
                    List(handler->instructions, depth + 1);
            List(node->finallyInstructions, depth + 1);
            break;
        }
        case FAST_LABEL: {
            auto* label = static_cast<FastLabel*>(statement);
            if (label->instruction == nullptr || depth > CompilerScaffolding::kMaxDepth)
                break;
            Instruction* replacement = CompilerScaffolding::MakeAssert(classFile, label->instruction);
            if (replacement != nullptr) {
                delete label->instruction;
                label->instruction = replacement;
            } else {
                Statement(label->instruction, depth + 1);
            }
            break;
        }
        default:
            break;
        }
    }
};

} // namespace

void CompilerScaffolding::Rewrite(ClassFile& classFile, Method& method, EnumSwitchMaps* maps) {
    Walker walker{classFile, maps};
    walker.List(method.instructions, 0);
}

bool CompilerScaffolding::RewriteEnumSwitch(ClassFile& classFile, Instruction* statement,
                                            EnumSwitchMaps& maps) {
    auto* node = static_cast<FastSwitch*>(statement);
    Instruction* test = node->test;
    if (test == nullptr || test->opcode != ARRAYLOAD)
        return false;
    auto* load = static_cast<ArrayLoadInstruction*>(test);
    if (load->signature != wxS("I") || load->arrayref == nullptr || load->arrayref->opcode != kGetstatic ||
        load->indexref == nullptr || load->indexref->opcode != kInvokevirtual)
        return false;
    const ConstantPool& pool = classFile.constantPool;
    wxString mapClass;
    const ConstantNameAndType* field =
        FieldNameAndType(pool, static_cast<GetStatic*>(load->arrayref)->index, &mapClass);
    if (field == nullptr || pool.GetConstantUtf8Text(field->descriptorIndex) != wxS("[I"))
        return false;
    const wxString& mapName = pool.GetConstantUtf8Text(field->nameIndex);
    if (!mapName.StartsWith(wxS("$SwitchMap$")))
        return false;
    auto* ordinal = static_cast<Invokevirtual*>(load->indexref);
    wxString className, name, descriptor;
    if (!ordinal->args.IsEmpty() || ordinal->objectref == nullptr ||
        !MethodReference(pool, ordinal->index, className, name, descriptor) || name != wxS("ordinal") ||
        descriptor != wxS("()I"))
        return false;
    const EnumSwitchMap* map = maps.Find(mapClass, mapName);
    if (map == nullptr || map->enumClassName != className)
        return false; // no map, or one of another enum than the switch's
    for (FastSwitchPair* pair : node->pairs)
        if (pair != nullptr && !pair->isDefault && map->GetConstantName(pair->key).empty())
            return false; // a number the map does not give: the labels cannot be named
    for (FastSwitchPair* pair : node->pairs)
        if (pair != nullptr && !pair->isDefault)
            pair->enumConstantName = map->GetConstantName(pair->key);
    Instruction** slot = SelectorSlot(pool, &ordinal->objectref);
    Instruction* selector = *slot;
    *slot = nullptr;
    node->test = selector;
    delete test;
    return true;
}

namespace {

// The field reference names this class's synthetic "$assertionsDisabled".
bool IsAssertionsDisabledField(const ClassFile& classFile, int32_t fieldIndex) {
    const ConstantPool& pool = classFile.constantPool;
    wxString owner;
    const ConstantNameAndType* nameAndType = FieldNameAndType(pool, fieldIndex, &owner);
    if (nameAndType == nullptr || pool.GetConstantUtf8Text(nameAndType->nameIndex) != wxS("$assertionsDisabled") ||
        pool.GetConstantUtf8Text(nameAndType->descriptorIndex) != wxS("Z"))
        return false;
    if (owner != classFile.thisClassName) {
        // An interface cannot hold the field: javac puts it in a synthetic class numbered
        // after the top-level class, "Outer$1".
        const wxString& name = classFile.thisClassName;
        int slash = name.Find(wxS('/'), true);
        size_t dollar = name.find(wxS('$'), slash == wxNOT_FOUND ? 1 : size_t(slash) + 2);
        wxString topLevel = dollar == wxString::npos ? name : name.Left(dollar);
        wxString number;
        if (!owner.StartsWith(topLevel + wxS("$"), &number) || number.empty())
            return false;
        for (wxUniChar c : number)
            if (c < wxS('0') || c > wxS('9'))
                return false;
        return true;
    }
    // The class's own synthetic field, not one a source declared under that name.
    for (const Field* field : classFile.fields)
        if (field != nullptr && field->nameIndex == nameAndType->nameIndex &&
            field->descriptorIndex == nameAndType->descriptorIndex)
            return (field->accessFlags & (kSynthetic | kStatic)) == (kSynthetic | kStatic);
    return false;
}

} // namespace

bool CompilerScaffolding::IsAssertionsDisabledRead(const ClassFile& classFile, const Instruction* node) {
    return node != nullptr && node->opcode == kGetstatic &&
           IsAssertionsDisabledField(classFile, static_cast<const GetStatic*>(node)->index);
}

Instruction* CompilerScaffolding::MakeAssert(ClassFile& classFile, Instruction* statement) {
    if (statement->opcode != FAST_IF_SIMPLE)
        return nullptr;
    auto* node = static_cast<FastTestList*>(statement);
    if (node->instructions.GetCount() != 1 || node->test == nullptr)
        return nullptr;
    // The body: throw new AssertionError() or throw new AssertionError(message).
    Instruction* body = node->instructions[0];
    if (body == nullptr || body->opcode != kAthrow)
        return nullptr;
    Instruction* thrown = static_cast<AThrow*>(body)->value;
    if (thrown == nullptr || thrown->opcode != INVOKENEW)
        return nullptr;
    auto* creation = static_cast<InvokeNew*>(thrown);
    const ConstantPool& pool = classFile.constantPool;
    if (creation->args.GetCount() > 1 ||
        pool.GetConstantClassName(uint32_t(creation->classIndex)) != wxS("java/lang/AssertionError"))
        return nullptr;
    // The test: "!$assertionsDisabled" alone (assert false) or first of an && list.
    auto isEnabledTest = [&classFile](const Instruction* condition) {
        return condition != nullptr && condition->opcode == IF &&
               static_cast<const IfInstruction*>(condition)->cmp == kCmpEqual &&
               IsAssertionsDisabledRead(classFile, static_cast<const IfInstruction*>(condition)->value);
    };
    // "a && !$assertionsDisabled && !b" is "if (a) assert b;" whose two tests javac's jumps
    // let the structuring join.
    Instruction* guard = nullptr;
    Instruction* asserted = nullptr;
    uint16_t line = statement->lineNumber;
    if (isEnabledTest(node->test)) {
        asserted = FalseConstant(node->test);
    } else if (node->test->opcode == COMPLEXIF) {
        auto* complex = static_cast<ComplexBranchList*>(node->test);
        uint32_t count = complex->branches.GetCount();
        uint32_t at = 0;
        while (at < count && !isEnabledTest(complex->branches[at]))
            ++at;
        if (complex->cmp != ComplexBranchList::kAnd || at >= count)
            return nullptr;
        auto takeRun = [complex](uint32_t length) -> Instruction* {
            if (length == 1)
                return complex->branches.RemoveAt(0);
            auto* run = new ComplexBranchList(complex->lineNumber, complex->offset, complex->branch);
            run->cmp = ComplexBranchList::kAnd;
            for (uint32_t i = 0; i < length; ++i)
                run->branches.Add(complex->branches.RemoveAt(0));
            return run;
        };
        if (at > 0)
            guard = takeRun(at);
        Instruction* enabled = complex->branches.RemoveAt(0);
        line = enabled->lineNumber;
        if (complex->branches.IsEmpty()) {
            asserted = FalseConstant(enabled); // "if (a) assert false;"
        } else {
            // "!a && !b" => "a || b"
            asserted = takeRun(complex->branches.GetCount());
            InvertCondition(asserted);
        }
        delete enabled;
    } else {
        return nullptr;
    }
    Instruction* message = creation->args.IsEmpty() ? nullptr : creation->args.RemoveAt(0);
    auto* assertion = new FastAssert(line, statement->offset, asserted, message);
    if (guard == nullptr)
        return assertion;
    auto* guarded = new FastTestList(FAST_IF_SIMPLE, statement->lineNumber, statement->offset, guard);
    guarded->instructions.Add(assertion);
    return guarded;
}

void CompilerScaffolding::RemoveAssertionStatusInitialisation(ClassFile& classFile) {
    Method* initializer = classFile.staticInitializer;
    if (initializer == nullptr)
        return;
    PtrList<Instruction>& body = initializer->instructions;
    for (uint32_t i = body.GetCount(); i > 0; --i) {
        Instruction* statement = body[i - 1];
        if (statement == nullptr)
            continue;
        bool status = statement->opcode == kPutstatic &&
                      IsAssertionsDisabledField(classFile, static_cast<PutStatic*>(statement)->index);
        // An interface's initialiser only reads its holder's field, "if (I$1.$assertionsDisabled);",
        // to have the holder initialised with it.
        Instruction* test = statement->opcode == FAST_IF_SIMPLE &&
                                    static_cast<FastTestList*>(statement)->instructions.IsEmpty()
                                ? static_cast<FastTestList*>(statement)->test
                                : statement;
        if (test != nullptr && test->opcode == IF &&
            IsAssertionsDisabledRead(classFile, static_cast<IfInstruction*>(test)->value))
            status = true;
        if (status)
            delete body.RemoveAt(i - 1);
    }
}
