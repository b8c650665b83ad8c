// Statement forms by opcode, the if-else chain, switch, try and synchronized.
#include "writer/StatementWriter.h"

#include "classfile/LocalVariables.h"
#include "classfile/ClassFile.h"
#include "classfile/Method.h"
#include "printer/BasePrinter.h"
#include "structure/FastInstructions.h"
#include "writer/FastSourceWriterVisitor.h"
#include "writer/ReferenceWriter.h"
#include "writer/SignatureWriter.h"

#include <algorithm>

namespace {

// Turns a method's tree of structured statements into Java source text. WriteMethodBody sets up
// one visitor for the body, WriteStatements walks a list, and WriteStatement picks the form by
// opcode. Compound forms go through this short-lived helper, which calls back into WriteStatements
// or WriteBlock for nested lists with the depth raised by one. Expressions are printed by the
// visitor, and the line it returns is handed to the token that follows, so header parts must be
// printed in source order. WriteStatements ends each statement it prints.
struct Writer {
    BasePrinter& printer;
    FastSourceWriterVisitor& visitor;
    ClassFile& classFile;
    Method& method;

    void Statements(PtrList<Instruction>& list, int depth) {
        StatementWriter::WriteStatements(printer, visitor, classFile, method, list, depth);
    }
    void Statement(Instruction* statement, int depth) {
        StatementWriter::WriteStatement(printer, visitor, classFile, method, statement, depth);
    }
    void Block(PtrList<Instruction>& list, bool optional, int depth) {
        StatementWriter::WriteBlock(printer, visitor, classFile, method, list, optional, depth);
    }

    /// keyword (test) with the test's line, then the body; a loop's body through LoopBody.
    void Headed(const wxChar* keyword, Instruction* test, PtrList<Instruction>& body, bool optional,
                int depth, Instruction* loop = nullptr) {
        // Without a test there is no line to take, so the keyword and opening parenthesis go out
        // with 0; the closing parenthesis uses the line the visitor returns.
        uint16_t line = test != nullptr ? test->lineNumber : 0;
        printer.PrintKeyword(line, keyword);
        printer.Print(line, wxS(" ("));
        line = visitor.Visit(test);
        printer.Print(line, wxS(")"));
        // With a loop given, optional is ignored: LoopBody decides about braces from the loop's
        // closing line. An if passes no loop and keeps the caller's choice.
        if (loop != nullptr)
            LoopBody(loop, body, depth);
        else
            Block(body, optional, depth);
    }

    /// A loop's body. When lines are placed and the jump back has a line of its own, the
    /// body gets braces and the closing one that line.
    void LoopBody(Instruction* loop, PtrList<Instruction>& body, int depth) {
        // 0 means no closing line to show. An empty body counts as that too, because WriteBlock
        // prints it as a bare semicolon and there is no brace to place.
        uint16_t closing =
            printer.PlacesLines() && !body.IsEmpty() ? visitor.GetLoopClosingLines().Find(method, loop) : 0;
        // A closing line turns optional off. Otherwise WriteBlock could print a one-statement body
        // without braces, leaving no closing brace for that line.
        Block(body, closing == 0, depth);
        if (closing != 0)
            printer.PrintLineMark(closing, false);
    }

    // Branches are stored relative to the jump's own offset: a jump at 30 with branch 15 targets
    // 45, one at 30 with branch -20 targets 10. The opcode selects the cast, so a caller may pass
    // only a goto or an instruction that is a BranchInstruction. Labelled jumps print this number
    // as the label's name, and it has to equal the offset of the FAST_LABEL statement they mean.
    static int32_t Target(const Instruction* jump) {
        if (jump->opcode == kGoto)
            return jump->offset + static_cast<const Goto*>(jump)->branch;
        return jump->offset + static_cast<const BranchInstruction*>(jump)->branch;
    }

