// Switches on enums and assert statements, rebuilt from the code javac generates for them.
#include "structure/CompilerScaffolding.h"

#include "classfile/AccessFlags.h"
#include "classfile/ClassFile.h"
#include "classfile/EnumSwitchMaps.h"
#include "structure/ComplexBranchList.h"
#include "structure/Conditions.h"
#include "structure/FastInstructions.h"
#include "util/Exception.h"

#include <algorithm>

namespace {


// Turns already structured statements back into three source constructs: switches on enums,
// switches on strings and assert statements. One recursive walk over a method's statement lists
// tries the rewrites on a statement before descending into it, and edits lists and nodes in place.
// Each rewrite checks the whole shape before it changes anything, so code that only resembles the
// pattern stays as it was. Parts that live on are detached from the old nodes before those are
// deleted. Removing the assertion status setup from the static initializer is a separate step that
// shares the field test with the assert rewrite.
const ConstantNameAndType* FieldNameAndType(const ConstantPool& pool, int32_t index, wxString* className) {
    // The index comes from byte code, so 0 or a value past the pool counts as no constant and
    // gives null.
    const Constant* constant =
        index > 0 && uint32_t(index) < pool.GetCount() ? pool.GetConstant(index) : nullptr;
    if (constant == nullptr || constant->tag != Constant::kFieldref)
        return nullptr;
    const auto* fieldref = static_cast<const ConstantFieldref*>(constant);
    if (className != nullptr)
        *className = pool.GetConstantClassName(fieldref->classIndex);
    return pool.GetConstantNameAndType(fieldref->nameAndTypeIndex);
}

// "Objects.requireNonNull(x)" as javac wraps a selector, or null.
bool IsRequireNonNull(const ConstantPool& pool, const Instruction* node) {
    if (node == nullptr || node->opcode != kInvokestatic)
        return false;
    const auto* call = static_cast<const Invokestatic*>(node);
    wxString className, name, descriptor;
    // The descriptor keeps out the overloads of requireNonNull that take a message as well; those
    // calls have to stay visible.
    return call->args.GetCount() == 1 && pool.GetMethodReference(call->index, className, name, descriptor) &&
           className == wxS("java/util/Objects") && name == wxS("requireNonNull") &&
           descriptor == wxS("(Ljava/lang/Object;)Ljava/lang/Object;");
}

// The slot that holds the value javac switches on, with its null check taken off:
// "(E)Objects.requireNonNull(e)" and "Objects.requireNonNull(e)" => "e".
Instruction** SelectorSlot(const ConstantPool& pool, Instruction** receiver) {
    // The result is the address of the owning pointer and not the node, so the caller can take the
    // selector and null its slot. The cast and the null check around it then go away with the old
    // test.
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
    // Without the signature Z the constant 0 would be an int; with it the node is the boolean
    // false.
    constant->signature = wxS("Z");
    return constant;
}

// ---------------------------------------------------------------------------------------
// Switches on strings.

Instruction* Undeclared(Instruction* statement) {
    // A store that also declares its variable sits inside a declaration node, and the matchers
    // want the store itself. The wrapper still owns what is returned, which is null when the
    // declaration has no instruction.
    if (statement != nullptr && statement->opcode == FAST_DECLARE)
        return static_cast<FastDeclaration*>(statement)->instruction;
    return statement;
}

bool IsIntConstant(const Instruction* node, int32_t value) {
    // An int loaded from the constant pool is none of these three forms and does not match.
    return node != nullptr &&
           (node->opcode == ICONST || node->opcode == kBipush || node->opcode == kSipush) &&
           static_cast<const ConstInstruction*>(node)->value == value;
}

bool IsLoad(const Instruction* node, uint16_t opcode, int32_t slot) {
    // The opcode is part of the match, so a reference load of slot 3 does not pass for an int load
    // of slot 3.
    return node != nullptr && node->opcode == opcode &&
           static_cast<const IndexInstruction*>(node)->index == slot;
}

// A call of String's method name with descriptor on a load of the temporary.
bool IsStringCall(const ConstantPool& pool, const Instruction* node, int32_t temporary, const wxChar* name,
                  const wxChar* descriptor) {
    if (node == nullptr || node->opcode != kInvokevirtual)
        return false;
    const auto* call = static_cast<const Invokevirtual*>(node);
    wxString className, methodName, methodDescriptor;
    // The receiver must be the temporary itself. The arguments are not looked at here, so each
    // caller checks them.
    return pool.GetMethodReference(call->index, className, methodName, methodDescriptor) &&
           className == wxS("java/lang/String") && methodName == name && methodDescriptor == descriptor &&
           IsLoad(call->objectref, kAload, temporary);
}

// String.hashCode of a constant's text, over its UTF-16 code units.
int32_t JavaHashCode(const wxString& text) {
    // Unsigned arithmetic wraps modulo 2^32 as Java's int does. "Aa" gives 65 * 31 + 97 = 2112 and
    // "BB" gives 66 * 31 + 66 = 2112, which is why one hash case can hold several equals tests.
    uint32_t hash = 0;
    for (wxUniChar c : text) {
        uint32_t code = c.GetValue();
        if (code > 0xFFFF) {
            // Java hashes the two surrogates of such a character separately: 0x1F600 becomes
            // 0xF600 here, and then 0xD83D and 0xDE00.
            code -= 0x10000;
            hash = hash * 31 + (0xD800 + (code >> 10));
            hash = hash * 31 + (0xDC00 + (code & 0x3FF));
        } else {
            hash = hash * 31 + code;
        }
    }
    return static_cast<int32_t>(hash);
}

// One string case found in the switch on the hash code: "if (t.equals(constant)) i = number;".
struct StringCase {
    // The value stored in the number variable, which is the key this string has in the second
    // switch.
    int32_t number;
    Invokevirtual* equals; ///< Holds the constant until the rewrite takes it
    // Key of the hash case the test was found under; compared later with the hash computed from
    // the constant.
    int32_t hash;
};

// The case number a body "i = number;" or "i = number; break;" sets, or -1.
int32_t CaseNumber(const PtrList<Instruction>& body, int32_t index) {
    uint32_t count = body.GetCount();
    // A second statement is accepted only if it is the break; an empty or longer body gives -1
    // just below.
    if (count == 2 && (body[1] == nullptr || body[1]->opcode != FAST_GOTO_BREAK))
        return -1;
    if (count != 1 && count != 2)
        return -1;
    const Instruction* store = Undeclared(body[0]);
    if (store == nullptr || store->opcode != kIstore ||
        static_cast<const IndexInstruction*>(store)->index != index)
        return -1;
    const Instruction* value = static_cast<const StoreInstruction*>(store)->valueref;
    if (value == nullptr || (value->opcode != ICONST && value->opcode != kBipush && value->opcode != kSipush))
        return -1;
    int32_t number = static_cast<const ConstInstruction*>(value)->value;
    // A negative number is refused because -1 is the failure result here and also the variable's
    // start value, which means that no string matched.
    return number >= 0 ? number : -1;
}

// The call in "t.equals("constant")" as the test of an if, or null.
Invokevirtual* EqualsTest(const ConstantPool& pool, Instruction* test, int32_t temporary) {
    // equals yields 1 on a match, so the test that guards the store has to be "value != 0". With
    // the opposite comparison the body would run for strings that differ.
    if (test == nullptr || test->opcode != IF || static_cast<IfInstruction*>(test)->cmp != kCmpNotEqual)
        return nullptr;
    Instruction* value = static_cast<IfInstruction*>(test)->value;
    if (!IsStringCall(pool, value, temporary, wxS("equals"), wxS("(Ljava/lang/Object;)Z")))
        return nullptr;
    auto* call = static_cast<Invokevirtual*>(value);
    if (call->args.GetCount() != 1 || call->args[0] == nullptr ||
        (call->args[0]->opcode != kLdc && call->args[0]->opcode != kLdcW))
        return nullptr;
    // An ldc can load numbers and classes too. Accepting only a String entry is what lets the
    // caller cast the entry to ConstantString later.
    int32_t constant = static_cast<LdcInstruction*>(call->args[0])->index;
    if (constant <= 0 || uint32_t(constant) >= pool.GetCount() || pool.GetConstant(constant) == nullptr ||
        pool.GetConstant(constant)->tag != Constant::kString)
        return nullptr;
    return call;
}

// The equals tests of one hash case: ifs in a row or chained by else, each setting a case
// number, with an optional closing break.
bool CollectHashCase(const ConstantPool& pool, PtrList<Instruction>& statements, int32_t temporary,
                     int32_t index, int32_t hash, List<StringCase>& cases) {
    // Else branches are followed by moving on to the nested list instead of recursing. For "if
    // (t.equals("Aa")) i = 0; else if (t.equals("BB")) i = 1;" the first round adds number 0 and
    // the second, in the else list, adds number 1. On false, cases may already hold some entries,
    // so the caller must give up the whole rewrite.
    PtrList<Instruction>* list = &statements;
    // The bound limits the length of an else chain; a longer one is refused.
    for (uint32_t guard = 0; guard < 0x10000; ++guard) {
        PtrList<Instruction>* next = nullptr;
        uint32_t count = list->GetCount();
        for (uint32_t i = 0; i < count; ++i) {
            Instruction* statement = (*list)[i];
            if (statement == nullptr)
                return false;
            if (statement->opcode == FAST_GOTO_BREAK && i + 1 == count)
                break;
            if (statement->opcode != FAST_IF_SIMPLE && statement->opcode != FAST_IF_ELSE)
                return false;
            auto* test = static_cast<FastTestList*>(statement);
            Invokevirtual* equals = EqualsTest(pool, test->test, temporary);
            int32_t number = CaseNumber(test->instructions, index);
            if (equals == nullptr || number < 0)
                return false;
            cases.Add(StringCase{number, equals, hash});
            if (statement->opcode == FAST_IF_ELSE) {
                // The else goes on with the next test; nothing may follow it but the break.
                if (i + 1 < count && !(i + 2 == count && (*list)[i + 1]->opcode == FAST_GOTO_BREAK))
                    return false;
                next = &static_cast<FastTest2Lists*>(statement)->instructions2;
                break;
            }
        }
        // No else was met, so the chain ends. An empty hash case also arrives here and adds
        // nothing.
        if (next == nullptr)
            return true;
        list = next;
    }
    return false;
}

// The switch expression on the case number among the operands of statement, or null.
SwitchExpression* FindSwitchExpressionOn(Instruction* node, int32_t number, int depth) {
    // The depth limit bounds the recursion; a switch expression nested deeper is not found, and
    // the code stays as it is.
    if (node == nullptr || depth > 64)
        return nullptr;
    if (node->opcode == SWITCHEXPRESSION &&
        IsLoad(static_cast<SwitchExpression*>(node)->test, kIload, number))
        return static_cast<SwitchExpression*>(node);
    // A declaration is let through because its initial value can hold the switch, as in "int x =
    // switch (s) { ... }".
    if (IsFastOpcode(node->opcode) && node->opcode != FAST_DECLARE)
        return nullptr; // a body is no operand
    List<Instruction**> slots;
    node->CollectOperandSlots(slots);
    for (Instruction** slot : slots) {
        SwitchExpression* found = FindSwitchExpressionOn(*slot, number, depth + 1);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

// One pass over a structured statement list and the lists nested in it.
struct Walker {
    ClassFile& classFile;
    Method& method;
    // May be null; enum switches are then left alone, while string switches and asserts are still
    // rebuilt.
    EnumSwitchMaps* maps;

    void List(PtrList<Instruction>& list, int depth) {
        if (depth > kMaxStatementWalkDepth)
            return;
        // The count is read again in each round because a string switch rewrite removes three
        // statements from this list.
        for (uint32_t i = 0; i < list.GetCount(); ++i) {
            Instruction* statement = list[i];
            if (statement == nullptr)
                continue;
            Instruction* replacement = CompilerScaffolding::MakeAssert(classFile, statement);
            if (replacement != nullptr) {
                // MakeAssert has already moved the parts it needs out of the old statement, so it
                // may be deleted now. The new one is not walked: its body was nothing but a throw.
                delete list[i];
                list[i] = replacement;
                continue;
            }
            // After a rewrite the old pointer refers to a deleted statement. With i = 4,
            // statements 4 to 6 are gone and the former statement 7 now stands at 4, so it is
            // fetched again.
            if (CompilerScaffolding::RewriteStringSwitch(classFile, method, list, i))
                statement = list[i];
            Statement(statement, depth);
        }
    }

    void Statement(Instruction* statement, int depth) {
        if (statement->opcode == FAST_LABEL) {
            // A labelled statement belongs to its label and not to a list, so an assert is
            // exchanged in the label's own field. The string switch is not tried here, since it
            // needs the statements that follow in the same list.
            auto* label = static_cast<FastLabel*>(statement);
            if (label->instruction == nullptr || depth > kMaxStatementWalkDepth)
                return;
            Instruction* replacement = CompilerScaffolding::MakeAssert(classFile, label->instruction);
            if (replacement != nullptr) {
                delete label->instruction;
                label->instruction = replacement;
            } else {
                Statement(label->instruction, depth + 1);
            }
            return;
        }
        // The result does not matter: the bodies of the switch are walked whether or not its
        // labels were renamed.
        if (statement->opcode == FAST_SWITCH && maps != nullptr)
            CompilerScaffolding::RewriteEnumSwitch(classFile, statement, *maps);
        ::List<NestedList> lists(4);
        statement->CollectStatementLists(lists);
        for (const NestedList& nested : lists)
            List(*nested.list, depth + 1);
    }
};

} // namespace

// Expects method.instructions to be structured into if and switch statements already, since the
// matchers look for those nodes. The list is changed in place.
void CompilerScaffolding::Rewrite(ClassFile& classFile, Method& method, EnumSwitchMaps* maps) {
    Walker walker{classFile, method, maps};
    walker.List(method.instructions, 0);
}

// Turns "switch (X.$SwitchMap$E[e.ordinal()]) { case 1: ... }" into "switch (e) { case A: ... }"
// when the map gives A for 1. The statement must be a FAST_SWITCH, because it is cast unchecked.
// On false nothing has been changed.
bool CompilerScaffolding::RewriteEnumSwitch(ClassFile& classFile, Instruction* statement,
                                            EnumSwitchMaps& maps) {
    auto* node = static_cast<FastSwitch*>(statement);
    Instruction* test = node->test;
    if (test == nullptr || test->opcode != ARRAYLOAD)
        return false;
    auto* load = static_cast<ArrayLoadInstruction*>(test);
    if (load->signature != wxS("I") || load->arrayref == nullptr || load->indexref == nullptr ||
        load->indexref->opcode != kInvokevirtual)
        return false;
    const ConstantPool& pool = classFile.constantPool;
    wxString mapClass;
    wxString mapName;
    if (load->arrayref->opcode == kGetstatic) {
        // The class that holds the field and the field's name together are the key under which the
        // map is looked up below.
        const ConstantNameAndType* field =
            FieldNameAndType(pool, static_cast<GetStatic*>(load->arrayref)->index, &mapClass);
        if (field == nullptr || pool.GetConstantUtf8Text(field->descriptorIndex) != wxS("[I"))
            return false;
        mapName = pool.GetConstantUtf8Text(field->nameIndex);
        if (!mapName.StartsWith(wxS("$SwitchMap$")))
            return false;
    } else if (load->arrayref->opcode == kInvokestatic) {
        // The Eclipse compiler's switch ($SWITCH_TABLE$pkg$E()[e.ordinal()]) with the map filled
        // by that synthetic method of the switching class.
        auto* table = static_cast<Invokestatic*>(load->arrayref);
        wxString descriptor;
        if (!table->args.IsEmpty() || !pool.GetMethodReference(table->index, mapClass, mapName, descriptor) ||
            !mapName.StartsWith(wxS("$SWITCH_TABLE$")) || descriptor != wxS("()[I"))
            return false;
    } else {
        return false;
    }
    // The opcode of the index was checked together with the array load above, so this cast holds.
    auto* ordinal = static_cast<Invokevirtual*>(load->indexref);
    wxString className, name, descriptor;
    if (!ordinal->args.IsEmpty() || ordinal->objectref == nullptr ||
        !pool.GetMethodReference(ordinal->index, className, name, descriptor) || name != wxS("ordinal") ||
        descriptor != wxS("()I"))
        return false;
    const EnumSwitchMap* map = maps.Find(mapClass, mapName);
    if (map == nullptr || map->enumClassName != className)
        return false; // no map, or one of another enum than the switch's
    // All keys are checked before the first label is set, so a refusal cannot leave a switch with
    // only some labels renamed. The default has no key to name.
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
    // This frees the array load, the ordinal call and a null check around the selector. The
    // selector itself survives because its slot was cleared first.
    delete test;
    return true;
}

// Matches four statements in a row: the selector's copy, the number's start value, the switch on
// the hash code and the statement with the switch on the number. For "a", the case 97 sets i = 0,
// and case 0 of the second switch becomes case "a". On success the first three are deleted and the
// fourth stands at index, testing the selector itself. On false the list is unchanged.
bool CompilerScaffolding::RewriteStringSwitch(ClassFile& classFile, Method& method,
                                              PtrList<Instruction>& list, uint32_t index) {
    if (index + 3 >= list.GetCount())
        return false;
    const ConstantPool& pool = classFile.constantPool;
    // String t = selector; int i = -1;
    Instruction* copy = Undeclared(list[index]);
    // The start value -1 is a number no string case can set, so a selector that equals none of the
    // strings reaches the default of the second switch.
    Instruction* start = Undeclared(list[index + 1]);
    if (copy == nullptr || copy->opcode != kAstore ||
        static_cast<StoreInstruction*>(copy)->valueref == nullptr || start == nullptr ||
        start->opcode != kIstore || !IsIntConstant(static_cast<StoreInstruction*>(start)->valueref, -1))
        return false;
    int32_t temporary = static_cast<IndexInstruction*>(copy)->index;
    int32_t number = static_cast<IndexInstruction*>(start)->index;
    if (temporary == number)
        return false;
    // switch (t.hashCode()) { case H: if (t.equals("a")) i = 0; ... }
    Instruction* first = list[index + 2];
    Instruction* second = list[index + 3];
    if (first == nullptr || first->opcode != FAST_SWITCH || second == nullptr)
        return false;
    auto* hashSwitch = static_cast<FastSwitch*>(first);
    // The switch on the case number: a statement, or an expression in the next statement.
    FastSwitch* caseSwitch = second->opcode == FAST_SWITCH ? static_cast<FastSwitch*>(second) : nullptr;
    // The switch expression may sit below other operands of the fourth statement, as in "return
    // switch (s) { ... };", so the operand tree is searched for it.
    SwitchExpression* caseExpression =
        caseSwitch == nullptr ? FindSwitchExpressionOn(second, number, 0) : nullptr;
    Instruction** caseTest = caseSwitch != nullptr       ? &caseSwitch->test
                             : caseExpression != nullptr ? &caseExpression->test
                                                         : nullptr;
    // Both switches must test exactly the two variables found above: the first the hash code of
    // the copy, the second the plain number.
    if (caseTest == nullptr ||
        !IsStringCall(pool, hashSwitch->test, temporary, wxS("hashCode"), wxS("()I")) ||
        !static_cast<Invokevirtual*>(hashSwitch->test)->args.IsEmpty() || !IsLoad(*caseTest, kIload, number))
        return false;
    List<StringCase> cases;
    for (FastSwitchPair* pair : hashSwitch->pairs) {
        if (pair == nullptr)
            return false;
        if (pair->isDefault) {
            // The hash switch is deleted in the end, so any real work in its default would be
            // lost. Only an empty body or a lone break is accepted.
            if (!pair->instructions.IsEmpty() &&
                !(pair->instructions.GetCount() == 1 && pair->instructions[0]->opcode == FAST_GOTO_BREAK))
                return false;
            continue;
        }
        if (!CollectHashCase(pool, pair->instructions, temporary, number, pair->key, cases))
            return false;
    }
    // Each string under its own hash code and with a number of its own, and each number
    // a case of the second switch: anything else is other code than javac's.
    for (uint32_t i = 0; i < cases.GetCount(); ++i) {
        // EqualsTest accepted only String entries, so the cast needs no further check of the tag.
        const auto* constant = static_cast<const ConstantString*>(
            pool.GetConstant(static_cast<LdcInstruction*>(cases[i].equals->args[0])->index));
        const wxString& text = pool.GetConstantUtf8Text(constant->stringIndex);
        if (JavaHashCode(text) != cases[i].hash)
            return false;
        // With two strings on one number, takeConstant would find only the first, and the other
        // would vanish with the hash switch.
        for (uint32_t k = 0; k < i; ++k)
            if (cases[k].number == cases[i].number)
                return false;
    }
    List<int32_t> keys;
    if (caseSwitch != nullptr) {
        for (FastSwitchPair* pair : caseSwitch->pairs) {
            // Labels that are already named belong to a switch that was rebuilt before; its keys
            // are not to be matched a second time.
            if (pair == nullptr || pair->stringLabel != nullptr || !pair->enumConstantName.empty())
                return false;
            if (!pair->isDefault)
                keys.Add(pair->key);
        }
    } else {
        if (!caseExpression->stringLabels.IsEmpty())
            return false;
        for (int32_t key : caseExpression->keys)
            keys.Add(key);
    }
    // Every key names a case whose constant is there, and once: damaged code can repeat a
    // key, and the second label would find its constant taken.
    for (uint32_t k = 0; k < keys.GetCount(); ++k) {
        for (uint32_t earlier = 0; earlier < k; ++earlier)
            if (keys[earlier] == keys[k])
                return false;
        bool found = false;
        for (const StringCase& stringCase : cases)
            found = found || (stringCase.number == keys[k] && !stringCase.equals->args.IsEmpty() &&
                              stringCase.equals->args[0] != nullptr);
        if (!found)
            return false;
    }
    // Keys and case numbers are each unique by now and every key has its case, so equal counts
    // mean a one-to-one match. Strings numbered 0, 1 and 2 against keys 0 and 1 are refused, as
    // the string of number 2 would disappear.
    if (keys.GetCount() != cases.GetCount())
        return false;
    // The two variables go with the switches: neither may be read after them.
    int32_t end = (*caseTest)->offset;
    LocalVariable* numberVariable = method.localVariables.SearchLocalVariable(number, end);
    // Finds the last load of the copy among the equals tests, which is where its range should end.
    int32_t lastTest = 0;
    for (const StringCase& stringCase : cases)
        lastTest = std::max(lastTest, stringCase.equals->objectref->offset);
    // If that last load is at 60, a range ending at 62 passes the check below. One ending at 70 is
    // past 64, so the variable is still in use later and its store must stay.
    LocalVariable* copyVariable = method.localVariables.SearchLocalVariable(temporary, lastTest);
    // A load takes at most four bytes (wide); a range past that has a later access.
    if (numberVariable == nullptr || numberVariable->startPc + numberVariable->length > end + 4 ||
        copyVariable == nullptr || copyVariable->startPc + copyVariable->length > lastTest + 4)
        return false;

    auto takeConstant = [&cases](int32_t key) -> Instruction* {
        for (const StringCase& stringCase : cases)
            if (stringCase.number == key) {
                // Nulling the argument moves the constant out of the call, so that deleting the
                // hash switch does not free the new label.
                Instruction* constant = stringCase.equals->args.Set(0, nullptr);
                constant->lineNumber = 0; // printed with the label, which has no line of its own
                return constant;
            }
        return nullptr;
    };
    if (caseSwitch != nullptr) {
        for (FastSwitchPair* pair : caseSwitch->pairs)
            if (!pair->isDefault)
                pair->stringLabel = takeConstant(pair->key);
        // The rebuilt switch stands for the whole sequence, so it takes the line of the first
        // switch and not that of the second.
        caseSwitch->lineNumber = hashSwitch->lineNumber;
    } else {
        // The labels are added in the order of the keys, so that stringLabels[k] belongs to
        // keys[k].
        for (int32_t key : caseExpression->keys)
            caseExpression->stringLabels.Add(takeConstant(key));
    }
    auto* store = static_cast<StoreInstruction*>(copy);
    // The selector must leave the store before the store is deleted below; from here on the second
    // switch owns it.
    Instruction* selector = store->valueref;
    store->valueref = nullptr;
    delete *caseTest;
    *caseTest = selector;
    // Each removal moves the rest down, so the same index names the copy, the start value and the
    // hash switch in turn.
    for (uint32_t i = 0; i < 3; ++i)
        delete list.RemoveAt(index);
    return true;
}

namespace {

// The field reference names this class's synthetic "$assertionsDisabled".
bool IsAssertionsDisabledField(const ClassFile& classFile, int32_t fieldIndex) {
    const ConstantPool& pool = classFile.constantPool;
    wxString owner;
    const ConstantNameAndType* nameAndType = FieldNameAndType(pool, fieldIndex, &owner);
    if (nameAndType == nullptr ||
        pool.GetConstantUtf8Text(nameAndType->nameIndex) != wxS("$assertionsDisabled") ||
        pool.GetConstantUtf8Text(nameAndType->descriptorIndex) != wxS("Z"))
        return false;
    if (owner != classFile.thisClassName) {
        // An interface cannot hold the field: javac puts it in a synthetic class numbered
        // after the top-level class, "Outer$1".
        const wxString& name = classFile.thisClassName;
        int slash = name.Find(wxS('/'), true);
        // The search starts one character into the simple name, so a leading dollar sign is not
        // taken for a separator. For "pkg/Outer$Inner" the slash is at 3, the search starts at 5
        // and finds 9, which leaves "pkg/Outer".
        size_t dollar = name.find(wxS('$'), slash == wxNOT_FOUND ? 1 : size_t(slash) + 2);
        wxString topLevel = dollar == wxString::npos ? name : name.Left(dollar);
        wxString number;
        // For the top-level class "pkg/Outer" an owner "pkg/Outer$1" leaves "1" and passes;
        // "pkg/Outer$Helper" fails at the digit check.
        if (!owner.StartsWith(topLevel + wxS("$"), &number) || number.empty())
            return false;
        for (wxUniChar c : number)
            if (c < wxS('0') || c > wxS('9'))
                return false;
        // The field is declared in another class, so its flags cannot be looked up in
        // classFile.fields; the owner's name decides.
        return true;
    }
    // The class's own synthetic field, not one a source declared under that name.
    for (const Field* field : classFile.fields)
        if (field != nullptr && field->nameIndex == nameAndType->nameIndex &&
            field->descriptorIndex == nameAndType->descriptorIndex)
            return (field->accessFlags & (kAccSynthetic | kAccStatic)) == (kAccSynthetic | kAccStatic);
    // The reference names this class, but the class declares no such field.
    return false;
}

} // namespace

// Says only that the field is read. Which way a test goes is left to the caller: MakeAssert
// insists on "== 0", while the clean-up of the initializer accepts any comparison.
bool CompilerScaffolding::IsAssertionsDisabledRead(const ClassFile& classFile, const Instruction* node) {
    return node != nullptr && node->opcode == kGetstatic &&
           IsAssertionsDisabledField(classFile, static_cast<const GetStatic*>(node)->index);
}

// Turns "if (!$assertionsDisabled && x <= 0) throw new AssertionError(m);" into "assert x > 0 :
// m;". On success the result is a new statement, and the old one has lost the parts moved into it,
// so the caller must replace and delete it. On null the old statement is untouched.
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
    // An assert has at most one message, so the constructor that takes a message and a cause was
    // called by the source itself.
    if (creation->args.GetCount() > 1 ||
        pool.GetConstantClassName(uint32_t(creation->classIndex)) != wxS("java/lang/AssertionError"))
        return nullptr;
    // The test: "!$assertionsDisabled" alone (assert false) or first of an && list.
    auto isEnabledTest = [&classFile](const Instruction* condition) {
        // The comparison "== 0" on the field is how "!$assertionsDisabled" looks here; a test for
        // the field being set does not qualify.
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
        // Becomes the position of the status test: 0 for a plain assert, 1 for "a &&
        // !$assertionsDisabled && !b", where the one branch before it is the guard.
        uint32_t at = 0;
        while (at < count && !isEnabledTest(complex->branches[at]))
            ++at;
        // In an || list the status test would not guard the other conditions, so only && lists
        // qualify.
        if (complex->cmp != ComplexBranchList::kAnd || at >= count)
            return nullptr;
        // Takes the first branches off the list, always at position 0 because the rest moves up. A
        // single branch is returned as it is; several are wrapped in an && list of their own.
        auto takeRun = [complex](uint32_t length) -> Instruction* {
            if (length == 1)
                return complex->branches.RemoveAt(0);
            auto* run = new ComplexBranchList(complex->lineNumber, complex->offset, complex->branch);
            run->cmp = ComplexBranchList::kAnd;
            for (uint32_t i = 0; i < length; ++i)
                run->branches.Add(complex->branches.RemoveAt(0));
            return run;
        };
        // The order of the removals counts, as each takes from the front: first the guard, then
        // the status test that is now at 0, then whatever is left as the negated condition.
        if (at > 0)
            guard = takeRun(at);
        Instruction* enabled = complex->branches.RemoveAt(0);
        // With a guard, the statement's own line may be that of the guard; the status test carries
        // the line of the assert.
        line = enabled->lineNumber;
        if (complex->branches.IsEmpty()) {
            asserted = FalseConstant(enabled); // "if (a) assert false;"
        } else {
            // "!a && !b" => "a || b"
            asserted = takeRun(complex->branches.GetCount());
            InvertCondition(asserted);
        }
        // Nothing owns the status test once it is off the list, so it is freed here, after
        // FalseConstant has read its line and offset.
        delete enabled;
    } else {
        return nullptr;
    }
    // The message is removed from the creation so that it outlives the old statement; null stands
    // for an assert without one.
    Instruction* message = creation->args.IsEmpty() ? nullptr : creation->args.RemoveAt(0);
    auto* assertion = new FastAssert(line, statement->offset, asserted, message);
    if (guard == nullptr)
        return assertion;
    // The outer if keeps the line of the old statement, while the assert inside has the line of
    // its own test.
    auto* guarded = new FastTestList(FAST_IF_SIMPLE, statement->lineNumber, statement->offset, guard);
    guarded->instructions.Add(assertion);
    return guarded;
}

// Deletes the statements that only set up or touch the assertion status, since a source with
// assert statements does not contain them. A class without a static initializer has nothing to
// remove.
void CompilerScaffolding::RemoveAssertionStatusInitialisation(ClassFile& classFile) {
    Method* initializer = classFile.staticInitializer;
    if (initializer == nullptr)
        return;
    PtrList<Instruction>& body = initializer->instructions;
    // Going backwards keeps the positions still to be visited valid when a statement is removed.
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
        // The comparison is not checked: the body is empty or absent, so nothing depends on how
        // the test turns out.
        if (test != nullptr && test->opcode == IF &&
            IsAssertionsDisabledRead(classFile, static_cast<IfInstruction*>(test)->value))
            status = true;
        if (status)
            delete body.RemoveAt(i - 1);
    }
}
