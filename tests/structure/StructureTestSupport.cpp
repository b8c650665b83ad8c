// Rendering of structured statements for the structuring tests.
#include "StructureTestSupport.h"

#include "classfile/LocalVariables.h"

namespace structure_test {

namespace {

// Turns trees of structured or still unstructured instructions into one line of pseudo-Java that
// tests can compare as text. Render joins the top-level statements, Statement chooses a form by
// opcode and recurses through Block for nested bodies, and Condition and Value call each other for
// tests and operands. Nothing is modified or simplified on the way, so a jump left in the list
// shows up as "goto". The opcode decides each static_cast and must match the object's real class.
// This table is indexed by cmp, which must stay within 0 to 7; opposite tests sum to 7, as "<" at
// 1 and ">=" at 6.
const char* const kOperators[8] = {"==", "<", ">", "", "", "<=", ">=", "!="};

std::string Value(const Instruction* value) {
    // A missing operand stays visible as "?", whereas Condition gives empty text for a missing
    // test.
    if (value == nullptr)
        return "?";
    if (value->opcode == kIload)
        return "v" + std::to_string(static_cast<const ILoad*>(value)->index);
    // Booleans print as numbers too, since the constant's signature is not consulted:
    // ReturnBoolean with true reads "return 1;".
    if (value->opcode == ICONST || value->opcode == kBipush || value->opcode == kSipush)
        return std::to_string(static_cast<const IConst*>(value)->value);
    // A comparison can itself be an operand, so a store of one reads like "v1 = v2 < v3;".
    if (value->opcode == IF || value->opcode == IFCMP || value->opcode == IFXNULL ||
        value->opcode == COMPLEXIF)
        return Condition(value);
    return "op" + std::to_string(value->opcode);
}

// Declared ahead because Block and Statement call each other.
std::string Statement(const Instruction* statement);

// An empty list gives "{ }". Entries must not be null, as Statement reads the opcode at once.
std::string Block(const PtrList<Instruction>& list) {
    std::string text = "{";
    for (const Instruction* statement : list)
        text += " " + Statement(statement);
    return text + " }";
}

std::string Statement(const Instruction* s) {
    switch (s->opcode) {
    case FAST_WHILE:
        return "while (" + Condition(static_cast<const FastTestList*>(s)->test) + ") " +
               Block(static_cast<const FastList*>(s)->instructions);
    case FAST_DO_WHILE:
        return "do " + Block(static_cast<const FastList*>(s)->instructions) + " while (" +
               Condition(static_cast<const FastTestList*>(s)->test) + ");";
    case FAST_INFINITE_LOOP:
        return "while (true) " + Block(static_cast<const FastList*>(s)->instructions);
    case FAST_FOR: {
        const FastFor* f = static_cast<const FastFor*>(s);
        // Init, test and increment may each be null; with all three missing and an empty body the
        // result is "for (; ; ) { }".
        std::string init = f->init ? Statement(f->init) : std::string();
        // Statement ends a store with a semicolon and the header adds its own, so one is dropped
        // here. The increment keeps its semicolon: "for (v1 = 0; v1 < v2; inc1;) { }".
        if (!init.empty() && init.back() == ';')
            init.pop_back();
        return "for (" + init + "; " + (f->test ? Condition(f->test) : std::string()) + "; " +
               (f->inc ? Statement(f->inc) : std::string()) + ") " + Block(f->instructions);
    }
    case FAST_IF_SIMPLE:
        return "if (" + Condition(static_cast<const FastTestList*>(s)->test) + ") " +
               Block(static_cast<const FastList*>(s)->instructions);
    case FAST_IF_ELSE:
        return "if (" + Condition(static_cast<const FastTestList*>(s)->test) + ") " +
               Block(static_cast<const FastList*>(s)->instructions) + " else " +
               Block(static_cast<const FastTest2Lists*>(s)->instructions2);
    case FAST_IF_CONTINUE:
        return "if (" + Condition(static_cast<const FastInstruction*>(s)->instruction) + ") continue;";
    case FAST_IF_BREAK:
        return "if (" + Condition(static_cast<const FastInstruction*>(s)->instruction) + ") break;";
    case FAST_IF_LABELED_BREAK: {
        const Instruction* b = static_cast<const FastInstruction*>(s)->instruction;
        // Branches are relative, so the offset is added back to get the target: offset 10 with
        // branch 15 gives "label25", the number a FAST_LABEL at offset 25 prints.
        return "if (" + Condition(b) + ") break label" +
               std::to_string(b->offset + static_cast<const BranchInstruction*>(b)->branch) + ";";
    }
    case FAST_IF_LABELED_CONTINUE: {
        const Instruction* b = static_cast<const FastInstruction*>(s)->instruction;
        return "if (" + Condition(b) + ") continue label" +
               std::to_string(b->offset + static_cast<const BranchInstruction*>(b)->branch) + ";";
    }
    case FAST_GOTO_LABELED_CONTINUE: {
        const Instruction* g = static_cast<const FastInstruction*>(s)->instruction;
        return "continue label" + std::to_string(g->offset + static_cast<const Goto*>(g)->branch) + ";";
    }
    case FAST_GOTO_CONTINUE:
        return "continue;";
    case FAST_GOTO_BREAK:
        return "break;";
    case FAST_GOTO_LABELED_BREAK: {
        const Instruction* g = static_cast<const FastInstruction*>(s)->instruction;
        return "break label" + std::to_string(g->offset + static_cast<const Goto*>(g)->branch) + ";";
    }
    // The type is printed as int whatever the variable holds. An attached instruction must be an
    // IStore, because its valueref is read without checking the opcode.
    case FAST_DECLARE: {
        const FastDeclaration* d = static_cast<const FastDeclaration*>(s);
        return "int v" + std::to_string(d->index) +
               (d->instruction ? " = " + Value(static_cast<const IStore*>(d->instruction)->valueref)
                               : std::string()) +
               ";";
    }
    case FAST_LABEL: {
        const FastLabel* l = static_cast<const FastLabel*>(s);
        return "label" + std::to_string(l->offset) + ": " + (l->instruction ? Statement(l->instruction) : "");
    }
    case kIinc:
        // The step is left out, so increments by different amounts read alike.
        return "inc" + std::to_string(static_cast<const IInc*>(s)->index) + ";";
    case kIstore:
        return "v" + std::to_string(static_cast<const IStore*>(s)->index) + " = " +
               Value(static_cast<const IStore*>(s)->valueref) + ";";
    case kReturn:
        return "return;";
    case XRETURN:
        return "return " + Value(static_cast<const ReturnInstruction*>(s)->valueref) + ";";
    case kGoto:
        return "goto " + std::to_string(s->offset + static_cast<const Goto*>(s)->branch) + ";";
    default:
        // A conditional jump that was not structured prints its absolute target, with the
        // condition under which it jumps.
        if (s->opcode == IF || s->opcode == IFCMP || s->opcode == IFXNULL || s->opcode == COMPLEXIF)
            return "if (" + Condition(s) + ") goto " +
                   std::to_string(s->offset + static_cast<const BranchInstruction*>(s)->branch) + ";";
        return "op" + std::to_string(s->opcode) + ";";
    }
}

} // namespace

std::string Condition(const Instruction* c) {
    if (c == nullptr)
        return "";
    const BranchInstruction* b = static_cast<const BranchInstruction*>(c);
    switch (c->opcode) {
    case IF: {
        std::string value = Value(static_cast<const IfInstruction*>(c)->value);
        // A test against zero reads as a boolean: not-equal gives "v1", equal gives "!v1", and
        // other comparisons keep the zero, as in "v1 < 0".
        if (b->cmp == kCmpNotEqual)
            return value;
        if (b->cmp == kCmpEqual)
            return "!" + value;
        return value + " " + kOperators[b->cmp] + " 0";
    }
    case IFCMP:
        return Value(static_cast<const IfCmp*>(c)->value1) + " " + kOperators[b->cmp] + " " +
               Value(static_cast<const IfCmp*>(c)->value2);
    case COMPLEXIF: {
        const ComplexBranchList* list = static_cast<const ComplexBranchList*>(c);
        std::string text = "(";
        for (uint32_t i = 0; i < list->branches.GetCount(); ++i) {
            // A cmp of 0 joins with "&&", any other value with "||". Each nested list adds its own
            // parentheses, so grouping survives: "(v1 && (!v2 || v3))".
            if (i > 0)
                text += list->cmp == 0 ? " && " : " || ";
            text += Condition(list->branches[i]);
        }
        return text + ")";
    }
    default:
        return "op" + std::to_string(c->opcode);
    }
}

std::string Render(const PtrList<Instruction>& list) {
    std::string text;
    for (const Instruction* statement : list) {
        if (!text.empty())
            text += " ";
        text += Statement(statement);
    }
    return text;
}

// Rows for the same slot share a name index and differ only in their range; start 4 with length 10
// covers offsets 4 to 13. The signature index is the same for all rows, so they cannot stand for
// variables of different types.
void AddVariable(Method& method, int32_t slot, int32_t start, int32_t length) {
    LocalVariable* row = new LocalVariable();
    row->index = slot;
    row->startPc = start;
    row->length = length;
    row->nameIndex = slot;
    row->signatureIndex = 1;
    method.localVariables.Add(row);
}

} // namespace structure_test