    /// if (cond) continue; / if (cond) break; / if (cond) break labelN; ...
    void ConditionalJump(FastInstruction* statement) {
        Instruction* branch = statement->instruction;
        // The line of the wrapped branch is preferred; the statement's own line is used only when
        // it wraps nothing.
        uint16_t line = branch != nullptr ? branch->lineNumber : statement->lineNumber;
        printer.PrintKeyword(line, wxS("if"));
        printer.Print(line, wxS(" ("));
        line = visitor.Visit(branch);
        printer.Print(line, wxS(")"));
        // The body is one jump by construction, so the single-statement form is opened directly,
        // without the checks WriteBlock makes for declarations and local classes.
        printer.StartOfSingleStatementBlock();
        bool isContinue =
            statement->opcode == FAST_IF_CONTINUE || statement->opcode == FAST_IF_LABELED_CONTINUE;
        printer.PrintKeyword(0, isContinue ? wxS("continue") : wxS("break"));
        // The labelled forms compute the label from the branch, so they need one to be present. A
        // branch at 30 with offset 15 prints "break label45;" or "continue label45;" after the
        // condition.
        if (statement->opcode == FAST_IF_LABELED_BREAK || statement->opcode == FAST_IF_LABELED_CONTINUE) {
            printer.Print(0, wxS(" "));
            printer.Print(0, wxS("label"));
            printer.Print(0, wxString::Format(wxS("%i;"), Target(branch)));
            printer.EndOfStatement();
        } else {
            printer.Print(0, wxS(";"));
        }
        printer.EndOfSingleStatementBlock();
    }

    /// break labelN; / continue labelN;
    void LabelledJump(FastInstruction* statement) {
        uint16_t line = statement->lineNumber;
        printer.PrintKeyword(line, statement->opcode == FAST_GOTO_LABELED_CONTINUE ? wxS("continue")
                                                                                   : wxS("break"));
        // A jump that wraps no instruction has no target to name and prints as a plain break or
        // continue.
        if (statement->instruction != nullptr) {
            printer.Print(line, wxS(" "));
            printer.Print(line, wxS("label"));
            printer.Print(line, wxString::Format(wxS("%i"), Target(statement->instruction)));
        }
        printer.Print(line, wxS(";"));
    }

    // Handles both kinds of for loop, since they share one opcode and differ only in their type.
    // The body goes through LoopBody in both cases, so a separate line for the jump back is kept.
    void For(FastFor* statement, int depth) {
        uint16_t line = statement->lineNumber;
        printer.PrintKeyword(line, wxS("for"));
        printer.Print(line, wxS(" ("));
        // In a for-each, init holds the loop variable and test the expression iterated over. This
        // check must come before the general form, which would print the same two fields with
        // semicolons between them.
        if (dynamic_cast<FastForEach*>(statement) != nullptr) {
            line = visitor.Visit(statement->init);
            printer.Print(line, wxS(" : "));
            line = visitor.Visit(statement->test);
            printer.Print(line, wxS(")"));
            LoopBody(statement, statement->instructions, depth);
            return;
        }
        // Each of the three parts may be absent, but both semicolons are printed regardless, so a
        // loop with none of them reads "for (; ; )". An absent part leaves line unchanged, and the
        // next token stays on the line of the part before it.
        if (statement->init != nullptr)
            line = visitor.Visit(statement->init);
        printer.Print(line, wxS("; "));
        if (statement->test != nullptr)
            line = visitor.Visit(statement->test);
        printer.Print(line, wxS("; "));
        if (statement->inc != nullptr)
            line = visitor.Visit(statement->inc);
        printer.Print(line, wxS(")"));
        LoopBody(statement, statement->instructions, depth);
    }

    // A then-part that may end with an if of its own needs real braces: without them the
    // else would belong to that inner if.
    static bool MayEndWithIf(const Instruction* statement) {
        // Judges by opcode alone and does not look into bodies, so it may ask for braces that turn
        // out to be unneeded. Loops count because their own unbraced body can end with an if, and
        // a label because it can stand before one. A do-while is left out: it ends with its test
        // and a semicolon, which no else can attach to.
        switch (statement->opcode) {
        case FAST_WHILE:
        case FAST_INFINITE_LOOP:
        case FAST_FOR:
        case FAST_IF_SIMPLE:
        case FAST_IF_ELSE:
        case FAST_IF_CONTINUE:
        case FAST_IF_BREAK:
        case FAST_IF_LABELED_BREAK:
        case FAST_IF_LABELED_CONTINUE:
        case FAST_LABEL:
        case IF:
        case IFCMP:
        case IFXNULL:
        case COMPLEXIF:
            return true;
        default:
            return false;
        }
    }

    // Optional braces are decided once for a whole else-if chain, so that all its blocks
    // look alike.
    static bool ChainTakesOptionalBraces(FastTest2Lists* statement) {
        // Each round looks at one if of the chain. For "if (a) x; else if (b) { y; z; }" the first
        // then-part passes with one statement, the second has two, and the answer is false, so x
        // gets braces as well. A chain longer than the step limit also gets braces.
        for (uint32_t steps = 0; steps < 100000; ++steps) {
            if (statement->instructions.GetCount() > 1)
                return false;
            if (statement->instructions.GetCount() == 1 && MayEndWithIf(statement->instructions[0]))
                return false;
            PtrList<Instruction>& otherwise = statement->instructions2;
            if (otherwise.GetCount() == 0)
                return true;
            if (otherwise.GetCount() > 1)
                return false;
            Instruction* only = otherwise[0];
            // An if without else is the last link, so only its statement count matters: no else
            // follows that an inner if could capture.
            if (only->opcode == FAST_IF_SIMPLE)
                return static_cast<FastTestList*>(only)->instructions.GetCount() < 2;
            // Any other single statement is the body of a final plain else, which ends the chain
            // with nothing after it.
            if (only->opcode != FAST_IF_ELSE)
                return true;
            statement = static_cast<FastTest2Lists*>(only);
        }
        return false;
    }

    // Follows the else-if chain in a loop instead of nesting each else as a statement of its own.
    // A long chain therefore stays at one indentation and uses a single level of the depth limit
    // that WriteStatement enforces.
    void IfElse(FastTest2Lists* statement, int depth) {
        bool optional = ChainTakesOptionalBraces(statement);
        Headed(wxS("if"), statement->test, statement->instructions, optional, depth);
        PtrList<Instruction>* otherwise = &statement->instructions2;
        for (;;) {
            // An if without else closes the chain, so nothing may be printed after its body.
            if (otherwise->GetCount() == 1 && (*otherwise)[0]->opcode == FAST_IF_SIMPLE) {
                FastTestList* next = static_cast<FastTestList*>((*otherwise)[0]);
                printer.PrintKeyword(0, wxS("else"));
                printer.Print(0, wxS(" "));
                Headed(wxS("if"), next->test, next->instructions, optional, depth);
                return;
            }
            if (otherwise->GetCount() == 1 && (*otherwise)[0]->opcode == FAST_IF_ELSE) {
                FastTest2Lists* next = static_cast<FastTest2Lists*>((*otherwise)[0]);
                printer.PrintKeyword(0, wxS("else"));
                printer.Print(0, wxS(" "));
                Headed(wxS("if"), next->test, next->instructions, optional, depth);
                // Moves on to the else-part of the if just printed; the next round decides whether
                // it continues the chain or ends it.
                otherwise = &next->instructions2;
                continue;
            }
            // Several statements, one statement that is no if, or none at all end up here. An
            // empty list prints as "else" with a lone semicolon.
            printer.PrintKeyword(0, wxS("else"));
            Block(*otherwise, optional, depth);
            return;
        }
    }

    void Switch(FastSwitch* statement, int depth) {
        Instruction* selector = statement->test;
        uint16_t line = selector != nullptr ? selector->lineNumber : 0;
        printer.PrintKeyword(line, wxS("switch"));
        printer.Print(line, wxS(" ("));
        line = visitor.Visit(selector);
        printer.Print(line, wxS(")"));
        printer.StartOfBlock();
        wxString signature = selector != nullptr ? selector->GetReturnedSignature(&classFile.constantPool,
                                                                                  &method.localVariables)
                                                 : wxString();
        // The first character of the selector's descriptor tells whether keys are characters. 'X'
        // stands in for an unknown type and leads to plain numbers.
        wxChar type = signature.empty() ? wxChar('X') : static_cast<wxChar>(signature[0]);
        for (uint32_t i = 0; i < statement->pairs.GetCount(); ++i) {
            FastSwitchPair* pair = statement->pairs[i];
            // An empty default at the very end changes nothing and is dropped. Anywhere else it
            // must stay, because control falls from it into the group below. The skip comes before
            // Unindent, so the indentation stays balanced.
            if (pair->isDefault && i + 1 == statement->pairs.GetCount() && pair->instructions.IsEmpty())
                continue;
            // Labels stand one level further out than the statements of their group; the Indent
            // after the label restores the level before those are printed.
            printer.Unindent();
            if (pair->isDefault) {
                printer.PrintKeyword(0, wxS("default"));
                printer.Print(0, wxS(":"));
            } else {
                printer.PrintKeyword(0, wxS("case"));
                printer.Print(0, wxS(" "));
                // The more specific label wins. An enum constant name or a string label replaces
                // the numeric key, which is then not printed at all.
                if (!pair->enumConstantName.empty()) {
                    printer.PrintStaticFieldName(0, pair->enumConstantName);
                } else if (pair->stringLabel != nullptr) {
                    visitor.Visit(pair->stringLabel);
                } else if (type == 'C') {
                    wxString literal = wxS("'");
                    // The key is cut to 16 bits, the width of a Java char, and widened without a
                    // sign before it becomes a character: key 97 gives 'a'.
                    literal += wxUniChar(static_cast<uint32_t>(static_cast<uint16_t>(pair->key)));
                    literal += wxS("'");
                    printer.PrintStringLiteral(0, literal);
                } else {
                    printer.PrintNumber(0, wxString::Format(wxS("%i"), pair->key));
                }
                printer.Print(0, wxS(":"));
            }
            printer.Indent();
            // A group without statements prints only its label, so the next label follows directly
            // and both share the later statements, as in "case 1:" above "case 2:".
            if (!pair->instructions.IsEmpty())
                Statements(pair->instructions, depth);
        }
        printer.EndOfBlock();
    }

    // Prints the exception type whose descriptor is stored at the given constant pool index. Index
    // 0 means no type and prints nothing.
    void PrintType(uint32_t utf8Index) {
        if (utf8Index == 0)
            return;
        wxString descriptor = ReferenceWriter::GetDeclarableDescriptor(
            classFile, classFile.constantPool.GetConstantUtf8Text(utf8Index));
        SignatureWriter::WriteSignature(printer, *visitorReferenceMap, classFile, descriptor,
                                        static_cast<uint32_t>(descriptor.length()), 0);
    }

    void Try(FastTry* statement, int depth) {
        printer.PrintKeyword(0, wxS("try"));
        // A try with resources has the same opcode as a plain one and is recognised by its type.
        // The separator goes only between resources, so the last has none after it.
        if (auto* withResources = dynamic_cast<FastTryWithResources*>(statement)) {
            uint16_t line = withResources->lineNumber;
            printer.Print(line, wxS(" ("));
            for (uint32_t i = 0; i < withResources->resources.GetCount(); ++i) {
                if (i > 0)
                    printer.Print(line, wxS("; "));
                line = visitor.Visit(withResources->resources[i]);
            }
            printer.Print(line, wxS(")"));
        }
        // Java requires braces around try, catch, finally and synchronized bodies. They are opened
        // directly because WriteBlock would turn an empty body into a semicolon.
        printer.StartOfBlock();
        Statements(statement->instructions, depth);
        printer.EndOfBlock();
        for (FastCatch* fastCatch : statement->catches) {
            // Placed lines put the clause on the line of its handler's first store.
            printer.PrintKeyword(printer.PlacesLines() ? fastCatch->lineNumber : 0, wxS("catch"));
            printer.Print(0, wxS(" ("));
            PrintType(fastCatch->exceptionNameIndex);
            // Further types of a multi-catch share the one parameter and follow the first, each
            // after a vertical bar.
            for (uint32_t t = 0; t < fastCatch->otherExceptionNameIndexes.GetCount(); ++t) {
                printer.Print(0, wxS(" | "));
                PrintType(fastCatch->otherExceptionNameIndexes[t]);
            }
            printer.Print(0, wxS(" "));
            // One local slot can hold different variables in different parts of a method, so the
            // handler's offset is needed besides the slot index to find the right one. If none is
            // found, or it has no name, the name is left out.
            LocalVariable* variable = method.localVariables.SearchLocalVariableWithIndexAndOffset(
                fastCatch->index, fastCatch->offset);
            if (variable != nullptr && variable->nameIndex > 0)
                printer.Print(0, classFile.constantPool.GetConstantUtf8Text(
                                     static_cast<uint32_t>(variable->nameIndex)));
            printer.Print(0, wxS(")"));
            printer.StartOfBlock();
            Statements(fastCatch->instructions, depth);
            printer.EndOfBlock();
        }
        // An empty finally block is printed when there is no catch: try needs one of them.
        if (!statement->finallyInstructions.IsEmpty() || statement->catches.IsEmpty()) {
            printer.PrintKeyword(0, wxS("finally"));
            printer.StartOfBlock();
            Statements(statement->finallyInstructions, depth);
            printer.EndOfBlock();
        }
    }

    void Synchronized(FastSynchronized* statement, int depth) {
        uint16_t line = statement->monitor != nullptr ? statement->monitor->lineNumber : 0;
        printer.PrintKeyword(line, wxS("synchronized"));
        printer.Print(line, wxS(" ("));
        line = visitor.Visit(statement->monitor);
        printer.Print(line, wxS(")"));
        printer.StartOfBlock();
        Statements(statement->instructions, depth);
        printer.EndOfBlock();
    }

    // Must remain the last field: WriteStatement fills this struct by position. The map belongs to
    // the caller and has to outlive the helper.
    const ReferenceMap* visitorReferenceMap;
};

} // namespace

// Prints the top-level statements from first up to, but not including, end. Nested lists do not
// get this range, since the calls for them leave both arguments at their defaults.
void StatementWriter::WriteMethodBody(Method& method, ClassFile& classFile, const ReferenceMap& referenceMap,
                                      BasePrinter& printer, WriteContext* context, uint32_t first,
                                      uint32_t end) {
    FastSourceWriterVisitor visitor(&printer, &referenceMap, &classFile, &method.localVariables, context);
    // Has to happen before the walk starts, because the constructor receives only the method's
    // local variables and not the method.
    visitor.SetMethod(&method);
    WriteStatements(printer, visitor, classFile, method, method.instructions, 0, first, end);
}

void StatementWriter::WriteStatements(BasePrinter& printer, FastSourceWriterVisitor& visitor,
                                      ClassFile& classFile, Method& method, PtrList<Instruction>& list,
                                      int depth, uint32_t first, uint32_t end) {
    List<ClassFile*> locals(2);
    // Clamping lets a caller pass an end beyond the list. A first at or past the clamped end
    // prints nothing.
    end = std::min(end, list.GetCount());
    for (uint32_t i = first; i < end; ++i) {
        // A local class is declared just before the statement that first needs it.
        locals.Clear();
        visitor.CollectLocalClassesToDeclare(list, i, locals);
        for (ClassFile* local : locals) {
            visitor.PrintLocalClassDeclaration(*local, list);
            printer.EndOfStatement();
        }
        WriteStatement(printer, visitor, classFile, method, list[i], depth);
        // Ending the statement here, outside WriteStatement, lets a label and the statement behind
        // it count as one: the label case calls WriteStatement directly and so adds no second
        // ending.
        printer.EndOfStatement();
    }
}

void StatementWriter::WriteBlock(BasePrinter& printer, FastSourceWriterVisitor& visitor, ClassFile& classFile,
                                 Method& method, PtrList<Instruction>& list, bool optional, int depth) {
    // An empty list becomes a lone semicolon even when optional is false, as in "while (x);". A
    // caller that needs real braces for an empty body must open the block itself.
    if (list.IsEmpty()) {
        printer.Print(0, wxS(";"));
        return;
    }
    // A declaration cannot stand as the only statement of an if or a loop either.
    bool single = list.GetCount() == 1 && optional && list[0] != nullptr && list[0]->opcode != FAST_DECLARE &&
                  !ByteCodeSourceWriterVisitor::IsDeclaredDiscardedValue(list[0]);
    if (single) {
        // A class declaration cannot stand as the only statement of an if or a loop.
        List<ClassFile*> locals(2);
        // WriteStatements asks this again for the same entry and prints each class found ahead of
        // the statement. That would put two statements in a place without braces, so any hit
        // forces a full block. This first query must not use up the answer.
        visitor.CollectLocalClassesToDeclare(list, 0, locals);
        single = locals.IsEmpty();
    }
    if (single)
        printer.StartOfSingleStatementBlock();
    else
        printer.StartOfBlock();
    WriteStatements(printer, visitor, classFile, method, list, depth);
    if (single)
        printer.EndOfSingleStatementBlock();
    else
        printer.EndOfBlock();
}

void StatementWriter::WriteStatement(BasePrinter& printer, FastSourceWriterVisitor& visitor,
                                     ClassFile& classFile, Method& method, Instruction* statement,
                                     int depth) {
    // Nested statements recurse through here, so the limit stops very deep trees before they
    // exhaust the call stack. The top level starts at 0, and depths up to and including the limit
    // are accepted.
    if (depth > kMaxStatementWalkDepth)
        throw new Exception(wxS("StatementWriter::WriteStatement: statements nested too deeply"));
    Writer writer{printer, visitor, classFile, method, &visitor.GetReferenceMap()};
    // Every compound form hands this value to its nested lists unchanged, so depth counts
    // enclosing statements and not the number of helper calls.
    int inner = depth + 1;
    switch (statement->opcode) {
    case FAST_WHILE: {
        FastTestList* loop = static_cast<FastTestList*>(statement);
        writer.Headed(wxS("while"), loop->test, loop->instructions, true, inner, loop);
        return;
    }
    case FAST_DO_WHILE: {
        FastTestList* loop = static_cast<FastTestList*>(statement);
        printer.PrintKeyword(0, wxS("do"));
        // The body comes before the test, and the while after it takes the test's line, so
        // WriteBlock is used here and not LoopBody. One statement may stand without braces.
        writer.Block(loop->instructions, true, inner);
        uint16_t line = loop->test != nullptr ? loop->test->lineNumber : 0;
        printer.PrintKeyword(line, wxS("while"));
        printer.Print(line, wxS(" ("));
        line = visitor.Visit(loop->test);
        printer.Print(line, wxS(")"));
        printer.Print(line, wxS(";"));
        return;
    }
    // There is no test to supply a line, so the header is printed with 0; only the closing brace
    // may get a line, through LoopBody.
    case FAST_INFINITE_LOOP:
        printer.PrintKeyword(0, wxS("while"));
        printer.Print(0, wxS(" ("));
        printer.PrintKeyword(0, wxS("true"));
        printer.Print(0, wxS(")"));
        writer.LoopBody(statement, static_cast<FastList*>(statement)->instructions, inner);
        return;
    case FAST_FOR:
        writer.For(static_cast<FastFor*>(statement), inner);
        return;
    case FAST_IF_SIMPLE: {
        FastTestList* ifStatement = static_cast<FastTestList*>(statement);
        // No else follows this form, so braces can be optional without the MayEndWithIf check that
        // an if-else chain needs.
        writer.Headed(wxS("if"), ifStatement->test, ifStatement->instructions, true, inner);
        return;
    }
    case FAST_IF_ELSE:
        writer.IfElse(static_cast<FastTest2Lists*>(statement), inner);
        return;
    case FAST_IF_CONTINUE:
    case FAST_IF_BREAK:
    case FAST_IF_LABELED_BREAK:
    case FAST_IF_LABELED_CONTINUE:
        writer.ConditionalJump(static_cast<FastInstruction*>(statement));
        return;
    case FAST_GOTO_CONTINUE:
    case FAST_GOTO_BREAK:
        printer.PrintKeyword(statement->lineNumber,
                             statement->opcode == FAST_GOTO_CONTINUE ? wxS("continue") : wxS("break"));
        printer.Print(statement->lineNumber, wxS(";"));
        return;
    case FAST_GOTO_LABELED_BREAK:
    case FAST_GOTO_LABELED_CONTINUE:
        writer.LabelledJump(static_cast<FastInstruction*>(statement));
        return;
    case FAST_SWITCH:
        writer.Switch(static_cast<FastSwitch*>(statement), inner);
        return;
    case FAST_ASSERT: {
        auto* assertion = static_cast<FastAssert*>(statement);
        uint16_t line = assertion->lineNumber;
        printer.PrintKeyword(line, wxS("assert"));
        printer.Print(line, wxS(" "));
        line = visitor.Visit(assertion->test);
        // The message is optional in Java; without one the colon is left out too.
        if (assertion->message != nullptr) {
            printer.Print(line, wxS(" : "));
            line = visitor.Visit(assertion->message);
        }
        printer.Print(line, wxS(";"));
        return;
    }
    case FAST_TRY:
        writer.Try(static_cast<FastTry*>(statement), inner);
        return;
    case FAST_SYNCHRONIZED:
        writer.Synchronized(static_cast<FastSynchronized*>(statement), inner);
        return;
    // Braces are printed even around an empty list or a single statement, which keeps the block as
    // a scope of its own.
    case FAST_BLOCK:
        printer.StartOfBlock();
        writer.Statements(static_cast<FastList*>(statement)->instructions, inner);
        printer.EndOfBlock();
        return;
    case FAST_LABEL: {
        FastLabel* label = static_cast<FastLabel*>(statement);
        uint16_t line = label->lineNumber;
        printer.Print(line, wxS("label"));
        // The name is built from the label's offset, the same number Target computes for jumps to
        // it: offset 45 gives "label45:". Both sides must keep using this scheme, or jumps would
        // name labels that do not exist.
        printer.Print(line, wxString::Format(wxS("%i"), label->offset));
        printer.Print(line, wxS(":"));
        if (label->instruction != nullptr) {
            // A block's opening brace brings its own space.
            if (label->instruction->opcode != FAST_BLOCK)
                printer.Print(line, wxS(" "));
            WriteStatement(printer, visitor, classFile, method, label->instruction, inner);
        }
        return;
    }
    // Branches that reach this point as plain instructions print their condition and the absolute
    // target offset, so a branch at 30 with offset 15 ends in "goto 45;". Java has no goto
    // statement; the text only shows the flow.
    case IF:
    case IFCMP:
    case IFXNULL:
    case COMPLEXIF: {
        uint16_t line = statement->lineNumber;
        printer.PrintKeyword(line, wxS("if"));
        printer.Print(line, wxS(" ("));
        line = visitor.Visit(statement);
        printer.Print(line, wxS(") "));
        printer.PrintKeyword(line, wxS("goto"));
        printer.Print(line, wxString::Format(wxS(" %i;"), Writer::Target(statement)));
        return;
    }
    // Whatever has no case above is printed by the visitor as an expression or declaration and
    // only needs its semicolon, placed on the line the visitor returned.
    default: {
        uint16_t line = visitor.Visit(statement);
        printer.Print(line, wxS(";"));
        return;
    }
    }
}
