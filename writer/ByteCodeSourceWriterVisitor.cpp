// The expression writer: every node of the instruction model printed as Java source.
#include "writer/ByteCodeSourceWriterVisitor.h"

#include "classfile/AccessFlags.h"
#include "printer/VkLinkInfo.h"

#include "classfile/LocalVariables.h"
#include "classfile/ClassFile.h"
#include "classfile/ClassHierarchy.h"
#include "classfile/ConstantPool.h"
#include "classfile/Descriptor.h"
#include "structure/ComplexBranchList.h"
#include "structure/FastInstructions.h"
#include "structure/StatementListUtil.h"
#include "util/Exception.h"
#include "printer/BufferPrinter.h"
#include "writer/ClassWriter.h"
#include "writer/FastSourceWriterVisitor.h"
#include "writer/GenericCasts.h"
#include "writer/GenericTypes.h"
#include "writer/SignatureWriter.h"
#include "writer/KeywordSet.h"
#include "writer/LocalClassUses.h"
#include "writer/NumberFormat.h"
#include "writer/ReferenceMap.h"
#include "writer/ReferenceWriter.h"
#include "writer/StatementWriter.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

/// The line a prefix (a cast) is printed with: javac gives the cast the line of the end of
/// its operand, but the source wrote it before the operand's first line.
uint16_t PrefixLine(uint16_t own, Instruction* operand) {
    uint16_t first = own;
    ForEachNode(operand, [&first](Instruction* node) {
        if (node->lineNumber != 0 && (first == 0 || node->lineNumber < first))
            first = node->lineNumber;
    });
    return first;
}

// Indexed by comparison code.
const wxChar* const kComparisonOperators[8] = {wxS("=="), wxS("<"),  wxS(">"),  wxS(""),
                                               wxS("!"),  wxS("<="), wxS(">="), wxS("!=")};

// Indexed by the JVM array type code.
const wxChar* const kArrayElementNames[12] = {wxS("<illegal type>"),
                                              wxS("<illegal type>"),
                                              wxS("<illegal type>"),
                                              wxS("<illegal type>"),
                                              wxS("boolean"),
                                              wxS("char"),
                                              wxS("float"),
                                              wxS("double"),
                                              wxS("byte"),
                                              wxS("short"),
                                              wxS("int"),
                                              wxS("long")};

// Gives the Java keyword for a descriptor letter and null for everything else, including L, [ and
// the zero character. Callers rely on that null: PrintTypeName takes it as "this is a class" and
// VisitCast as "there is no cast to write".
const wxChar* PrimitiveName(wxChar c) {
    switch (c) {
    case wxS('B'):
        return wxS("byte");
    case wxS('C'):
        return wxS("char");
    case wxS('D'):
        return wxS("double");
    case wxS('F'):
        return wxS("float");
    case wxS('I'):
        return wxS("int");
    case wxS('J'):
        return wxS("long");
    case wxS('S'):
        return wxS("short");
    case wxS('Z'):
        return wxS("boolean");
    case wxS('V'):
        return wxS("void");
    default:
        return nullptr;
    }
}

// Covers the constants held in the instruction itself, not an int loaded from the constant pool,
// which callers test for separately through kLdc. After a true answer callers cast the node to
// ConstInstruction or IConst, so an opcode added here must have that node type. Null gives false.
bool IsIntConstant(const Instruction* node) {
    return node != nullptr && (node->opcode == ICONST || node->opcode == kBipush || node->opcode == kSipush);
}

// The three operators that Java defines on booleans as well as on integers. That double meaning is
// why callers must find out from the operands whether to print 1 as true or as 0x1.
bool IsBitwise(const wxString& op) {
    return op == wxS("&") || op == wxS("^") || op == wxS("|");
}

/// A + of a rebuilt StringBuilder chain (its value is a String).
bool IsBuilderConcatenation(const Instruction* node) {
    // The operator alone does not decide: a numeric addition has the same "+" node. The String
    // signature tells the two apart, and PrintBuilderConcatenation relies on it to know where the
    // chain ends on its left.
    if (node == nullptr || node->opcode != BINARYOP)
        return false;
    auto* binary = static_cast<const BinaryOperatorInstruction*>(node);
    return binary->operator_ == wxS("+") && binary->signature == wxS("Ljava/lang/String;");
}

/// True when the printed operand starts with "-", so that a minus before it would read as "--".
bool StartsWithMinus(Instruction* node, ConstantPool* constants) {
    if (node == nullptr)
        return false;
    // The operator is not looked at, so a unary node of another kind also gets parentheses around
    // it. They change nothing in the meaning.
    if (node->opcode == UNARYOP)
        return true;
    if (IsIntConstant(node) || node->opcode == LCONST)
        return static_cast<ConstInstruction*>(node)->value < 0;
    // Without a constant pool the value can not be looked up, and the answer is then false, as it
    // is for an entry that is missing or not a number.
    if ((node->opcode == kLdc || node->opcode == kLdc2W) && constants != nullptr) {
        Constant* constant = constants->GetConstant(uint32_t(static_cast<IndexInstruction*>(node)->index));
        if (constant == nullptr)
            return false;
        switch (constant->tag) {
        case Constant::kInteger:
            return static_cast<ConstantInteger*>(constant)->value < 0;
        case Constant::kLong:
            return static_cast<ConstantLong*>(constant)->value < 0;
        // -0.0 prints with its sign too.
        case Constant::kFloat:
            return std::signbit(static_cast<ConstantFloat*>(constant)->value);
        case Constant::kDouble:
            return std::signbit(static_cast<ConstantDouble*>(constant)->value);
        default:
            return false;
        }
    }
    return false;
}

/// Counts the Visit nesting so that a hostile tree fails instead of exhausting the stack.
class DepthGuard {
public:
    // Raises the count before testing it, and takes it back before throwing: the destructor of an
    // object whose constructor threw does not run. PrintAnonymousCreation catches such an
    // exception and goes on with the same visitor, so a count left one too high would eat into the
    // depth allowed for the rest of the method.
    explicit DepthGuard(int& depth) : depth(depth) {
        if (++depth > kMaxExpressionDepth) {
            --depth;
            throw new Exception(wxS("Expression nesting too deep"));
        }
    }
    ~DepthGuard() { --depth; }

private:
    // A reference to the visitor's own counter, so that guards in Visit, VisitCondition and
    // PrintInitialiserValues add up to one nesting depth.
    int& depth;
};

} // namespace

ByteCodeSourceWriterVisitor::ByteCodeSourceWriterVisitor(BasePrinter* printer,
                                                         const ReferenceMap* referenceMap,
                                                         ClassFile* classFile, LocalVariables* localVariables,
                                                         WriteContext* context)
    : printer(printer), referenceMap(referenceMap), constants(&classFile->constantPool),
      localVariables(localVariables), classFile(classFile), context(context) {
    if (this->context == nullptr) {
        ownContext.reset(new WriteContext());
        this->context = ownContext.get();
    }
}

// ---------------------------------------------------------------------------------------
// Printing helpers

void ByteCodeSourceWriterVisitor::Print(uint16_t line, const wxString& text) {
    // lastLine is the line of the text printed last. Closing brackets, operators and commas are
    // printed with it, so that they stay beside the operand they follow even when that operand
    // spread over several lines. Code that calls the printer directly has to set lastLine itself.
    printer->Print(line, text);
    lastLine = line;
}

void ByteCodeSourceWriterVisitor::PrintKeyword(uint16_t line, const wxString& keyword) {
    printer->PrintKeyword(line, keyword);
    lastLine = line;
}

// Converts the text and goes through the wxString overload, so that lastLine is updated in one
// place.
void ByteCodeSourceWriterVisitor::Print(uint16_t line, const wxChar* text) {
    Print(line, wxString(text));
}

void ByteCodeSourceWriterVisitor::PrintKeyword(uint16_t line, const wxChar* keyword) {
    PrintKeyword(line, wxString(keyword));
}

void ByteCodeSourceWriterVisitor::PrintNumber(uint16_t line, const wxString& text) {
    printer->PrintNumber(line, text);
    lastLine = line;
}

wxString ByteCodeSourceWriterVisitor::GetLocalVariableName(int32_t slot, int32_t offset) const {
    if (localVariables == nullptr)
        return wxS("???");
    LocalVariable* variable = localVariables->SearchLocalVariableWithIndexAndOffset(slot, offset);
    if (variable == nullptr || variable->nameIndex <= 0)
        return wxS("???");
    const wxString& name = constants->GetConstantUtf8Text(uint32_t(variable->nameIndex));
    return name.IsEmpty() ? wxString(wxS("???")) : name;
}

// Takes a descriptor, not a bare class name: the first letter after the brackets decides, so a
// class called "Base" passed bare would print as byte. That is why callers wrap a name as "L" +
// name + ";". The brackets are counted first and printed last: "[[I" becomes int[][].
void ByteCodeSourceWriterVisitor::PrintTypeName(uint16_t line, const wxString& descriptor) {
    size_t dimensions = 0;
    while (dimensions < descriptor.length() && descriptor[dimensions] == wxS('['))
        ++dimensions;
    wxChar c = dimensions < descriptor.length() ? wxChar(descriptor[dimensions]) : wxChar(0);
    if (const wxChar* primitive = PrimitiveName(c)) {
        PrintKeyword(line, primitive);
    } else {
        wxString name = descriptor.Mid(dimensions);
        if (c == wxS('L')) {
            name = name.Mid(1);
            // Cuts at the end of the name or at its type arguments, whichever comes first:
            // "Ljava/util/List<Ljava/lang/String;>;" leaves java/util/List.
            int end = name.find_first_of(wxS(";<"));
            if (end != wxNOT_FOUND)
                name = name.Left(size_t(end));
            // The replacement is made before both the printed name and the link are built, so a
            // variable of an anonymous class shows its super type and also links to it.
            name = AnonymousWrittenName(name);
        }
        printer->PrintTypeReference(line,
                                    ReferenceWriter::GetWrittenClassName(*referenceMap, *classFile, name),
                                    name + wxS(".class"));
        lastLine = line;
    }
    for (size_t i = 0; i < dimensions; ++i)
        Print(line, wxS("[]"));
}

wxString ByteCodeSourceWriterVisitor::GetClassName(uint32_t classIndex) const {
    return constants->GetConstantClassName(classIndex);
}

// Raises when the index gives no method reference, but a reference without a name and type gives
// an empty name. classIndex is written when the caller passes a place for it; it names the class
// the reference mentions, which need not be the class that declares the method.
wxString ByteCodeSourceWriterVisitor::GetMethodName(uint32_t methodIndex, uint32_t* classIndex) const {
    ConstantMethodref* method = constants->GetConstantMethodref(methodIndex);
    if (method == nullptr)
        throw new DeserializationException(wxS("Invalid constant pool entry."));
    if (classIndex != nullptr)
        *classIndex = method->classIndex;
    ConstantNameAndType* nameAndType = constants->GetConstantNameAndType(method->nameAndTypeIndex);
    return nameAndType != nullptr ? constants->GetConstantUtf8Text(nameAndType->nameIndex) : wxString();
}

// A larger priority number binds looser, so an operand looser than its container is parenthesised.
// On the right of a binary operator equal priority is enough, because Java groups to the left: a -
// (b - c) keeps its parentheses while (a - b) - c prints as a - b - c. A null operand prints
// nothing.
void ByteCodeSourceWriterVisitor::VisitOperand(Instruction* operand, uint8_t containerPriority,
                                               bool rightOfBinary) {
    if (operand == nullptr)
        return;
    uint8_t priority = operand->GetPriority();
    bool parenthesise = priority > containerPriority || (rightOfBinary && priority == containerPriority);
    // The parenthesis opens before the operand's first line, as the cast in it does.
    if (parenthesise)
        Print(printer->PlacesLines() ? PrefixLine(operand->lineNumber, operand) : operand->lineNumber, wxS("("));
    // A branch that stands for a value (a conditional reduced to its test, in an enum
    // constant's arguments or a field's initial value) is a condition, not a jump.
    bool condition = operand->opcode == IF || operand->opcode == IFCMP || operand->opcode == IFXNULL ||
                     operand->opcode == COMPLEXIF;
    // Visit would send these opcodes on to PrintBranch, which writes "if (...) goto n" and has no
    // place inside an expression.
    if (condition)
        VisitCondition(operand);
    else
        Visit(operand);
    // Closes on the operand's own line, while the opening parenthesis may have gone to an earlier
    // one through PrefixLine.
    if (parenthesise)
        Print(operand->lineNumber, wxS(")"));
}

// Writes a primitive cast such as (long)x. When the type letter names no primitive the operand is
// printed as it stands, and a null operand prints nothing. The cast as a whole is parenthesised
// when its container binds tighter than a unary operator.
void ByteCodeSourceWriterVisitor::VisitCast(Instruction* operand, wxChar type, uint8_t containerPriority,
                                            bool rightOfBinary) {
    const wxChar* name = operand != nullptr ? PrimitiveName(type) : nullptr;
    if (name == nullptr) {
        VisitOperand(operand, containerPriority, rightOfBinary);
        return;
    }
    uint16_t line = operand->lineNumber;
    bool parenthesise = kPriorityUnary > containerPriority;
    if (parenthesise)
        Print(line, wxS("("));
    Print(line, wxS("("));
    PrintKeyword(line, name);
    Print(line, wxS(")"));
    // Visited with the unary priority, so an operand that binds looser gets parentheses of its
    // own: (long)(a + b). Without them the cast would apply to a alone and the sum could be
    // computed in another type.
    VisitOperand(operand, kPriorityUnary);
    if (parenthesise)
        Print(lastLine, wxS(")"));
}

// Tells whether a widening done by the byte code must be written out. If the other operand is
// already long, float or double, Java widens this one by itself: in i * l nothing is needed. If
// both operands were widened, i * j would be computed as int and only then widened, so a cast is
// required.
bool ByteCodeSourceWriterVisitor::NeedsWideningCast(Instruction* operand, Instruction* other) const {
    if (operand == nullptr || operand->widenedTo == 0)
        return false;
    if (other == nullptr || other->widenedTo != 0)
        return true;
    // The operators of the byte code take two values of one type: an operand that is not
    // widened has that type, unless its type is unknown here.
    wxString type = other->GetReturnedSignature(constants, localVariables);
    // A type that is none of the three wide ones, unknown included, asks for the cast: spelling
    // out a widening that Java would do anyway leaves the value as it is.
    return type != wxS("J") && type != wxS("F") && type != wxS("D");
}

wxString ByteCodeSourceWriterVisitor::GetLocalVariableType(int32_t slot, int32_t offset) const {
    return GenericCasts::VariableType(*constants, localVariables, slot, offset);
}

// The counterpart of VisitCast for a type given as a generic signature, for example
// (List<String>)x. The operand must not be null, as its line is read at once.
void ByteCodeSourceWriterVisitor::PrintGenericCast(Instruction* operand, const wxString& target,
                                                   uint8_t containerPriority) {
    uint16_t line = operand->lineNumber;
    bool parenthesise = kPriorityUnary > containerPriority;
    if (parenthesise)
        Print(line, wxS("("));
    Print(line, wxS("("));
    // The signature writer prints to the printer directly and leaves lastLine alone; the Print of
    // the closing parenthesis below brings it up to date.
    SignatureWriter::WriteSignature(*printer, *referenceMap, *classFile, target, uint32_t(target.length()),
                                    0);
    Print(line, wxS(")"));
    VisitOperand(operand, kPriorityUnary);
    if (parenthesise)
        Print(lastLine, wxS(")"));
}

// Three outcomes: no generic cast recorded, so the value is a plain operand; a checkcast whose
// type the generic cast replaces, so its operand is cast and (List)x becomes (List<String>)x
// rather than a double cast; or any other value, which gets the cast in front of it.
void ByteCodeSourceWriterVisitor::VisitConverted(Instruction* value, uint8_t containerPriority) {
    const wxString* type = GenericCastType(value);
    if (type == nullptr)
        VisitOperand(value, containerPriority);
    else if (value->genericCastOfOperand)
        PrintGenericCast(static_cast<CheckCast*>(value)->objectref, *type, containerPriority);
    else
        PrintGenericCast(value, *type, containerPriority);
}

// The index in the node starts at 1 so that 0 can mean "no cast": 3 reads element 2 of
// genericCastTypes. An index past the list, or a replaced cast on a node that is not a checkcast,
// raises, and VisitConverted can then cast such a node to CheckCast without testing its opcode.
const wxString* ByteCodeSourceWriterVisitor::GenericCastType(const Instruction* value) const {
    if (value == nullptr || value->genericCast == 0)
        return nullptr;
    // The pass indexes the types of the class whose code holds the node, the one written here.
    if (value->genericCast > classFile->genericCastTypes.GetCount() ||
        (value->genericCastOfOperand && value->opcode != kCheckcast))
        throw new InternalError(wxS("A generic cast of another class's code"));
    // Points into the class's own list, so the text is valid only as long as genericCastTypes is
    // left unchanged.
    return &classFile->genericCastTypes[value->genericCast - 1];
}

// Prints the list in parentheses, starting at argument first; callers pass 1 to leave out an
// enclosing instance that the source does not write as an argument. For each argument the checks
// run from the most specific to the plainest, and the first one that prints it ends the work on
// that argument.
void ByteCodeSourceWriterVisitor::PrintArguments(uint16_t line, PtrList<Instruction>& args,
                                                 uint32_t methodIndex, uint32_t first) {
    wxArrayString parameters;
    wxString returned;
    ConstantMethodref* method = constants->GetConstantMethodref(methodIndex);
    ConstantNameAndType* nameAndType =
        method != nullptr ? constants->GetConstantNameAndType(method->nameAndTypeIndex) : nullptr;
    // A missing or unreadable descriptor, or one with fewer parameters than there are arguments,
    // is dropped as a whole. The arguments are then printed without knowledge of their parameter
    // types instead of against the wrong ones.
    if (nameAndType == nullptr ||
        !Descriptor::SplitMethod(constants->GetConstantUtf8Text(nameAndType->descriptorIndex),
                                 Descriptor::kDescriptor, parameters, returned) ||
        parameters.GetCount() < args.GetCount())
        parameters.Clear();
    // Lines the two lists up at their ends. With three parameters and two arguments the shift is
    // 1, so argument 0 is matched with parameter 1 and argument 1 with parameter 2.
    size_t shift = parameters.IsEmpty() ? 0 : parameters.GetCount() - args.GetCount();
    Print(line, wxS("("));
    for (uint32_t i = first; i < args.GetCount(); ++i) {
        if (i > first)
            Print(lastLine, wxS(", "));
        wxChar type = parameters.IsEmpty() || parameters[i + shift].IsEmpty()
                          ? wxS('\0')
                          : static_cast<wxChar>(parameters[i + shift][0]);
        // Both calls return true after printing the argument and false before printing anything,
        // which is what lets them be tried in turn.
        if (PrintNarrowedConstant(args[i], type) || PrintIntLikeConversion(args[i], type, kPriorityPrimary))
            continue;
        // A boolean parameter given a value the byte code holds as an int: 1 is written true, c ?
        // 1 : 0 is written as its condition. A value that is already typed boolean skips this and
        // prints as it is.
        if (args[i] != nullptr && type == wxS('Z') &&
            args[i]->GetReturnedSignature(constants, localVariables) != wxS("Z") && PrintBooleanValue(args[i]))
            continue;
        // The widening the byte code did picks the overload; so does a char's promotion to an
        // int parameter, which needs no instruction (append(int) of a char writes its code).
        if (args[i] != nullptr && args[i]->widenedTo != 0) {
            VisitCast(args[i], wxChar(args[i]->widenedTo), kPriorityPrimary);
            continue;
        }
        // PrintIntLikeConversion passes over int constants, so a constant typed as char arrives
        // here. It would print as 'A', and an int parameter needs the cast in front of it to keep
        // the overload the byte code called.
        if (args[i] != nullptr && type == wxS('I') &&
            args[i]->GetReturnedSignature(constants, localVariables) == wxS("C")) {
            VisitCast(args[i], wxS('I'), kPriorityPrimary);
            continue;
        }
        VisitConverted(args[i], kPriorityPrimary);
    }
    Print(lastLine, wxS(")"));
}

// Writes a cast between the int-like types where Java does not convert by itself or would choose
// another overload. An int for a byte parameter becomes (byte)x; a byte for a short one needs
// nothing. Returns false with nothing printed when no cast is due, so the caller must then print
// the value.
bool ByteCodeSourceWriterVisitor::PrintIntLikeConversion(Instruction* value, wxChar target,
                                                         uint8_t containerPriority) {
    if (value == nullptr || target == wxS('\0') || IsIntConstant(value))
        return false;
    wxString type = value->GetReturnedSignature(constants, localVariables);
    // Objects and arrays have longer descriptors and an unknown type may be empty; neither takes
    // part in these conversions.
    if (type.length() != 1)
        return false;
    wxChar from = static_cast<wxChar>(type[0]);
    // A narrowing javac would reject without the cast; and a char given where the byte code
    // takes an int, where javac would pick a char overload (append(char), print(char)).
    bool cast = (target == wxS('C') && (from == wxS('I') || from == wxS('S') || from == wxS('B'))) ||
                (target == wxS('S') && (from == wxS('I') || from == wxS('C'))) ||
                (target == wxS('B') && (from == wxS('I') || from == wxS('S') || from == wxS('C'))) ||
                (target == wxS('I') && from == wxS('C'));
    if (!cast)
        return false;
    uint16_t line = value->lineNumber;
    bool parenthesise = kPriorityUnary > containerPriority;
    if (parenthesise)
        Print(line, wxS("("));
    Print(line, wxS("("));
    PrintKeyword(line, PrimitiveName(target));
    Print(line, wxS(")"));
    VisitOperand(value, kPriorityUnary);
    if (parenthesise)
        Print(lastLine, wxS(")"));
    return true;
}

// Handles int constants from the instruction and from the constant pool alike. For a char
// parameter 65 becomes 'A'. For short and byte a cast is written even if the value fits, because
// Java does not narrow an int constant in a call: f(5) does not find f(byte). Returns false with
// nothing printed in the other cases.
bool ByteCodeSourceWriterVisitor::PrintNarrowedConstant(Instruction* arg, wxChar parameterType) {
    bool constant = IsIntConstant(arg);
    int32_t value = constant ? static_cast<ConstInstruction*>(arg)->value : 0;
    if (!constant && arg != nullptr && arg->opcode == kLdc) {
        Constant* pooled = constants->GetConstant(uint32_t(static_cast<IndexInstruction*>(arg)->index));
        constant = pooled != nullptr && pooled->tag == Constant::kInteger;
        if (constant)
            value = static_cast<ConstantInteger*>(pooled)->value;
    }
    if (constant && parameterType == wxS('C') && value >= 0 && value <= 0xFFFF) {
        wxString literal(wxS("'"));
        literal += wxUniChar(static_cast<unsigned>(value));
        literal += wxS("'");
        printer->PrintStringLiteral(arg->lineNumber, literal);
        lastLine = arg->lineNumber;
        return true;
    }
    // A value outside the type (only hand-made code passes one) keeps its bits through a cast.
    if (constant && (parameterType == wxS('S') || parameterType == wxS('B') || parameterType == wxS('C'))) {
        Print(arg->lineNumber, wxS("("));
        PrintKeyword(arg->lineNumber, parameterType == wxS('S')   ? wxS("short")
                                      : parameterType == wxS('B') ? wxS("byte")
                                                                  : wxS("char"));
        Print(arg->lineNumber, wxS(")"));
        // A negative number can follow a primitive cast directly: (char)-1 is one cast expression
        // in Java, so no parentheses are needed around it.
        PrintNumber(arg->lineNumber, wxString::Format(wxS("%i"), int(value)));
        return true;
    }
    return false;
}

// The signature of the node, not its opcode, mostly decides the form: typed C the value 65 prints
// as 'A', typed Z a 0 prints as false and another value as true, and the rest print as decimal
// numbers. A sipush typed Z stays a number.
void ByteCodeSourceWriterVisitor::PrintIntConstant(IConst* node) {
    uint16_t line = node->lineNumber;
    if (node->signature == wxS("C") && node->value >= 0 && node->value <= 0xFFFF) {
        // Built by length, not by format: the character may be NUL. The printer escapes it.
        wxString literal(wxS("'"));
        literal += wxUniChar(static_cast<unsigned>(node->value));
        literal += wxS("'");
        printer->PrintStringLiteral(line, literal);
        lastLine = line;
    } else if (node->opcode != kSipush && node->signature == wxS("Z")) {
        PrintKeyword(line, node->value == 0 ? wxS("false") : wxS("true"));
    } else {
        PrintNumber(line, wxString::Format(wxS("%i"), int(node->value)));
    }
}

// hexadecimal affects int and long constants; the others print the same either way.
// PrintBitwiseOperand asks for it so that masks can be read as bit patterns.
void ByteCodeSourceWriterVisitor::PrintLdc(Instruction* node, bool hexadecimal) {
    uint16_t line = node->lineNumber;
    Constant* constant = constants->GetConstant(uint32_t(static_cast<IndexInstruction*>(node)->index));
    if (constant == nullptr)
        throw new DeserializationException(wxS("Invalid constant pool entry."));
    switch (constant->tag) {
    case Constant::kInteger: {
        int32_t value = static_cast<ConstantInteger*>(constant)->value;
        // The unsigned form keeps the bits: -1 becomes 0xFFFFFFFF, which Java reads back as the
        // int -1, since a hexadecimal literal may use the sign bit.
        PrintNumber(line, hexadecimal ? wxString::Format(wxS("0x%X"), unsigned(value))
                                      : wxString::Format(wxS("%i"), int(value)));
        break;
    }
    case Constant::kLong: {
        int64_t value = static_cast<ConstantLong*>(constant)->value;
        // Without the L suffix Java would read the digits as an int literal and reject those that
        // do not fit one.
        PrintNumber(line, hexadecimal
                              ? wxString::Format(wxS("0x%llXL"), static_cast<unsigned long long>(value))
                              : wxString::Format(wxS("%lldL"), static_cast<long long>(value)));
        break;
    }
    case Constant::kFloat:
        // NumberFormat prints to the printer directly, so lastLine is set by hand here and for the
        // double below.
        NumberFormat::WriteFloat(*printer, line, static_cast<ConstantFloat*>(constant)->value);
        lastLine = line;
        break;
    case Constant::kDouble:
        NumberFormat::WriteDouble(*printer, line, static_cast<ConstantDouble*>(constant)->value);
        lastLine = line;
        break;
    case Constant::kString: {
        const wxString& text =
            constants->GetConstantUtf8Text(static_cast<ConstantString*>(constant)->stringIndex);
        printer->PrintStringLiteral(line, wxS("\"") + text + wxS("\""));
        lastLine = line;
        break;
    }
    case Constant::kClass: {
        wxString name = GetClassName(uint32_t(static_cast<IndexInstruction*>(node)->index));
        // A class constant for an array already holds a descriptor, "[I" for int[].class, while
        // any other holds a bare name that has to be wrapped before PrintTypeName can take it.
        PrintTypeName(line, name.StartsWith(wxS("[")) ? name : wxS("L") + name + wxS(";"));
        Print(line, wxS("."));
        PrintKeyword(line, wxS("class"));
        break;
    }
    default:
        // Method handles, method types and dynamic constants have no Java literal.
        throw new UnexpectedInstructionException(wxS("ldc of a constant without a Java literal"));
    }
}

// Writes the integer constants of &, | and ^ in hexadecimal: x & 255 becomes x & 0xFF. Anything
// else, a null operand included, goes through VisitOperand with the same priorities as in other
// binary operators.
void ByteCodeSourceWriterVisitor::PrintBitwiseOperand(Instruction* operand, uint8_t containerPriority,
                                                      bool rightOfBinary) {
    if (IsIntConstant(operand)) {
        PrintNumber(operand->lineNumber,
                    wxString::Format(wxS("0x%X"), unsigned(static_cast<ConstInstruction*>(operand)->value)));
        return;
    }
    if (operand != nullptr && (operand->opcode == kLdc || operand->opcode == kLdc2W)) {
        Constant* constant = constants->GetConstant(uint32_t(static_cast<IndexInstruction*>(operand)->index));
        if (constant != nullptr &&
            (constant->tag == Constant::kInteger || constant->tag == Constant::kLong)) {
            // The pool constant was just checked to be an int or a long, so the request for
            // hexadecimal takes effect.
            PrintLdc(operand, true);
            return;
        }
    }
    VisitOperand(operand, containerPriority, rightOfBinary);
}

// Tells the printer what the member name printed next refers to, so the call has to come directly
// before that name. An array class, as in a call of clone on an int[], has no class file to link
// to and is left unmarked, as is a reference without a name and type.
void ByteCodeSourceWriterVisitor::MarkMemberReference(uint32_t classIndex,
                                                      const ConstantNameAndType* nameAndType) {
    wxString className = GetClassName(classIndex);
    if (nameAndType == nullptr || className.empty() || className.StartsWith(wxS("[")))
        return;
    printer->MarkNextMember(VkLinkInfo::kMemberReference, className + wxS(".class"),
                            constants->GetConstantUtf8Text(nameAndType->nameIndex),
                            constants->GetConstantUtf8Text(nameAndType->descriptorIndex));
}

// The method form of the same mark. An index that gives no method reference is passed over here
// without raising.
void ByteCodeSourceWriterVisitor::MarkMethodReference(uint32_t methodIndex) {
    ConstantMethodref* method = constants->GetConstantMethodref(methodIndex);
    if (method != nullptr)
        MarkMemberReference(method->classIndex, constants->GetConstantNameAndType(method->nameAndTypeIndex));
}

// Raises when the reference is missing, while a reference without a name and type prints an empty
// name. The mark is set just before the name, after the caller has already printed the object and
// the dot.
void ByteCodeSourceWriterVisitor::PrintFieldName(uint16_t line, int32_t fieldIndex) {
    ConstantFieldref* field = constants->GetConstantFieldref(uint32_t(fieldIndex));
    if (field == nullptr)
        throw new DeserializationException(wxS("Invalid constant pool entry."));
    ConstantNameAndType* nameAndType = constants->GetConstantNameAndType(field->nameAndTypeIndex);
    MarkMemberReference(field->classIndex, nameAndType);
    Print(line, nameAndType != nullptr ? constants->GetConstantUtf8Text(nameAndType->nameIndex) : wxString());
}

// A static field of the class being written appears under its bare name; one of another class is
// qualified, as in Other.FIELD. The comparison uses the class named in the reference.
void ByteCodeSourceWriterVisitor::PrintStaticField(uint16_t line, int32_t fieldIndex) {
    ConstantFieldref* field = constants->GetConstantFieldref(uint32_t(fieldIndex));
    if (field == nullptr)
        throw new DeserializationException(wxS("Invalid constant pool entry."));
    wxString className = GetClassName(field->classIndex);
    if (className != classFile->thisClassName) {
        PrintTypeName(line, className.StartsWith(wxS("[")) ? className : wxS("L") + className + wxS(";"));
        Print(line, wxS("."));
    }
    ConstantNameAndType* nameAndType = constants->GetConstantNameAndType(field->nameAndTypeIndex);
    MarkMemberReference(field->classIndex, nameAndType);
    // Printed through the printer's own method for static fields, so lastLine has to be set here.
    printer->PrintStaticFieldName(
        line, nameAndType != nullptr ? constants->GetConstantUtf8Text(nameAndType->nameIndex) : wxString());
    lastLine = line;
}

// Splits calls into three forms. A static call is qualified when its class is another one. A call
// on this is written without a receiver, as this(...) or super(...), or with "super." in front.
// Any other call prints its receiver first. The forms that have not returned by then share the
// argument list at the end.
void ByteCodeSourceWriterVisitor::PrintInvocation(InvokeInstruction* node) {
    uint16_t line = node->lineNumber;
    uint32_t classIndex = 0;
    wxString name = GetMethodName(uint32_t(node->index), &classIndex);
    wxString className = GetClassName(classIndex);
    bool ownClass = className == classFile->thisClassName;
    // Byte code allows method names that Java reserves; such a name gets a prefix, because the
    // source could not be parsed with it. Only the printed text changes: the reference mark still
    // uses the name from the constant pool.
    wxString printedName = KeywordSet::Contains(name) ? wxS("vkMethod_") + name : name;
    if (node->opcode == kInvokestatic) {
        if (!ownClass) {
            PrintTypeName(line, className.StartsWith(wxS("[")) ? className : wxS("L") + className + wxS(";"));
            Print(line, wxS("."));
        }
        MarkMethodReference(uint32_t(node->index));
        printer->PrintStaticMethodName(line, printedName);
        lastLine = line;
        PrintArguments(line, node->args, uint32_t(node->index), 0);
        return;
    }
    Instruction* receiver = static_cast<InvokeNoStaticInstruction*>(node)->objectref;
    // Slot 0 is not enough: in a static method it holds an ordinary variable, which has to be
    // printed as the receiver. The variable's name at this offset settles it, as in IsThis.
    bool onThis = receiver != nullptr && receiver->opcode == kAload &&
                  static_cast<IndexInstruction*>(receiver)->index == 0 &&
                  GetLocalVariableName(0, receiver->offset) == wxS("this");
    if (onThis) {
        if (name == wxS("<init>")) {
            // The enclosing instance of an inner class's constructor comes first: implicit
            // when it is the caller's own, "o.super(...)" otherwise.
            wxString simpleName;
            wxString outer = InnerMemberOuter(className, &simpleName);
            ConstantMethodref* constructor = constants->GetConstantMethodref(uint32_t(node->index));
            // The enclosing instance is recognised by the constructor's own descriptor: its first
            // parameter must be the outer class. If it is not, the first argument is an ordinary
            // one and has to stay in the list.
            bool outerFirst = !outer.empty() && !node->args.IsEmpty() && node->args[0] != nullptr &&
                              constructor != nullptr && !constructor->parameterSignatures.IsEmpty() &&
                              constructor->parameterSignatures[0] == wxS("L") + outer + wxS(";");
            // Java supplies this instance by itself, so the list starts at argument 1. The last
            // parameter of the test is true because a constructor may pass its enclosing instance
            // on straight from its parameter.
            if (outerFirst && IsOwnOuterInstance(node->args[0], outer, true)) {
                PrintKeyword(line, ownClass ? wxS("this") : wxS("super"));
                PrintArguments(line, node->args, uint32_t(node->index), 1);
                return;
            }
            // Restricted to the super class's constructor, as Java has a qualified form for
            // super(...) but none for this(...). When the constructor of the own class is called
            // with a foreign instance, the full argument list is printed below.
            if (outerFirst && !ownClass) {
                VisitOperand(node->args[0], kPriorityPrimary);
                Print(lastLine, wxS("."));
                PrintKeyword(lastLine, wxS("super"));
                PrintArguments(lastLine, node->args, uint32_t(node->index), 1);
                return;
            }
            PrintKeyword(line, ownClass ? wxS("this") : wxS("super"));
        } else {
            // Only invokespecial binds to the super class's method; a virtual call on this
            // to an inherited method (javac names Object's class for toString) stays virtual.
            if (!ownClass && node->opcode == kInvokespecial) {
                PrintKeyword(line, wxS("super"));
                Print(line, wxS("."));
            }
            MarkMethodReference(uint32_t(node->index));
            Print(line, printedName);
        }
    } else {
        // The primary priority puts parentheses around the cast before the dot:
        // ((List<String>)x).get(0). Without them the cast would apply to the result of the call.
        if (const wxString* type = GenericCastType(receiver))
            PrintGenericCast(receiver, *type, kPriorityPrimary);
        else
            VisitOperand(receiver, kPriorityPrimary);
        Print(line, wxS("."));
        MarkMethodReference(uint32_t(node->index));
        Print(line, printedName);
    }
    // Reached by calls with a receiver, by methods called on this, and by this(...) or super(...)
    // when no enclosing instance was taken out of the list.
    PrintArguments(line, node->args, uint32_t(node->index), 0);
}

// PREINC with a step of 1 or -1 prints ++x or --x, with another step x += n or x -= n. Both yield
// the changed value, so they can stand for each other inside an expression.
void ByteCodeSourceWriterVisitor::PrintIncrement(IncInstruction* node) {
    uint16_t line = node->lineNumber;
    int32_t count = node->count;
    if (node->opcode == PREINC) {
        if (count == 1 || count == -1) {
            Print(line, count == 1 ? wxS("++") : wxS("--"));
            VisitOperand(node->value, node->GetPriority());
        } else {
            VisitOperand(node->value, node->GetPriority());
            Print(lastLine, count >= 0 ? wxS(" += ") : wxS(" -= "));
            // Negated as a 64-bit number: the smallest int has no positive counterpart in 32 bits.
            // A count of -5 prints as " -= 5".
            PrintNumber(line,
                        wxString::Format(wxS("%lld"), count >= 0 ? (long long)count : -(long long)count));
        }
        return;
    }
    // A post-increment by another step has no Java form; printing nothing would drop the
    // effect silently, so the method is listed as byte code instead.
    if (count != 1 && count != -1)
        throw new UnexpectedInstructionException(wxS("post-increment by a step other than 1"));
    VisitOperand(node->value, node->GetPriority());
    Print(lastLine, count == 1 ? wxS("++") : wxS("--"));
}

void ByteCodeSourceWriterVisitor::PrintBranchTarget(uint16_t line, int32_t target) {
    PrintKeyword(line, wxS("goto"));
    Print(line, wxString::Format(wxS(" %i"), int(target)));
}

// The form for a jump that is still a jump when it is printed as a statement, such as "if (a < b)
// goto 42". A branch that stands for a value comes through VisitOperand or VisitCondition instead
// and prints its test alone.
void ByteCodeSourceWriterVisitor::PrintBranch(BranchInstruction* node) {
    uint16_t line = node->lineNumber;
    PrintKeyword(line, wxS("if"));
    Print(line, wxS(" ("));
    VisitCondition(node);
    Print(lastLine, wxS(") "));
    // The branch distance is relative to the instruction: offset 10 with a distance of -6 prints
    // "goto 4". The sum is taken in 64 bits so that extreme distances do not overflow on the way.
    PrintBranchTarget(line, int32_t(int64_t(node->offset) + node->branch));
}

// Writes just the test of a branch, without "if" or a target, and calls itself for the parts of a
// compound condition. Returns the line of the last text printed; a null condition prints nothing.
uint16_t ByteCodeSourceWriterVisitor::VisitCondition(Instruction* condition) {
    if (condition == nullptr)
        return lastLine;
    DepthGuard guard(depth);
    uint16_t line = condition->lineNumber;
    switch (condition->opcode) {
    case IF: {
        auto* node = static_cast<IfInstruction*>(condition);
        wxString signature = node->value != nullptr
                                 ? node->value->GetReturnedSignature(constants, localVariables)
                                 : wxString();
        // The byte code compares a boolean with 0. A test for "equal to 0" means false and becomes
        // !(b), a test for "not equal" becomes b itself, so that no boolean is compared with a
        // number, which Java would reject.
        if (signature == wxS("Z")) {
            if (node->cmp == kCmpEqual || node->cmp == kCmpLessOrEqual || node->cmp == kCmpGreaterOrEqual) {
                Print(line, wxS("!("));
                VisitOperand(node->value, node->GetPriority());
                Print(lastLine, wxS(")"));
            } else {
                VisitOperand(node->value, node->GetPriority());
            }
        } else {
            VisitOperand(node->value, kPriorityRelational);
            Print(lastLine, wxS(" "));
            // The mask keeps the index inside the table of eight operators whatever other bits the
            // code carries.
            Print(lastLine, kComparisonOperators[node->cmp & 7]);
            Print(lastLine, wxS(" "));
            printer->PrintNumberChar(line, wxS('0'));
            lastLine = line;
        }
        break;
    }
    case IFXNULL: {
        auto* node = static_cast<IfInstruction*>(condition);
        VisitOperand(node->value, kPriorityRelational);
        Print(lastLine, wxS(" "));
        Print(lastLine, kComparisonOperators[node->cmp & 7]);
        Print(lastLine, wxS(" "));
        PrintKeyword(line, wxS("null"));
        break;
    }
    case IFCMP: {
        auto* node = static_cast<IfCmp*>(condition);
        // A float comparison that holds on NaN is written as the negation of the comparison
        // that does not: !(a < b) is not a >= b.
        bool relational = (node->cmp & 7) != kCmpEqual && (node->cmp & 7) != kCmpNotEqual;
        bool negated = node->floating && relational && node->takenOnNaN;
        // Codes that add up to 7 are opposites in the operator table. A jump on ">=", code 6, that
        // is also taken on NaN becomes code 1, "<", inside the negation: !(a < b).
        uint8_t cmp = negated ? uint8_t(7 - (node->cmp & 7)) : uint8_t(node->cmp & 7);
        if (negated)
            Print(node->lineNumber, wxS("!("));
        // Two ints compared as floats, or longs as doubles, compare their rounded values.
        bool lossy = node->value1 != nullptr && node->value2 != nullptr && node->value1->widenedTo != 0 &&
                     node->value2->widenedTo != 0 &&
                     (node->value1->widenedTo == 'F' ||
                      node->value1->GetReturnedSignature(constants, localVariables) == wxS("J") ||
                      node->value2->GetReturnedSignature(constants, localVariables) == wxS("J"));
        // Casting one side is enough, since Java then widens the other. The cast matters when the
        // widening rounds: as ints 16777216 and 16777217 differ, as floats they are equal. Ints
        // widened to double keep their value, so that case gets no cast.
        if (lossy)
            VisitCast(node->value1, wxChar(node->value1->widenedTo), kPriorityRelational);
        else
            VisitOperand(node->value1, kPriorityRelational);
        Print(lastLine, wxS(" "));
        Print(lastLine, kComparisonOperators[cmp]);
        Print(lastLine, wxS(" "));
        VisitOperand(node->value2, kPriorityRelational);
        if (negated)
            Print(lastLine, wxS(")"));
        break;
    }
    case COMPLEXIF: {
        auto* node = static_cast<ComplexBranchList*>(condition);
        uint8_t priority = node->GetPriority();
        // The same node holds chains of && and || and the conditional. For a conditional the parts
        // are the test and the two values, printed as t ? a : b; for the others every part is
        // joined with the same operator.
        bool conditional = node->cmp == ComplexBranchList::kConditional;
        for (uint32_t i = 0; i < node->branches.GetCount(); ++i) {
            if (conditional && i > 0)
                Print(lastLine, i == 1 ? wxS(" ? ") : wxS(" : "));
            else if (i > 0)
                Print(lastLine, node->cmp == ComplexBranchList::kAnd ? wxS(" && ") : wxS(" || "));
            BranchInstruction* branch = node->branches[i];
            // A conditional binds looser than || and groups to the right: one among the
            // parts of another condition, and a conditional or || as its own test, is
            // parenthesised.
            bool nestedConditional =
                branch->opcode == COMPLEXIF && static_cast<ComplexBranchList*>(branch)->cmp == ComplexBranchList::kConditional;
            // In a chain of && a part that is an || binds looser and keeps its parentheses, (a ||
            // b) && c, while a && part within an || goes without.
            bool parenthesise = branch->GetPriority() > priority || (nestedConditional && !conditional) ||
                                (conditional && branch->GetPriority() >= kPriorityConditionalOr);
            if (parenthesise)
                Print(branch->lineNumber, wxS("("));
            VisitCondition(branch);
            if (parenthesise)
                Print(lastLine, wxS(")"));
        }
        break;
    }
    // A condition that is not a branch is already a boolean expression, such as a call or an
    // instanceof, and is written as one.
    default:
        Visit(condition);
        break;
    }
    return lastLine;
}

// Prints the left side of an assignment without the operator or the value, which the caller adds.
// WriteStore uses it for array elements and fields, and for the target of a compound assignment,
// where a node that is not one of the stores listed is visited as an ordinary expression.
void ByteCodeSourceWriterVisitor::PrintStoreTarget(Instruction* target) {
    if (target == nullptr)
        return;
    uint16_t line = target->lineNumber;
    switch (target->opcode) {
    case kIstore:
    case kAstore:
    case STORE:
        // The variable is looked up at the offset of the store itself, since one slot can hold
        // different variables in different parts of a method.
        Print(line, GetLocalVariableName(static_cast<IndexInstruction*>(target)->index, target->offset));
        break;
    case ARRAYSTORE:
    case kAastore: {
        auto* node = static_cast<ArrayStoreInstruction*>(target);
        VisitOperand(node->arrayref, kPriorityPrimary);
        Print(lastLine, wxS("["));
        VisitOperand(node->indexref, kPriorityPrimary);
        Print(lastLine, wxS("]"));
        break;
    }
    case kPutfield: {
        auto* node = static_cast<PutField*>(target);
        VisitOperand(node->objectref, kPriorityPrimary);
        Print(lastLine, wxS("."));
        // The field name is printed with the line of the store, while the object before it keeps
        // the lines of its own nodes.
        PrintFieldName(line, node->index);
        break;
    }
    case kPutstatic:
        PrintStaticField(line, static_cast<PutStatic*>(target)->index);
        break;
    default:
        Visit(target);
        break;
    }
}

// ---------------------------------------------------------------------------------------

void ByteCodeSourceWriterVisitor::WriteConstant(Instruction* instruction) {
    uint16_t line = instruction->lineNumber;
    switch (instruction->opcode) {
    case kAconstNull:
        PrintKeyword(line, wxS("null"));
        break;
    case ICONST:
    case kBipush:
    case kSipush:
        PrintIntConstant(static_cast<IConst*>(instruction));
        break;
    case LCONST:
    case FCONST:
    case DCONST: {
        // Indexed by the distance from LCONST, so LCONST, FCONST and DCONST must keep consecutive
        // codes in this order. The value is a whole number in all three: an FCONST of 1 prints as
        // 1F.
        static const wxChar* const kSuffixes[3] = {wxS("L"), wxS("F"), wxS("D")};
        PrintNumber(line,
                    wxString::Format(wxS("%i"), int(static_cast<ConstInstruction*>(instruction)->value)) +
                        kSuffixes[instruction->opcode - LCONST]);
        break;
    }
    case kLdc:
    case kLdc2W:
        PrintLdc(instruction, false);
        break;
    default:
        break;
    }
}

void ByteCodeSourceWriterVisitor::WriteLocal(Instruction* instruction) {
    uint16_t line = instruction->lineNumber;
    switch (instruction->opcode) {
    case kIload:
    case kAload:
    case LOAD: {
        // A non-empty name means this load reads the hidden enclosing instance of an inner class's
        // constructor. The source has no parameter of that kind, so Outer.this is written in place
        // of a variable name.
        wxString outer = OuterInstanceParameter(instruction);
        if (!outer.empty()) {
            PrintTypeName(line, wxS("L") + outer + wxS(";"));
            Print(line, wxS("."));
            PrintKeyword(line, wxS("this"));
            break;
        }
        Print(line,
              GetLocalVariableName(static_cast<IndexInstruction*>(instruction)->index, instruction->offset));
        break;
    }
    case EXCEPTIONLOAD: {
        auto* node = static_cast<ExceptionLoad*>(instruction);
        // An index of 0 stands for a handler without an exception variable to name, shown by the
        // keyword alone.
        if (node->exceptionNameIndex == 0)
            PrintKeyword(line, wxS("finally"));
        else
            Print(line, GetLocalVariableName(node->index, node->offset));
        break;
    }
    case RETURNADDRESSLOAD:
        PrintKeyword(line, wxS("returnAddress"));
        break;
    case kIinc: {
        auto* node = static_cast<IInc*>(instruction);
        if (localVariables == nullptr ||
            localVariables->SearchLocalVariableWithIndexAndOffset(node->index, node->offset) == nullptr)
            throw new Exception(wxS("local variable not found"));
        Print(line, GetLocalVariableName(node->index, node->offset));
        // A count of 5 prints "i += 5" and one of -3 prints "i -= 3". The negative count is
        // widened before it is negated, for the sake of the smallest int.
        if (node->count == 1)
            Print(line, wxS("++"));
        else if (node->count == -1)
            Print(line, wxS("--"));
        else if (node->count >= 0)
            Print(line, wxString::Format(wxS(" += %i"), int(node->count)));
        else
            Print(line, wxString::Format(wxS(" -= %lld"), -(long long)node->count));
        break;
    }
    default:
        break;
    }
}

// Writes the target, the assignment sign and the value. The value takes one of two special routes
// first: a boolean target turns 1 and 0 into true and false, and a reference may carry a generic
// cast.
void ByteCodeSourceWriterVisitor::WriteStore(Instruction* instruction) {
    uint16_t line = instruction->lineNumber;
    switch (instruction->opcode) {
    case kIstore:
    case kAstore:
    case STORE: {
        auto* node = static_cast<StoreInstruction*>(instruction);
        Print(line, GetLocalVariableName(node->index, node->offset));
        Print(line, wxS(" = "));
        // IsBooleanStore does more than its name says: when it answers true it has already printed
        // the value. Visit must therefore run on a false answer alone, or the value would appear
        // twice.
        if (instruction->opcode == kAstore)
            VisitConverted(node->valueref);
        else if (!IsBooleanStore(node->valueref, GetLocalVariableType(node->index, node->offset)))
            Visit(node->valueref);
        break;
    }
    case ARRAYSTORE:
    case kAastore: {
        auto* node = static_cast<ArrayStoreInstruction*>(instruction);
        PrintStoreTarget(node);
        Print(lastLine, wxS(" = "));
        Visit(node->valueref);
        break;
    }
    case kPutfield: {
        auto* node = static_cast<PutField*>(instruction);
        PrintStoreTarget(node);
        Print(lastLine, wxS(" = "));
        // The same contract as for local variables: a true answer means the value is already
        // written. The target type comes from the field's descriptor, so it is known even when the
        // value's own type says int.
        if (!IsBooleanStore(node->valueref, FieldDescriptor(node->index)))
            VisitConverted(node->valueref);
        break;
    }
    case kPutstatic: {
        auto* node = static_cast<PutStatic*>(instruction);
        PrintStaticField(line, node->index);
        Print(lastLine, wxS(" = "));
        if (!IsBooleanStore(node->valueref, FieldDescriptor(node->index)))
            VisitConverted(node->valueref);
        break;
    }
    case ASSIGNMENT: {
        auto* node = static_cast<AssignmentInstruction*>(instruction);
        // value1 is the target and value2 the right side; the operator text is printed as the node
        // holds it.
        PrintStoreTarget(node->value1);
        Print(lastLine, wxS(" ") + node->operator_ + wxS(" "));
        Visit(node->value2);
        break;
    }
    default:
        break;
    }
}

void ByteCodeSourceWriterVisitor::WriteAccess(Instruction* instruction) {
    uint16_t line = instruction->lineNumber;
    switch (instruction->opcode) {
    case ARRAYLOAD: {
        auto* node = static_cast<ArrayLoadInstruction*>(instruction);
        VisitOperand(node->arrayref, kPriorityPrimary);
        Print(lastLine, wxS("["));
        VisitOperand(node->indexref, kPriorityPrimary);
        Print(lastLine, wxS("]"));
        break;
    }
    case kArraylength: {
        auto* node = static_cast<ArrayLength*>(instruction);
        VisitOperand(node->arrayref, kPriorityPrimary);
        Print(lastLine, wxS("."));
        // The word length goes on the line of the instruction and through the printer's own
        // method, as it is neither a field with a reference to mark nor a keyword.
        printer->PrintPseudoKeyword(line, wxS("length"));
        lastLine = line;
        break;
    }
    case kGetfield: {
        auto* node = static_cast<GetField*>(instruction);
        // The order counts. A captured variable has to be tried first, because its field is
        // reached through this or this$N as well; then the enclosing instance, written Outer.this;
        // and only then the plain object.field.
        if (PrintCapturedField(node))
            break;
        wxString outer = OuterInstanceType(node, 0);
        if (!outer.IsEmpty()) {
            PrintTypeName(line, outer);
            Print(line, wxS("."));
            PrintKeyword(line, wxS("this"));
            break;
        }
        VisitOperand(node->objectref, kPriorityPrimary);
        Print(lastLine, wxS("."));
        PrintFieldName(line, node->index);
        break;
    }
    case kGetstatic:
        PrintStaticField(line, static_cast<GetStatic*>(instruction)->index);
        break;
    case kInvokevirtual:
    case kInvokespecial:
    case kInvokeinterface:
    case kInvokestatic:
        PrintInvocation(static_cast<InvokeInstruction*>(instruction));
        break;
    default:
        break;
    }
}

void ByteCodeSourceWriterVisitor::WriteCreation(Instruction* instruction) {
    uint16_t line = instruction->lineNumber;
    switch (instruction->opcode) {
    // Prints the type without an argument list. A creation together with its constructor's
    // arguments is an INVOKENEW.
    case kNew: {
        PrintKeyword(line, wxS("new"));
        Print(line, wxS(" "));
        wxString name = GetClassName(uint32_t(static_cast<New*>(instruction)->index));
        PrintTypeName(line, wxS("L") + name + wxS(";"));
        break;
    }
    case INVOKENEW: {
        auto* node = static_cast<InvokeNew*>(instruction);
        // Both return false with nothing printed when the class is not of their kind or can not be
        // written so, which leaves the ordinary creation below free to start from the beginning.
        if (PrintAnonymousCreation(node) || PrintLocalClassCreation(node))
            break;
        wxString name = GetClassName(uint32_t(node->classIndex));
        // The first argument of an inner class's creation is its enclosing instance:
        // "new Inner(this, a)" => "new Inner(a)", "new Inner(o, a)" => "o.new Inner(a)".
        wxString simpleName;
        wxString outer = InnerMemberOuter(name, &simpleName);
        // The class's attributes say that it has an outer class; the constructor has to confirm it
        // by taking that class as its first parameter. Otherwise outer is cleared and the first
        // argument is printed like the others.
        if (!outer.empty()) {
            ConstantMethodref* constructor = constants->GetConstantMethodref(uint32_t(node->methodIndex));
            if (constructor == nullptr || node->args.IsEmpty() || node->args[0] == nullptr ||
                constructor->parameterSignatures.IsEmpty() ||
                constructor->parameterSignatures[0] != wxS("L") + outer + wxS(";"))
                outer.clear();
        }
        // After "o.new" Java wants the simple name of the inner class, not a qualified one, hence
        // simpleName. Argument 0 has become the qualifier, so the list starts at 1.
        if (!outer.empty() && !IsOwnOuterInstance(node->args[0], outer, false)) {
            VisitOperand(node->args[0], kPriorityPrimary);
            Print(lastLine, wxS("."));
            PrintKeyword(lastLine, wxS("new"));
            Print(lastLine, wxS(" "));
            printer->PrintTypeReference(lastLine, simpleName, name + wxS(".class"));
            PrintArguments(lastLine, node->args, uint32_t(node->methodIndex), 1);
            break;
        }
        PrintKeyword(line, wxS("new"));
        Print(line, wxS(" "));
        // The class itself, even an anonymous one whose body could not be written here: its
        // super type would silently drop the body.
        printer->PrintTypeReference(line,
                                    ReferenceWriter::GetWrittenClassName(*referenceMap, *classFile, name),
                                    name + wxS(".class"));
        lastLine = line;
        // outer is still set here only when the enclosing instance is the writer's own. It is
        // implicit then and is left out; with outer empty the list is complete.
        PrintArguments(line, node->args, uint32_t(node->methodIndex), outer.empty() ? 0 : 1);
        break;
    }
    case kNewarray: {
        auto* node = static_cast<NewArray*>(instruction);
        PrintKeyword(line, wxS("new"));
        Print(line, wxS(" "));
        // Codes from 4 to 11 name a primitive type in the table. The range test keeps a larger
        // code from reading past its twelve entries.
        PrintKeyword(line, node->type < 12 ? kArrayElementNames[node->type] : wxS("<illegal type>"));
        Print(line, wxS("["));
        VisitOperand(node->dimension, kPriorityPrimary);
        Print(lastLine, wxS("]"));
        break;
    }
    // The class named is the element type of the new array and may be an array itself. For "[I"
    // and a dimension of 5 the result is new int[5][]: the known dimension comes first and the
    // element's own brackets follow it.
    case kAnewarray: {
        auto* node = static_cast<ANewArray*>(instruction);
        wxString name = GetClassName(uint32_t(node->index));
        PrintKeyword(line, wxS("new"));
        Print(line, wxS(" "));
        size_t levels = 0;
        while (levels < name.length() && name[levels] == wxS('['))
            ++levels;
        PrintTypeName(line, levels > 0 ? name.Mid(levels) : wxS("L") + name + wxS(";"));
        Print(line, wxS("["));
        VisitOperand(node->dimension, kPriorityPrimary);
        Print(lastLine, wxS("]"));
        for (size_t i = 0; i < levels; ++i)
            Print(lastLine, wxS("[]"));
        break;
    }
    // The class named is the array type itself, so its brackets count the dimensions in total,
    // while the instruction may give sizes for the outer ones alone. "[[[I" with two sizes prints
    // as new int[a][b][].
    case kMultianewarray: {
        auto* node = static_cast<MultiANewArray*>(instruction);
        wxString name = GetClassName(uint32_t(node->index));
        size_t levels = 0;
        while (levels < name.length() && name[levels] == wxS('['))
            ++levels;
        PrintKeyword(line, wxS("new"));
        Print(line, wxS(" "));
        PrintTypeName(line, name.Mid(levels));
        uint32_t count = node->dimensions.GetSize();
        // The list runs from the last dimension to the first, so it is walked backwards to print
        // the outermost one first.
        for (uint32_t i = count; i > 0; --i) {
            Print(lastLine, wxS("["));
            VisitOperand(node->dimensions[i - 1], kPriorityPrimary);
            Print(lastLine, wxS("]"));
        }
        for (size_t i = count; i < levels; ++i)
            Print(lastLine, wxS("[]"));
        break;
    }
    case INITARRAY: {
        auto* node = static_cast<InitArrayInstruction*>(instruction);
        PrintKeyword(line, wxS("new"));
        Print(line, wxS(" "));
        wxString signature = node->newArray != nullptr
                                 ? node->newArray->GetReturnedSignature(constants, localVariables)
                                 : wxString();
        // Removes one bracket pair from the type because the empty "[] " printed next puts it
        // back: "[[I" prints int[] and then [] before the braces.
        PrintTypeName(line, signature.StartsWith(wxS("[")) ? signature.Mid(1) : signature);
        Print(lastLine, wxS("[] "));
        PrintInitialiserValues(node, signature);
        break;
    }
    default:
        break;
    }
}

// Writes the braces and what is in them; signature is the type of this array. It calls itself for
// nested initialisers without passing through Visit, hence a depth guard of its own.
void ByteCodeSourceWriterVisitor::PrintInitialiserValues(InitArrayInstruction* node,
                                                         const wxString& signature) {
    DepthGuard guard(depth);
    Print(lastLine, wxS("{ "));
    for (uint32_t i = 0; i < node->values.GetCount(); ++i) {
        if (i > 0)
            Print(lastLine, wxS(", "));
        // An element array of the component type is written as its braces alone:
        // { { "a", "b" }, { "c" } }. One of another type (a String[] in an Object[]) needs
        // its creation.
        Instruction* value = node->values[i];
        if (value != nullptr && value->opcode == INITARRAY) {
            auto* element = static_cast<InitArrayInstruction*>(value);
            wxString elementSignature =
                element->newArray != nullptr
                    ? element->newArray->GetReturnedSignature(constants, localVariables)
                    : wxString();
            // The element type is the array type less one bracket: for "[[Ljava/lang/String;" an
            // element of type "[Ljava/lang/String;" matches and is written as braces. An element
            // of unknown type goes the long way, with its creation.
            if (!elementSignature.empty() && signature.Mid(1) == elementSignature) {
                PrintInitialiserValues(element, elementSignature);
                continue;
            }
        }
        VisitOperand(value, kPriorityPrimary);
    }
    Print(lastLine, wxS(" }"));
}

void ByteCodeSourceWriterVisitor::WriteOperator(Instruction* instruction) {
    uint16_t line = instruction->lineNumber;
    switch (instruction->opcode) {
    case kCheckcast: {
        auto* node = static_cast<CheckCast*>(instruction);
        wxString name = GetClassName(uint32_t(node->index));
        // The earlier line is used only by a printer that places text by line number; for any
        // other the cast stays on its own line.
        uint16_t prefix = printer->PlacesLines() ? PrefixLine(line, node->objectref) : line;
        Print(prefix, wxS("("));
        PrintTypeName(prefix, name.StartsWith(wxS("[")) ? name : wxS("L") + name + wxS(";"));
        Print(prefix, wxS(")"));
        VisitOperand(node->objectref, node->GetPriority());
        break;
    }
    case kInstanceof: {
        auto* node = static_cast<InstanceOf*>(instruction);
        wxString name = GetClassName(uint32_t(node->index));
        VisitOperand(node->objectref, node->GetPriority());
        Print(lastLine, wxS(" "));
        PrintKeyword(line, wxS("instanceof"));
        Print(line, wxS(" "));
        PrintTypeName(line, name.StartsWith(wxS("[")) ? name : wxS("L") + name + wxS(";"));
        // A slot of 0 or more is the variable of a pattern, printed after the type as in x
        // instanceof Foo f; a negative slot means a plain test.
        if (node->bindingSlot >= 0) {
            Print(line, wxS(" "));
            Print(line, GetLocalVariableName(node->bindingSlot, node->bindingOffset));
        }
        break;
    }
    case CONVERT: {
        auto* node = static_cast<ConvertInstruction*>(instruction);
        // An empty signature, or one that does not start with a primitive's letter, is written as
        // a cast to int.
        const wxChar* type = node->signature.IsEmpty() ? nullptr : PrimitiveName(node->signature[0]);
        uint16_t prefix = printer->PlacesLines() ? PrefixLine(line, node->value) : line;
        Print(prefix, wxS("("));
        PrintKeyword(prefix, type != nullptr ? type : wxS("int"));
        Print(prefix, wxS(")"));
        VisitOperand(node->value, node->GetPriority());
        break;
    }
    case UNARYOP: {
        auto* node = static_cast<UnaryOperatorInstruction*>(instruction);
        Print(line, node->operator_);
        // "- -x" must not print as the decrement "--x".
        if (node->value != nullptr && node->value->widenedTo != 0) {
            // The widening took place before the operator and has to stay inside it: for the
            // smallest int, -(long)i is 2147483648, while -i overflows to the same negative number
            // and widening afterwards is too late.
            VisitCast(node->value, wxChar(node->value->widenedTo), node->GetPriority());
        } else if (StartsWithMinus(node->value, constants)) {
            Print(line, wxS("("));
            Visit(node->value);
            Print(lastLine, wxS(")"));
        } else {
            VisitOperand(node->value, node->GetPriority());
        }
        break;
    }
    case BINARYOP: {
        auto* node = static_cast<BinaryOperatorInstruction*>(instruction);
        uint8_t priority = node->GetPriority();
        // Four kinds of operator part here, and the order of the tests matters: string
        // concatenation first, then &, | and ^ on booleans, the same on integers with hexadecimal
        // constants, and last the arithmetic ones, which may need a widening cast.
        if (IsBuilderConcatenation(node)) {
            PrintBuilderConcatenation(node);
        } else if (IsBitwise(node->operator_) && IsBooleanBitwise(node)) {
            // A boolean operand makes the operator boolean: its constants are true and false
            // (javac folds true || false to the constant 1). A chain of them keeps its
            // priorities: a | b | c.
            auto operand = [&](Instruction* value, bool right) {
                // A nested operator of the same family goes through VisitOperand, where the
                // priorities decide on parentheses. PrintBooleanOperand would hand it to
                // PrintBooleanValue, which puts parentheses around such a node in any context.
                if (value != nullptr && value->opcode == BINARYOP &&
                    IsBitwise(static_cast<BinaryOperatorInstruction*>(value)->operator_))
                    VisitOperand(value, priority, right);
                else
                    PrintBooleanOperand(value, priority, right);
            };
            operand(node->value1, false);
            Print(lastLine, wxS(" ") + node->operator_ + wxS(" "));
            operand(node->value2, true);
        } else if (IsBitwise(node->operator_)) {
            PrintBitwiseOperand(node->value1, priority, false);
            Print(lastLine, wxS(" ") + node->operator_ + wxS(" "));
            PrintBitwiseOperand(node->value2, priority, true);
        } else {
            // (long) a * b: one cast makes the operator the wide one; a + (double) b as well.
            bool cast1 = NeedsWideningCast(node->value1, node->value2);
            // At most one side is cast. If both were widened the first takes the cast and Java
            // widens the second to match it.
            bool cast2 = !cast1 && NeedsWideningCast(node->value2, node->value1);
            if (cast1)
                VisitCast(node->value1, wxChar(node->value1->widenedTo), priority);
            else
                VisitOperand(node->value1, priority);
            Print(lastLine, wxS(" ") + node->operator_ + wxS(" "));
            if (cast2)
                VisitCast(node->value2, wxChar(node->value2->widenedTo), priority, true);
            else
                VisitOperand(node->value2, priority, true);
        }
        break;
    }
    case PREINC:
    case POSTINC:
        PrintIncrement(static_cast<IncInstruction*>(instruction));
        break;
    default:
        break;
    }
}

void ByteCodeSourceWriterVisitor::WriteTemporary(Instruction* instruction) {
    uint16_t line = instruction->lineNumber;
    switch (instruction->opcode) {
    case DUPSTORE: {
        auto* node = static_cast<DupStore*>(instruction);
        // The name is built from two offsets, that of the duplication and that of its value, for
        // example tmp12_9. DUPLOAD below builds it from the same DupStore, which is what makes the
        // reads agree with the assignment; the two formats have to be changed together.
        int32_t valueOffset = node->objectref != nullptr ? node->objectref->offset : 0;
        Print(line, wxString::Format(wxS("tmp%u_%u = "), unsigned(node->offset), unsigned(valueOffset)));
        VisitOperand(node->objectref, kPriorityPrimary);
        break;
    }
    case DUPLOAD: {
        // The load has no name of its own to offer, so a load without its store raises.
        DupStore* store = static_cast<DupLoad*>(instruction)->dupStore;
        if (store == nullptr)
            throw new InternalError(wxS("DupLoad without DupStore"));
        int32_t valueOffset = store->objectref != nullptr ? store->objectref->offset : 0;
        Print(line, wxString::Format(wxS("tmp%u_%u"), unsigned(store->offset), unsigned(valueOffset)));
        break;
    }
    case TERNARYOPSTORE: {
        Print(line, wxS("tmpTernaryOp = "));
        VisitOperand(static_cast<TernaryOpStore*>(instruction)->objectref, kPriorityPrimary);
        break;
    }
    case TERNARYOP: {
        auto* node = static_cast<TernaryOperator*>(instruction);
        // Both values of a conditional with a boolean value are booleans: "c ? 1 : false"
        // does not compile.
        bool booleanResult = (node->value1 != nullptr &&
                              node->value1->GetReturnedSignature(constants, localVariables) == wxS("Z")) ||
                             (node->value2 != nullptr &&
                              node->value2->GetReturnedSignature(constants, localVariables) == wxS("Z"));
        Print(line, wxS("("));
        VisitCondition(node->test);
        Print(lastLine, wxS(") ? "));
        for (Instruction* value : {node->value1, node->value2}) {
            if (value == node->value2)
                Print(lastLine, wxS(" : "));
            // Masking out the lowest bit leaves 0 for the values 0 and 1 alone, the two that stand
            // for booleans. Another constant is printed as a number.
            if (booleanResult && IsIntConstant(value) && (static_cast<IConst*>(value)->value & ~1) == 0)
                PrintKeyword(value->lineNumber,
                             static_cast<IConst*>(value)->value != 0 ? wxS("true") : wxS("false"));
            else if (value == node->value1 && value != nullptr && value->widenedTo != 0 &&
                     node->value2 != nullptr && node->value2->widenedTo != 0)
                // b ? (long) i : (long) j has the wide type; b ? i : j would be an int
                VisitCast(value, wxChar(value->widenedTo), node->GetPriority());
            else
                VisitOperand(value, node->GetPriority());
        }
        break;
    }
    default:
        break;
    }
}

void ByteCodeSourceWriterVisitor::WriteControl(Instruction* instruction) {
    uint16_t line = instruction->lineNumber;
    switch (instruction->opcode) {
    case XRETURN:
        PrintKeyword(line, wxS("return"));
        Print(line, wxS(" "));
        // The returned value may need a generic cast to match the method's declared type, so it
        // goes through VisitConverted and not through Visit.
        VisitConverted(static_cast<ReturnInstruction*>(instruction)->valueref, kPriorityPrimary);
        break;
    case kReturn:
        PrintKeyword(line, wxS("return"));
        break;
    case kAthrow:
        PrintKeyword(line, wxS("throw"));
        Print(line, wxS(" "));
        VisitOperand(static_cast<AThrow*>(instruction)->value, kPriorityPrimary);
        break;
    case kPop:
        PrintDiscardedValue(static_cast<Pop*>(instruction));
        break;
    case IF:
    case IFCMP:
    case IFXNULL:
    case COMPLEXIF:
        // Branches that reach this point are statements, so they are shown as jumps with their
        // target offset.
        PrintBranch(static_cast<BranchInstruction*>(instruction));
        break;
    case kGoto:
        PrintBranchTarget(line,
                          int32_t(int64_t(instruction->offset) + static_cast<Goto*>(instruction)->branch));
        break;
    case kJsr:
        PrintKeyword(line, wxS("jsr"));
        Print(line, wxString::Format(wxS(" %i"), int(int64_t(instruction->offset) +
                                                     static_cast<Jsr*>(instruction)->branch)));
        break;
    case kRet:
        PrintKeyword(line, wxS("ret"));
        break;
    case kTableswitch:
    case kLookupswitch: {
        // Both switch instructions keep their key in a field of their own type, hence the two
        // casts. Only the head with the key is written here, not the cases.
        Instruction* key = instruction->opcode == kTableswitch ? static_cast<TableSwitch*>(instruction)->key
                                                               : static_cast<LookupSwitch*>(instruction)->key;
        PrintKeyword(line, wxS("switch"));
        Print(line, wxS(" ("));
        Visit(key);
        Print(lastLine, wxS(")"));
        break;
    }
    case kMonitorenter:
        PrintKeyword(line, wxS("monitorenter"));
        break;
    case kMonitorexit:
        PrintKeyword(line, wxS("monitorexit"));
        break;
    default:
        break;
    }
}

// Writes a switch that yields a value on one line: switch (x) { case 1, 2 -> a; default -> b; }.
// keyValues maps each key to the index of its value, so the outer loop goes over the values and
// the inner one gathers the keys that lead to each.
void ByteCodeSourceWriterVisitor::WriteSwitchExpression(SwitchExpression* node) {
    uint16_t line = node->test != nullptr ? node->test->lineNumber : node->lineNumber;
    PrintKeyword(line, wxS("switch"));
    Print(line, wxS(" ("));
    VisitOperand(node->test, kPriorityAssignment);
    Print(lastLine, wxS(") { "));
    wxString selector =
        node->test != nullptr ? node->test->GetReturnedSignature(constants, localVariables) : wxString();
    // One arm typed boolean makes the whole expression boolean, and the arms that hold 1 or 0 must
    // then be written true and false for the arms to agree in type.
    bool booleanResult = false;
    for (Instruction* value : node->values)
        booleanResult = booleanResult || (value != nullptr &&
                                          value->GetReturnedSignature(constants, localVariables) == wxS("Z"));
    for (uint32_t i = 0; i < node->values.GetCount(); ++i) {
        bool labelled = false;
        for (uint32_t k = 0; k < node->keys.GetCount(); ++k) {
            if (node->keyValues[k] != i)
                continue;
            // The first key of a value opens the label with "case" and the later ones follow after
            // commas, so that values shared by several keys are written once.
            if (!labelled)
                PrintKeyword(lastLine, wxS("case"));
            Print(lastLine, labelled ? wxS(", ") : wxS(" "));
            labelled = true;
            int32_t key = node->keys[k];
            // A character the label can show as itself; any other as its number.
            if (k < node->stringLabels.GetCount() && node->stringLabels[k] != nullptr) {
                Visit(node->stringLabels[k]);
            } else if (selector == wxS("C") && key >= 0x20 && key < 0x7F && key != '\\' && key != '\'') {
                // Reached for printable ASCII characters other than the quote and the backslash,
                // which would need escaping: key 65 on a char selector prints as 'A', key 10 as
                // the number 10.
                wxString literal(wxS("'"));
                literal += wxUniChar(static_cast<unsigned>(key));
                literal += wxS("'");
                printer->PrintStringLiteral(lastLine, literal);
            } else {
                PrintNumber(lastLine, wxString::Format(wxS("%i"), key));
            }
        }
        // A value that no key leads to is either the default or out of reach, and in the second
        // case it is left out.
        if (!labelled) {
            if (node->defaultValue != int32_t(i))
                continue;
            PrintKeyword(lastLine, wxS("default"));
        }
        Print(lastLine, wxS(" -> "));
        Instruction* value = node->values[i];
        if (booleanResult && IsIntConstant(value) && (static_cast<IConst*>(value)->value & ~1) == 0)
            PrintKeyword(value->lineNumber,
                         static_cast<IConst*>(value)->value != 0 ? wxS("true") : wxS("false"));
        else
            VisitOperand(value, kPriorityAssignment);
        Print(lastLine, wxS("; "));
        // A case that shares the default's value also goes there.
        if (labelled && node->defaultValue == int32_t(i)) {
            PrintKeyword(lastLine, wxS("default"));
            Print(lastLine, wxS(" -> "));
            VisitOperand(value, kPriorityAssignment);
            Print(lastLine, wxS("; "));
        }
    }
    Print(lastLine, wxS("}"));
}

// The entry point for one expression node: picks the function for its opcode and returns the line
// of the last text printed, so callers can go on from there. Null prints nothing and neither does
// an opcode that is not listed. The guard limits how deep the calls can nest.
uint16_t ByteCodeSourceWriterVisitor::Visit(Instruction* instruction) {
    if (instruction == nullptr)
        return lastLine;
    DepthGuard guard(depth);
    // Set while a lambda's body is written. A load of a captured slot has to be caught before the
    // switch, which would print it under the name of the synthetic method's parameter instead of
    // the value in the enclosing code.
    if (capturingVisitor != nullptr && PrintCapturedValue(instruction))
        return lastLine;
    // Each kind of node is written by its own function so that the frame of this function,
    // which is on the stack once per nesting level, stays small.
    switch (instruction->opcode) {
    case kAconstNull:
    case ICONST:
    case kBipush:
    case kSipush:
    case LCONST:
    case FCONST:
    case DCONST:
    case kLdc:
    case kLdc2W:
        WriteConstant(instruction);
        break;
    case kIload:
    case kAload:
    case LOAD:
    case EXCEPTIONLOAD:
    case RETURNADDRESSLOAD:
    case kIinc:
        WriteLocal(instruction);
        break;
    case kIstore:
    case kAstore:
    case STORE:
    case ARRAYSTORE:
    case kAastore:
    case kPutfield:
    case kPutstatic:
    case ASSIGNMENT:
        WriteStore(instruction);
        break;
    case ARRAYLOAD:
    case kArraylength:
    case kGetfield:
    case kGetstatic:
    case kInvokevirtual:
    case kInvokespecial:
    case kInvokeinterface:
    case kInvokestatic:
        WriteAccess(instruction);
        break;
    case kNew:
    case INVOKENEW:
    case kNewarray:
    case kAnewarray:
    case kMultianewarray:
    case INITARRAY:
        WriteCreation(instruction);
        break;
    case kCheckcast:
    case kInstanceof:
    case CONVERT:
    case UNARYOP:
    case BINARYOP:
    case PREINC:
    case POSTINC:
        WriteOperator(instruction);
        break;
    case DUPSTORE:
    case DUPLOAD:
    case TERNARYOPSTORE:
    case TERNARYOP:
        WriteTemporary(instruction);
        break;
    case SWITCHEXPRESSION:
        WriteSwitchExpression(static_cast<SwitchExpression*>(instruction));
        break;
    case XRETURN:
    case kReturn:
    case kAthrow:
    case kPop:
    case IF:
    case IFCMP:
    case IFXNULL:
    case COMPLEXIF:
    case kGoto:
    case kJsr:
    case kRet:
    case kTableswitch:
    case kLookupswitch:
    case kMonitorenter:
    case kMonitorexit:
        WriteControl(instruction);
        break;
    case kInvokedynamic:
        WriteInvokeDynamic(instruction);
        break;
    default:
        break;
    }
    return lastLine;
}

// ---------------------------------------------------------------------------------------
// invokedynamic

namespace {

// Demands String itself, since a + in Java joins text only if one side has exactly that type;
// Object or CharSequence on both sides would not compile.
bool IsStringTyped(Instruction* node, ConstantPool* constants, LocalVariables* localVariables) {
    return node != nullptr &&
           node->GetReturnedSignature(constants, localVariables) == wxS("Ljava/lang/String;");
}

// The text a constant of a concatenation recipe stands for.
wxString RecipeConstantText(ConstantPool* constants, uint32_t index) {
    // The text is merged into a literal of the recipe, so it is the bare text without quotes.
    Constant* constant = constants->GetConstant(index);
    if (constant == nullptr)
        throw new DeserializationException(wxS("Invalid constant pool entry."));
    switch (constant->tag) {
    case Constant::kString:
        return constants->GetConstantUtf8Text(static_cast<ConstantString*>(constant)->stringIndex);
    case Constant::kInteger:
        return wxString::Format(wxS("%i"), int(static_cast<ConstantInteger*>(constant)->value));
    case Constant::kLong:
        // No L suffix: this is the text that joining the value produces, not a literal that stands
        // for it. A long 5 adds "5".
        return wxString::Format(wxS("%lld"),
                                static_cast<long long>(static_cast<ConstantLong*>(constant)->value));
    default:
        throw new UnexpectedInstructionException(wxS("Concatenation constant without a Java literal"));
    }
}

// javac passes an object operand through String.valueOf(Object) so that it is converted
// once, in order; the + of the source does that conversion itself.
Instruction* ConcatOperand(Instruction* node, ConstantPool* constants) {
    // Gives back the node itself unless it is a static call of String.valueOf(Object) with one
    // argument; then the argument replaces the call. The result is null only if the node was.
    if (node == nullptr || node->opcode != kInvokestatic)
        return node;
    auto* call = static_cast<InvokeInstruction*>(node);
    // The index is checked against the size of the pool before the entry is read, so an index out
    // of range means "not this call" and raises nothing.
    if (call->args.GetCount() != 1 || call->args[0] == nullptr || call->index <= 0 ||
        uint32_t(call->index) >= constants->GetCount())
        return node;
    Constant* constant = constants->GetConstant(uint32_t(call->index));
    if (constant == nullptr || constant->tag != Constant::kMethodref)
        return node;
    auto* method = static_cast<ConstantMethodref*>(constant);
    ConstantNameAndType* nameAndType = constants->GetConstantNameAndType(method->nameAndTypeIndex);
    // The descriptor is compared as well as the name. valueOf(char[]) must stay: it gives the
    // characters of the array, while joining the array with + gives its identity text.
    if (nameAndType == nullptr ||
        constants->GetConstantClassName(method->classIndex) != wxS("java/lang/String") ||
        constants->GetConstantUtf8Text(nameAndType->nameIndex) != wxS("valueOf") ||
        constants->GetConstantUtf8Text(nameAndType->descriptorIndex) !=
            wxS("(Ljava/lang/Object;)Ljava/lang/String;"))
        return node;
    return call->args[0];
}

} // namespace

// javac keeps the enclosing instance of an inner class in a synthetic field this$N, and the
// one of that class in its own this$M: this.this$1.this$0 is Outer.this in the source.
wxString ByteCodeSourceWriterVisitor::OuterInstanceType(Instruction* node, int hops) const {
    // Returns the descriptor of the enclosing instance the node reads, or an empty text when it is
    // anything else. For this.this$1.this$0 the outer step recurses to this.this$1, which is
    // checked against the own class's fields, and then the descriptor of this$0 is the answer.
    // hops bounds the recursion.
    if (node == nullptr || node->opcode != kGetfield || hops > kMaxExpressionDepth)
        return wxString();
    auto* get = static_cast<GetField*>(node);
    ConstantFieldref* field = constants->GetConstantFieldref(uint32_t(get->index));
    if (field == nullptr)
        return wxString();
    ConstantNameAndType* nameAndType = constants->GetConstantNameAndType(field->nameAndTypeIndex);
    if (nameAndType == nullptr)
        return wxString();
    const wxString& name = constants->GetConstantUtf8Text(nameAndType->nameIndex);
    const wxString& descriptor = constants->GetConstantUtf8Text(nameAndType->descriptorIndex);
    // The prefix must be followed by at least one character, and the loop below demands that they
    // are digits, so a field named this$x is taken for an ordinary one.
    if (!name.StartsWith(wxS("this$")) || name.length() == 5 || !descriptor.StartsWith(wxS("L")))
        return wxString();
    for (size_t i = 5; i < name.length(); ++i)
        if (name[i] < wxS('0') || name[i] > wxS('9'))
            return wxString();
    if (IsThis(get->objectref)) {
        // The first step must be this class's own synthetic field, not a field so named.
        if (GetClassName(field->classIndex) != classFile->thisClassName)
            return wxString();
        // The field's flags are available because it belongs to the class being written. A field
        // with the right name and type that is not synthetic was declared in the source and keeps
        // its name.
        for (Field* own : classFile->fields)
            if (own != nullptr && own->nameIndex == nameAndType->nameIndex &&
                own->descriptorIndex == nameAndType->descriptorIndex)
                return (own->accessFlags & kAccSynthetic) != 0 ? descriptor : wxString();
        return wxString();
    }
    // For a further step the shape of the name has to do, since the field belongs to an outer
    // class. The chain below it must itself lead back to this.
    return OuterInstanceType(get->objectref, hops + 1).IsEmpty() ? wxString() : descriptor;
}

namespace {

// The signature is used without its leading L and closing semicolon, so it must be longer than
// these two characters for a name to be left.
bool StandsForItsSuperType(const ClassFile* member) {
    return member != nullptr && member->anonymousCreationKnown && member->anonymousTypeSignature.length() > 2;
}

} // namespace

// Replaces the name of an anonymous class by that of its super type and leaves other names alone.
// If Outer$1 has the type "LBase;", the result is Base. The index is built on the first call and
// kept, so members added to innerClasses later would not be found through it.
wxString ByteCodeSourceWriterVisitor::AnonymousWrittenName(wxString name) {
    // An anonymous class has no name in Java; a variable of it has its super type. The members
    // are taken in order, each compared with the name the ones before left.
    const PtrList<ClassFile>& members = classFile->innerClasses;
    if (!anonymousMembers) {
        anonymousMembers.reset(new StringToValueMap<uint32_t>());
        anonymousMembers->SetBucketCount(members.GetCount() * 2 + 1);
        // Goes from the last member to the first, so that of several members with one name the
        // earliest is the one remembered. Positions are stored one higher, which leaves 0 to mean
        // "not there".
        for (uint32_t i = members.GetCount(); i > 0; --i)
            if (StandsForItsSuperType(members[i - 1]))
                anonymousMembers->Put(members[i - 1]->thisClassName, i);
    }
    for (uint32_t from = 0; from < members.GetCount();) {
        uint32_t at = anonymousMembers->Get(name);
        if (at == 0)
            break;
        // Past a member taken already the first of that name is no answer; look further on.
        for (at = at - 1 < from ? from : at - 1; at < members.GetCount(); ++at)
            if (StandsForItsSuperType(members[at]) && members[at]->thisClassName == name)
                break;
        // The name occurs only among members already passed, so no later one can change it.
        if (at == members.GetCount())
            break;
        const wxString& signature = members[at]->anonymousTypeSignature;
        name = signature.Mid(1, signature.length() - 2);
        // Moves past the member just used. As the start grows with each round the loop ends even
        // if two classes name each other as super type.
        from = at + 1;
    }
    return name;
}

// Finds the inner class with this internal name, or null. The table is filled on the first call
// and then reused, so innerClasses should be complete by the time a creation is written.
ClassFile* ByteCodeSourceWriterVisitor::FindMemberClass(const wxString& name) {
    if (!memberClasses) {
        memberClasses.reset(new StringToValueMap<ClassFile*>());
        memberClasses->SetBucketCount(classFile->innerClasses.GetCount() * 2 + 1);
        for (ClassFile* member : classFile->innerClasses)
            if (member != nullptr)
                memberClasses->Put(member->thisClassName, member);
    }
    return memberClasses->Get(name);
}

// For an inner member class that needs an enclosing instance, returns the internal name of its
// outer class and stores the simple name. An empty result means that no such instance is passed;
// simpleName should be ignored then. PrintInvocation and WriteCreation use it to find the argument
// that the source does not show.
wxString ByteCodeSourceWriterVisitor::InnerMemberOuter(const wxString& name, wxString* simpleName) const {
    const AttributeInnerClasses* innerClasses = classFile->GetInnerClassesAttribute();
    if (innerClasses == nullptr)
        return wxString();
    const auto& rows = innerClasses->classes;
    if (!innerRows) {
        innerRows.reset(new StringToValueMap<uint32_t>());
        innerRows->SetBucketCount(rows.GetSize() * 2 + 1);
        try {
            // The counter is a member, so rows are indexed in order and the count stays at the row
            // that raised. The rows before it remain usable from the index.
            for (; innerRowsIndexed < rows.GetSize(); ++innerRowsIndexed) {
                const Classes* row = rows[innerRowsIndexed];
                if (row == nullptr)
                    continue;
                const wxString& inner = constants->GetConstantClassName(row->innerClassInfoIndex);
                // Keeps the first row for a name, the same one a scan from the start would reach.
                if (!innerRows->Contains(inner))
                    innerRows->Put(inner, innerRowsIndexed + 1);
            }
        } catch (Exception* e) {
            // The scan below reaches this row again and raises as it always did.
            std::unique_ptr<Exception> owned(e);
        }
    }
    // A name in the index starts the scan right at its row. For any other the scan starts at the
    // first row not indexed; once the index is complete that lies past the end and the loop does
    // not run.
    uint32_t first = innerRows->Get(name);
    for (uint32_t i = first != 0 ? first - 1 : innerRowsIndexed; i < rows.GetSize(); ++i) {
        const Classes* row = rows[i];
        if (row == nullptr || constants->GetConstantClassName(row->innerClassInfoIndex) != name)
            continue;
        // Static, interface, enum and annotation members have no enclosing instance; local
        // and anonymous classes (no outer class) are written elsewhere.
        if (row->outerClassInfoIndex == 0 || row->innerNameIndex == 0 ||
            (row->innerAccessFlags & (kAccEnum | kAccAnnotation | kAccInterface | kAccStatic)) != 0)
            return wxString();
        *simpleName = constants->GetConstantUtf8Text(row->innerNameIndex);
        // An inner class without a usable simple name is treated as having no enclosing instance,
        // because "o.new" could not be written for it.
        return simpleName->empty() ? wxString() : constants->GetConstantClassName(row->outerClassInfoIndex);
    }
    return wxString();
}

// Tells whether Java would supply the instance by itself, so that it need not be written. That
// holds for this when it is of the outer class, and for Outer.this reached through this$N. The
// result decides between Inner(a) and o.new Inner(a), and between super(a) and o.super(a).
bool ByteCodeSourceWriterVisitor::IsOwnOuterInstance(Instruction* node, const wxString& outer,
                                                     bool constructorCall) const {
    if (IsThis(node))
        return classFile->thisClassName == outer;
    // The type must match too: an enclosing instance further out or of another class is not the
    // one the inner class expects.
    if (!OuterInstanceType(node, 0).IsEmpty())
        return OuterInstanceType(node, 0) == wxS("L") + outer + wxS(";");
    // this(...) and super(...) of an inner class's constructor pass its enclosing instance
    // parameter on, before it is stored in this$0.
    wxString simpleName;
    // Slot 1 holds the first parameter of a constructor. This way is open to constructor calls
    // alone; elsewhere the same load is left to be written out.
    return constructorCall && node != nullptr && node->opcode == kAload &&
           static_cast<IndexInstruction*>(node)->index == 1 &&
           InnerMemberOuter(classFile->thisClassName, &simpleName) == outer;
}

// The constructor of an inner member class gets its enclosing instance as the first
// parameter, which the source does not declare: its loads are Outer.this.
wxString ByteCodeSourceWriterVisitor::OuterInstanceParameter(Instruction* node) const {
    // Without a method being written there is no constructor to look at. The load must be of slot
    // 1 in a constructor, the place of the first parameter after this.
    if (method == nullptr || node == nullptr || node->opcode != kAload ||
        static_cast<IndexInstruction*>(node)->index != 1 || (method->accessFlags & kAccStatic) != 0 ||
        constants->GetConstantUtf8Text(method->nameIndex) != wxS("<init>"))
        return wxString();
    wxString simpleName;
    wxString outer = InnerMemberOuter(classFile->thisClassName, &simpleName);
    // The descriptor must begin with the outer class. Without this test an ordinary first
    // parameter would be printed as Outer.this.
    if (outer.empty() ||
        !constants->GetConstantUtf8Text(method->descriptorIndex).StartsWith(wxS("(L") + outer + wxS(";")))
        return wxString();
    return outer;
}

// The name check separates an instance method from a static one, where slot 0 is a parameter or a
// local variable like any other.
bool ByteCodeSourceWriterVisitor::IsThis(Instruction* node) const {
    return node != nullptr && node->opcode == kAload && static_cast<IndexInstruction*>(node)->index == 0 &&
           GetLocalVariableName(0, node->offset) == wxS("this");
}

void ByteCodeSourceWriterVisitor::WriteInvokeDynamic(Instruction* instruction) {
    auto* node = static_cast<InvokeDynamic*>(instruction);
    switch (node->kind) {
    case InvokeDynamic::kConcat:
    case InvokeDynamic::kConcatPlain:
        PrintConcatenation(node);
        break;
    case InvokeDynamic::kLambda:
        PrintLambda(node);
        break;
    default:
        PrintCallSite(node);
        break;
    }
}

// The recipe of makeConcatWithConstants holds the literal text, \1 where an operand goes and
// \2 where the next static argument goes; makeConcat joins its operands alone. Adjacent text
// is merged into one literal. The chain is left-associative like Java's +, so it must start
// with a string: "" is put in front when neither of the first two parts is one.
void ByteCodeSourceWriterVisitor::PrintConcatenation(InvokeDynamic* node) {
    uint16_t line = node->lineNumber;
    // Four lists run in parallel, one entry per part of the chain, so whatever adds a part has to
    // add to all of them. A literal has a null operand; an operand has an empty literal.
    List<Instruction*> operands; // null where the part is the literal at the same position
    wxArrayString literals;
    List<bool> booleans; // whether the call site takes the operand as a boolean
    List<wxChar> types;  // the call site's int-like type of the operand, or 0
    auto isBoolean = [node](uint32_t arg) {
        return arg < node->parameterSignatures.GetCount() && node->parameterSignatures[arg] == wxS("Z");
    };
    auto typeOf = [node](uint32_t arg) {
        // The letter is taken from the call site's signature, not from the operand: it tells a
        // char from an int that the byte code holds alike. Longer types and missing ones give 0,
        // for which no cast is written.
        const wxString* type =
            arg < node->parameterSignatures.GetCount() ? &node->parameterSignatures[arg] : nullptr;
        return type != nullptr && type->length() == 1 ? static_cast<wxChar>((*type)[0]) : wxChar(0);
    };
    if (node->kind == InvokeDynamic::kConcatPlain) {
        for (uint32_t arg = 0; arg < node->args.GetCount(); ++arg) {
            operands.Add(ConcatOperand(node->args[arg], constants));
            literals.Add(wxString());
            booleans.Add(isBoolean(arg));
            types.Add(typeOf(arg));
        }
    } else {
        // Static argument 0 is the recipe, and the constants it refers to follow from 1 on. A
        // recipe "a=\1, b=\1" yields the literal a=, operand 0, the literal ", b=" and operand 1.
        ConstantString* recipeConstant = constants->GetConstantString(node->staticArguments[0]);
        const wxString& recipe = constants->GetConstantUtf8Text(recipeConstant->stringIndex);
        uint32_t nextArg = 0;
        uint32_t nextConstant = 1;
        wxString text;
        bool inText = false;
        for (wxUniChar c : recipe) {
            if (c == wxUniChar(1)) {
                if (nextArg >= node->args.GetCount())
                    throw new DeserializationException(wxS("Concatenation recipe with too many operands"));
                // Text gathered so far becomes a part of its own before the operand, which keeps
                // the order of the recipe.
                if (inText) {
                    operands.Add(nullptr);
                    literals.Add(text);
                    booleans.Add(false);
                    types.Add(wxChar(0));
                    text.clear();
                    inText = false;
                }
                booleans.Add(isBoolean(nextArg));
                types.Add(typeOf(nextArg));
                operands.Add(ConcatOperand(node->args[nextArg++], constants));
                literals.Add(wxString());
            } else if (c == wxUniChar(2)) {
                if (nextConstant >= node->staticArguments.GetSize())
                    throw new DeserializationException(wxS("Concatenation recipe with too many constants"));
                text += RecipeConstantText(constants, node->staticArguments[nextConstant++]);
                // Set even for a constant with empty text, so that an empty literal still becomes
                // a part and the chain keeps its string.
                inText = true;
            } else {
                text += c;
                inText = true;
            }
        }
        // Text after the last operand has nothing behind it to trigger the flush in the loop.
        if (inText) {
            operands.Add(nullptr);
            literals.Add(text);
            booleans.Add(false);
            types.Add(wxChar(0));
        }
        // Operands left over would be missing from the output, so a recipe that does not use them
        // up raises.
        if (nextArg != node->args.GetCount())
            throw new DeserializationException(wxS("Concatenation recipe with too few operands"));
    }
    uint32_t count = operands.GetCount();
    bool firstIsString =
        count > 0 && (operands[0] == nullptr || IsStringTyped(operands[0], constants, localVariables));
    bool secondIsString =
        count > 1 && (operands[1] == nullptr || IsStringTyped(operands[1], constants, localVariables));
    // With two ints i and j in front, i + j + "x" would add them first. Putting "" before them
    // makes every + a string operation: "" + i + j + "x". For i + "x" the second part already does
    // that.
    bool emptyFirst = !firstIsString && !secondIsString;
    if (emptyFirst) {
        printer->PrintStringLiteral(line, wxS("\"\""));
        lastLine = line;
    }
    // Every part but the first of the printed chain counts as a right operand, so a sum among the
    // operands keeps its parentheses: "a" + (b + c). Without them its values would be joined one
    // by one.
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0 || emptyFirst)
            Print(lastLine, wxS(" + "));
        if (operands[i] == nullptr) {
            printer->PrintStringLiteral(lastLine, wxS("\"") + literals[i] + wxS("\""));
        } else if (!booleans[i] || !PrintBooleanValue(operands[i])) {
            // A widened value's text is that of its wide type: 65.0, not A or 65.
            if (operands[i]->widenedTo != 0)
                VisitCast(operands[i], wxChar(operands[i]->widenedTo), kPriorityAdditive, i > 0 || emptyFirst);
            else if (!PrintIntLikeConversion(operands[i], types[i], kPriorityAdditive))
                VisitOperand(operands[i], kPriorityAdditive, i > 0 || emptyFirst);
        }
    }
}

// A value the byte code holds as an int where Java has a boolean: the constants 1 and 0, and
// the conditional c ? 1 : 0 a condition's value is built as. False for any other value.
bool ByteCodeSourceWriterVisitor::IsBooleanValued(Instruction* value, int depth) const {
    // Looks at the value without printing it, so that PrintBooleanValue can decide before it
    // writes anything. The depth parameter bounds the recursion, which does not go through Visit;
    // beyond the limit the answer is false.
    if (value == nullptr || depth > kMaxExpressionDepth)
        return false;
    if (IsIntConstant(value))
        return (static_cast<IConst*>(value)->value & ~1) == 0;
    if (value->opcode == TERNARYOP) {
        auto* conditional = static_cast<TernaryOperator*>(value);
        // Two constants must be 1 and 0 in either order. With the same constant twice the
        // conditional does not stand for its condition, and the answer is false.
        if (IsIntConstant(conditional->value1) && IsIntConstant(conditional->value2)) {
            int32_t first = static_cast<IConst*>(conditional->value1)->value;
            int32_t second = static_cast<IConst*>(conditional->value2)->value;
            return (first & ~1) == 0 && (second & ~1) == 0 && first != second;
        }
        return IsBooleanValued(conditional->value1, depth + 1) && IsBooleanValued(conditional->value2, depth + 1);
    }
    if (value->opcode == BINARYOP && IsBitwise(static_cast<BinaryOperatorInstruction*>(value)->operator_)) {
        auto* binary = static_cast<BinaryOperatorInstruction*>(value);
        // Both sides must qualify: x | 1 with an int x is an integer operation even though 1 alone
        // could be true.
        return IsBooleanValued(binary->value1, depth + 1) && IsBooleanValued(binary->value2, depth + 1);
    }
    return value->GetReturnedSignature(constants, localVariables) == wxS("Z");
}

// An empty text for a missing reference matches no type, so IsBooleanStore answers false for it
// and the value is printed the ordinary way.
wxString ByteCodeSourceWriterVisitor::FieldDescriptor(int32_t fieldIndex) const {
    ConstantFieldref* reference = constants->GetConstantFieldref(uint32_t(fieldIndex));
    ConstantNameAndType* nameAndType =
        reference != nullptr ? constants->GetConstantNameAndType(reference->nameAndTypeIndex) : nullptr;
    return nameAndType != nullptr ? constants->GetConstantUtf8Text(nameAndType->descriptorIndex) : wxString();
}

// Prints the value and returns true when an int-typed value goes into a boolean target and can be
// written as a boolean. On false nothing has been printed and the caller has to write the value. A
// value that is already boolean takes that ordinary way.
bool ByteCodeSourceWriterVisitor::IsBooleanStore(Instruction* value, const wxString& target) {
    return target == wxS("Z") && value != nullptr &&
           value->GetReturnedSignature(constants, localVariables) != wxS("Z") && PrintBooleanValue(value);
}

// Needs one operand that is really typed boolean and is not a constant. In 1 | 0, or with values
// that could be read either way, nothing proves a boolean operation, and it is then printed as one
// on integers.
bool ByteCodeSourceWriterVisitor::IsBooleanBitwise(BinaryOperatorInstruction* node) const {
    auto isBoolean = [this](Instruction* operand) {
        return operand != nullptr && !IsIntConstant(operand) &&
               operand->GetReturnedSignature(constants, localVariables) == wxS("Z");
    };
    return IsBooleanValued(node) && (isBoolean(node->value1) || isBoolean(node->value2));
}

// Prints the operand as a boolean if it can be one; otherwise as an ordinary operand with the
// priorities given. The priorities are not used on the first way, since PrintBooleanValue brings
// its own parentheses where needed.
void ByteCodeSourceWriterVisitor::PrintBooleanOperand(Instruction* operand, uint8_t containerPriority,
                                                      bool rightOfBinary) {
    if (!PrintBooleanValue(operand))
        VisitOperand(operand, containerPriority, rightOfBinary);
}

bool ByteCodeSourceWriterVisitor::PrintBooleanValue(Instruction* value) {
    // Returns true after printing the value as a boolean, and false before printing anything, so
    // callers can go on to another form. The value must not be null.
    uint16_t line = value->lineNumber;
    // (a ? 1 : 0) | (b ? 1 : 0) is the boolean a | b
    if (value->opcode == BINARYOP && IsBitwise(static_cast<BinaryOperatorInstruction*>(value)->operator_) &&
        IsBooleanValued(value)) {
        // parenthesised whatever the context: + binds tighter than the three
        auto* binary = static_cast<BinaryOperatorInstruction*>(value);
        uint8_t priority = binary->GetPriority();
        Print(line, wxS("("));
        PrintBooleanOperand(binary->value1, priority, false);
        Print(lastLine, wxS(" ") + binary->operator_ + wxS(" "));
        PrintBooleanOperand(binary->value2, priority, true);
        Print(lastLine, wxS(")"));
        return true;
    }
    if (IsIntConstant(value) && (static_cast<IConst*>(value)->value & ~1) == 0) {
        PrintKeyword(line, static_cast<IConst*>(value)->value != 0 ? wxS("true") : wxS("false"));
        return true;
    }
    if (value->opcode != TERNARYOP)
        return false;
    auto* conditional = static_cast<TernaryOperator*>(value);
    if (!IsIntConstant(conditional->value1) || !IsIntConstant(conditional->value2)) {
        // c ? (a ? 1 : 0) : b, a conditional between booleans
        if (!IsBooleanValued(value))
            return false;
        // The whole conditional is parenthesised, ((c) ? a : b), because the caller's context is
        // not known here and a conditional binds looser than nearly every operator around it.
        Print(line, wxS("(("));
        VisitCondition(conditional->test);
        Print(lastLine, wxS(") ? "));
        PrintBooleanOperand(conditional->value1, kPriorityTernary, false);
        Print(lastLine, wxS(" : "));
        PrintBooleanOperand(conditional->value2, kPriorityTernary, true);
        Print(lastLine, wxS(")"));
        return true;
    }
    int32_t first = static_cast<IConst*>(conditional->value1)->value;
    int32_t second = static_cast<IConst*>(conditional->value2)->value;
    if ((first & ~1) != 0 || (second & ~1) != 0 || first == second)
        return false;
    // c ? 1 : 0 is the condition itself, written (c), and c ? 0 : 1 its negation, !(c). The test
    // above made sure that the constants differ and are 0 and 1, so the first one settles which it
    // is.
    Print(line, first == 1 ? wxS("(") : wxS("!("));
    VisitCondition(conditional->test);
    Print(lastLine, wxS(")"));
    return true;
}

// The operands of a StringBuilder chain, left to right; the first is null where the chain
// held one value only. As with the recipe of makeConcatWithConstants, the printed chain must
// start with a string ("" is put in front when neither of its first two operands is one), and
// a builder of one value is that value's text, "" + x (for a null String that is "null").
void ByteCodeSourceWriterVisitor::PrintBuilderConcatenation(BinaryOperatorInstruction* node) {
    // The chain leans to the left: for ((a + b) + c) the loop collects c and b and stops at a, and
    // the second list then turns the order round to a, b, c. Walking it in a loop means a long
    // concatenation does not use up the nesting depth of Visit.
    List<Instruction*> reversed;
    Instruction* left = node;
    while (IsBuilderConcatenation(left) && reversed.GetCount() < uint32_t(kMaxExpressionDepth)) {
        reversed.Add(static_cast<BinaryOperatorInstruction*>(left)->value2);
        left = static_cast<BinaryOperatorInstruction*>(left)->value1;
    }
    // The loop stopped at its limit with more of the chain to come. Printing what was collected
    // would lose operands, so it raises.
    if (IsBuilderConcatenation(left))
        throw new Exception(wxS("PrintBuilderConcatenation: concatenation too long"));
    List<Instruction*> operands;
    operands.Add(left);
    for (uint32_t i = reversed.GetCount(); i > 0; --i)
        operands.Add(reversed[i - 1]);
    bool firstIsString = operands[0] != nullptr && IsStringTyped(operands[0], constants, localVariables);
    bool secondIsString = operands.GetCount() > 1 && IsStringTyped(operands[1], constants, localVariables);
    // A null first operand stands for a builder of one value and calls for the "" as well.
    bool emptyFirst = operands[0] == nullptr || (!firstIsString && !secondIsString);
    uint16_t line = node->lineNumber;
    if (emptyFirst) {
        printer->PrintStringLiteral(line, wxS("\"\""));
        lastLine = line;
    }
    // Says whether something stands to the left already. It decides on the " + " and also makes
    // the operand a right one, so that a numeric sum inside the chain keeps its parentheses.
    bool printed = emptyFirst;
    for (Instruction* operand : operands) {
        if (operand == nullptr)
            continue;
        if (printed)
            Print(lastLine, wxS(" + "));
        // The node carries a mark when its int is to be read as a boolean; then 1 prints as true.
        // An unmarked operand, or one that has no boolean form, prints as it is.
        if (!operand->asBoolean || !PrintBooleanValue(operand))
            VisitOperand(operand, kPriorityAdditive, printed);
        printed = true;
    }
}

// A lambda's body lives in a synthetic lambda$ method of this class, which the class body
// does not show; the lambda is written as a call of it with the captured values first.
// Any other implementation method is written as a method reference.
void ByteCodeSourceWriterVisitor::PrintLambda(InvokeDynamic* node) {
    uint16_t line = node->lineNumber;
    // By the convention of the lambda bootstrap, static argument 1 is the handle of the method
    // that does the work and argument 2, read further down, is the method type with its type
    // variables filled in.
    ConstantMethodHandle* handle = constants->GetConstantMethodHandle(node->staticArguments[1]);
    uint32_t classIndex = 0;
    wxString implementationName = GetMethodName(handle->referenceIndex, &classIndex);
    wxString className = GetClassName(classIndex);
    wxString classDescriptor = className.StartsWith(wxS("[")) ? className : wxS("L") + className + wxS(";");
    bool ownClass = className == classFile->thisClassName;
    // The JVM's reference kinds: 5, 7 and 9 call a method on a receiver, 6 a static method, 8 a
    // constructor. With the receiver kinds the first captured value, if any, is the receiver and
    // not an argument.
    uint8_t kind = handle->referenceKind;
    uint32_t captured = node->args.GetCount();
    bool isStatic = kind == 6;
    bool receiverCaptured = (kind == 5 || kind == 7 || kind == 9) && captured > 0;

    if (!(ownClass && implementationName.StartsWith(wxS("lambda$")))) {
        // With nothing captured the method can be named by its class: Type::name, or Type::new for
        // a constructor.
        if ((kind == 6 || kind == 8) && captured == 0) {
            PrintTypeName(line, classDescriptor);
            Print(line, wxS("::"));
            if (kind == 8)
                PrintKeyword(line, wxS("new"));
            else
                Print(line, implementationName);
            return;
        }
        // One captured value is the receiver and goes before the colons: this::name, super::name
        // or an expression. With more than one captured value Java has no method reference, and
        // the code below writes a lambda that passes them on.
        if ((kind == 5 || kind == 7 || kind == 9) && captured <= 1) {
            if (captured == 0)
                PrintTypeName(line, classDescriptor);
            else if (kind == 7 && !ownClass && IsThis(node->args[0]))
                PrintKeyword(line, wxS("super"));
            else if (IsThis(node->args[0]))
                PrintKeyword(line, wxS("this"));
            else
                VisitOperand(node->args[0], kPriorityPrimary);
            Print(lastLine, wxS("::"));
            Print(lastLine, implementationName);
            return;
        }
    }

    // The lambda's own parameters are those of the instantiated functional method; their
    // names come from the implementation method's variables when this class has them.
    ConstantMethodType* instantiated = constants->GetConstantMethodType(node->staticArguments[2]);
    wxArrayString parameters;
    wxString returned;
    if (!Descriptor::SplitMethod(constants->GetConstantUtf8Text(instantiated->descriptorIndex),
                                 Descriptor::kDescriptor, parameters, returned))
        throw new DeserializationException(wxS("Invalid lambda descriptor"));
    Method* implementation = nullptr;
    // Methods of another class are not at hand, so their parameters get made-up names. Within this
    // class the descriptor is compared with the name, to tell overloads apart.
    if (ownClass) {
        ConstantMethodref* reference = constants->GetConstantMethodref(handle->referenceIndex);
        ConstantNameAndType* nameAndType = constants->GetConstantNameAndType(reference->nameAndTypeIndex);
        const wxString& descriptor = constants->GetConstantUtf8Text(nameAndType->descriptorIndex);
        for (Method* method : classFile->methods) {
            if (method != nullptr &&
                constants->GetConstantUtf8Text(method->nameIndex) == implementationName &&
                constants->GetConstantUtf8Text(method->descriptorIndex) == descriptor) {
                implementation = method;
                break;
            }
        }
    }
    // Finds the slot of the lambda's first own parameter in the implementation method. The
    // captured values come before it, and a long or double takes two slots: for a static method
    // that captures one long, the first own parameter is in slot 2.
    int32_t slot = isStatic || kind == 8 ? 0 : 1;
    for (uint32_t i = receiverCaptured ? 1 : 0; i < captured && i < node->parameterSignatures.GetCount();
         ++i) {
        const wxString& signature = node->parameterSignatures[i];
        slot += (signature == wxS("J") || signature == wxS("D")) ? 2 : 1;
    }
    wxArrayString names;
    for (size_t i = 0; i < parameters.GetCount(); ++i) {
        wxString name;
        if (implementation != nullptr) {
            LocalVariable* variable =
                implementation->localVariables.SearchLocalVariableWithIndexAndOffset(slot, 0);
            if (variable != nullptr && variable->nameIndex > 0)
                name = constants->GetConstantUtf8Text(uint32_t(variable->nameIndex));
        }
        // A missing name, or one that Java reserves, is replaced by arg and the position. The slot
        // moves on in any case, so that the next parameter is looked up in its own place.
        if (name.IsEmpty() || KeywordSet::Contains(name))
            name = wxString::Format(wxS("arg%u"), unsigned(i));
        names.Add(name);
        slot += (parameters[i] == wxS("J") || parameters[i] == wxS("D")) ? 2 : 1;
    }
    Print(line, wxS("("));
    for (size_t i = 0; i < names.GetCount(); ++i) {
        if (i > 0)
            Print(line, wxS(", "));
        Print(line, names[i]);
    }
    Print(line, wxS(") -> "));
    // The parameters and the arrow are already written. PrintLambdaBody prints nothing when it
    // returns false, so the call of the implementation method below can follow the arrow instead.
    if (implementation != nullptr && PrintLambdaBody(node, implementation, receiverCaptured))
        return;
    uint32_t first = 0;
    if (kind == 8) {
        PrintKeyword(line, wxS("new"));
        Print(line, wxS(" "));
        PrintTypeName(line, classDescriptor);
    } else {
        // A captured receiver other than this is written before the dot, a static method of
        // another class is qualified by its type, and a method called on this needs neither.
        if (receiverCaptured && !IsThis(node->args[0])) {
            VisitOperand(node->args[0], kPriorityPrimary);
            Print(lastLine, wxS("."));
        } else if (!ownClass && isStatic) {
            PrintTypeName(line, classDescriptor);
            Print(line, wxS("."));
        }
        // The receiver was captured as argument 0; it has been dealt with before the dot and must
        // not appear among the arguments.
        if (receiverCaptured)
            first = 1;
        if (isStatic)
            printer->PrintStaticMethodName(lastLine, implementationName);
        else
            Print(lastLine, implementationName);
    }
    Print(lastLine, wxS("("));
    // One flag serves both loops, so the comma between the last captured value and the first
    // parameter is right even if one of the groups is empty: (x) -> lambda$run$0(a, x).
    bool any = false;
    for (uint32_t i = first; i < captured; ++i) {
        if (any)
            Print(lastLine, wxS(", "));
        VisitOperand(node->args[i], kPriorityPrimary);
        any = true;
    }
    for (size_t i = 0; i < names.GetCount(); ++i) {
        if (any)
            Print(lastLine, wxS(", "));
        Print(lastLine, names[i]);
        any = true;
    }
    Print(lastLine, wxS(")"));
}

// No Java form: the bootstrap method is shown as if called with the call site's name and the
// operands, enough to read what the site does.
void ByteCodeSourceWriterVisitor::PrintCallSite(InvokeDynamic* node) {
    uint16_t line = node->lineNumber;
    wxString className = node->bootstrapClassName;
    // An unknown class leaves the method name unqualified, as does the class being written.
    if (!className.IsEmpty() && className != classFile->thisClassName) {
        PrintTypeName(line, className.StartsWith(wxS("[")) ? className : wxS("L") + className + wxS(";"));
        Print(line, wxS("."));
    }
    printer->PrintStaticMethodName(line, node->bootstrapName);
    lastLine = line;
    Print(line, wxS("("));
    // The name that the call site asks for is shown as a string in front of the operands.
    printer->PrintStringLiteral(line, wxS("\"") + node->name + wxS("\""));
    for (Instruction* arg : node->args) {
        Print(lastLine, wxS(", "));
        VisitOperand(arg, kPriorityPrimary);
    }
    Print(lastLine, wxS(")"));
}

namespace {


// A statement that Java allows as a lambda's expression body.
bool IsExpressionStatement(const Instruction* statement) {
    // The statement must not be null. PrintLambdaBody uses the answer to leave out the braces, and
    // IsDeclaredDiscardedValue to decide which values can stand alone as a statement.
    switch (statement->opcode) {
    case kInvokevirtual:
    case kInvokespecial:
    case kInvokeinterface:
    case kInvokestatic:
    case kInvokedynamic:
    case INVOKENEW:
    case ASSIGNMENT:
    case kPutfield:
    case kPutstatic:
    case PREINC:
    case POSTINC:
    case kIinc:
        return true;
    default:
        return false;
    }
}

} // namespace

// A value the byte code computes and drops (ecj keeps the computation of a local it never
// reads): Java takes only calls, assignments, increments and creations as statements, so any
// other value is declared into a local of its own.
bool ByteCodeSourceWriterVisitor::IsDeclaredDiscardedValue(const Instruction* statement) {
    // Besides the expression statements, stores are excepted too, as they print as assignments.
    // The test for them relies on the store opcodes lying together from kIstore to kSastore.
    if (statement == nullptr || statement->opcode != kPop)
        return false;
    const Instruction* value = static_cast<const Pop*>(statement)->objectref;
    return value != nullptr && !IsExpressionStatement(value) &&
           !(value->opcode >= kIstore && value->opcode <= kSastore) && value->opcode != DUPSTORE;
}

void ByteCodeSourceWriterVisitor::PrintDiscardedValue(Pop* pop) {
    Instruction* value = pop->objectref;
    // A value that may stand as a statement is printed alone. This branch also takes a pop without
    // a value, for which nothing is printed.
    if (!IsDeclaredDiscardedValue(pop)) {
        VisitOperand(value, kPriorityPrimary);
        return;
    }
    uint16_t line = value->lineNumber;
    wxString type = value->GetReturnedSignature(constants, localVariables);
    // X, Y and an empty text are not types that Java could declare, so the local is declared as
    // int. A longer text that is neither a class nor an array becomes Object.
    if (type == wxS("X") || type == wxS("Y") || type.empty())
        type = wxS("I");
    else if (type.length() > 1 && type[0] != wxS('L') && type[0] != wxS('['))
        type = wxS("Ljava/lang/Object;");
    PrintTypeName(line, type);
    // The offset of the pop in the name, as in discarded17, keeps the locals of several dropped
    // values apart.
    Print(line, wxString::Format(wxS(" discarded%d = "), int(pop->offset)));
    lastLine = line;
    VisitOperand(value, kPriorityAssignment);
}

// Replaces a load of a captured parameter by the expression that was captured, printed by the
// visitor of the enclosing code. Returns false with nothing printed for any other node, and Visit
// then writes that node itself.
bool ByteCodeSourceWriterVisitor::PrintCapturedValue(Instruction* load) {
    if (load->opcode != kIload && load->opcode != kAload && load->opcode != LOAD)
        return false;
    int32_t slot = static_cast<IndexInstruction*>(load)->index;
    // capturedSlots and capturedValues run in parallel, filled together by PrintLambdaBody.
    for (uint32_t i = 0; i < capturedSlots.GetCount(); ++i) {
        if (capturedSlots[i] == slot) {
            VisitThrough(*capturingVisitor, capturedValues[i]);
            return true;
        }
    }
    return false;
}

// "() -> { return e; }" => "() -> e", and so for a single expression statement; any other
// body is a block. False, with nothing printed, when the body was not rebuilt.
bool ByteCodeSourceWriterVisitor::PrintLambdaBody(InvokeDynamic* node, Method* implementation,
                                                  bool receiverCaptured) {
    // These tests come before anything is printed, since the caller writes a call of the method
    // instead when the answer is false. The depth limit keeps lambdas within lambdas from nesting
    // without end.
    if (implementation->failed || implementation->code == nullptr || lambdaDepth >= kMaxLambdaDepth)
        return false;
    FastSourceWriterVisitor body(printer, referenceMap, classFile, &implementation->localVariables, context);
    // The nesting depth is carried over, so that the body counts against the same limit as the
    // expression around it; a fresh count would let each lambda start from zero.
    body.depth = depth;
    body.lastLine = lastLine;
    body.lambdaDepth = lambdaDepth + 1;
    // Makes the body's Visit look up captured slots and print their values through this visitor,
    // whose variables they belong to.
    body.capturingVisitor = this;
    bool isStatic = (implementation->accessFlags & kAccStatic) != 0;
    int32_t slot = isStatic ? 0 : 1;
    for (uint32_t i = 0; i < node->args.GetCount(); ++i) {
        if (i == 0 && receiverCaptured) {
            // The captured receiver is this in the body; a lambda body always runs on this.
            if (!isStatic) {
                // In an instance method slot 0 is this. It is registered like a captured value, so
                // a load of it prints the receiver as the creating code names it.
                body.capturedSlots.Add(0);
                body.capturedValues.Add(node->args[0]);
            }
            continue;
        }
        body.capturedSlots.Add(slot);
        body.capturedValues.Add(node->args[i]);
        const wxString& signature = node->parameterSignatures[i];
        // The next parameter's slot is two further after a long or double. With a static method
        // that captures a long and an int, the slots are 0 and 2.
        slot += (signature == wxS("J") || signature == wxS("D")) ? 2 : 1;
    }
    PtrList<Instruction>& statements = implementation->instructions;
    Instruction* single = statements.GetCount() == 1 ? statements[0] : nullptr;
    List<ClassFile*> locals(2);
    // Looked up for a body of one statement alone, as several statements are written as a block in
    // any case.
    if (single != nullptr)
        body.CollectLocalClassesToDeclare(statements, 0, locals);
    if (!locals.IsEmpty()) {
        // A body that declares a local class is a block, however short.
        StatementWriter::WriteBlock(*printer, body, *classFile, *implementation, statements, false, 0);
    } else if (single != nullptr && single->opcode == XRETURN) {
        // The return keyword is dropped and its value stands for the body. The assignment priority
        // is loose enough to keep needless parentheses away from the value.
        body.VisitOperand(static_cast<ReturnInstruction*>(single)->valueref, kPriorityAssignment);
    } else if (single != nullptr && single->opcode == kPop) {
        body.VisitOperand(static_cast<Pop*>(single)->objectref, kPriorityAssignment);
    } else if (single != nullptr && IsExpressionStatement(single)) {
        body.Visit(single);
    } else if (statements.IsEmpty()) {
        body.Print(lastLine, wxS("{}"));
    } else {
        StatementWriter::WriteBlock(*printer, body, *classFile, *implementation, statements, false, 0);
    }
    // The body was printed by another visitor; taking over its last line lets the text after the
    // lambda go on from where the body ended.
    lastLine = body.lastLine;
    return true;
}

// "new Outer$1(this, a, x)" => "new Base(a) { ... }": the arguments the super constructor
// receives stay, the outer instance and the captured values go, and the class writer writes
// the body here. False, with nothing printed, when the class is not known as anonymous or
// its body cannot be written, so the plain creation is printed instead.
bool ByteCodeSourceWriterVisitor::PrintAnonymousCreation(InvokeNew* node) {
    // The class must be one of this class's inner classes and have its creation worked out
    // beforehand, since the argument positions used below are stored with it.
    ClassFile* anonymous = FindMemberClass(constants->GetConstantClassName(uint32_t(node->classIndex)));
    if (anonymous == nullptr || !anonymous->anonymousCreationKnown)
        return false;
    // The depth counts the bodies being written around this one. At the limit the plain creation
    // is printed instead of another nested body.
    const AnonymousCapture* current = context->capture;
    uint32_t anonymousDepth = current != nullptr ? current->depth + 1 : 0;
    if (anonymousDepth >= kMaxAnonymousDepth)
        return false;
    // The stored positions index this creation's arguments. Checking them here lets the code
    // below, and PrintCapturedField while the body is written, use them without a test.
    for (uint32_t position : anonymous->anonymousSuperArguments)
        if (position >= node->args.GetCount())
            return false;
    for (uint32_t position : anonymous->capturedFieldArguments)
        if (position >= node->args.GetCount())
            return false;

    uint16_t line = node->lineNumber;
    uint16_t startLine = lastLine;
    BasePrinter* target = printer;
    // The text goes into a buffer because writing the body can fail halfway. printer is exchanged
    // for that time, so each helper of this visitor writes into the buffer, and the output sees
    // either the complete creation or nothing.
    std::unique_ptr<BufferPrinter> buffer(printer->CreateBuffer());
    printer = buffer.get();
    bool written = false;
    try {
        PrintKeyword(line, wxS("new"));
        Print(line, wxS(" "));
        PrintAnonymousType(line, *anonymous);
        Print(lastLine, wxS("("));
        // The super class's enclosing instance is implicit when it is this or Outer.this.
        uint32_t first = 0;
        wxString simpleName;
        wxString outer = InnerMemberOuter(anonymous->superClassName, &simpleName);
        // The first of the kept arguments may be the enclosing instance of the super class; if it
        // is the writer's own, the list starts after it.
        if (!outer.empty() && !anonymous->anonymousSuperArguments.IsEmpty() &&
            IsOwnOuterInstance(node->args[anonymous->anonymousSuperArguments[0]], outer, false))
            first = 1;
        for (uint32_t i = first; i < anonymous->anonymousSuperArguments.GetCount(); ++i) {
            if (i > first)
                Print(lastLine, wxS(", "));
            VisitOperand(node->args[anonymous->anonymousSuperArguments[i]], kPriorityPrimary);
        }
        Print(lastLine, wxS(")"));
        // Links the creation, its class and this visitor to the captures around it.
        // PrintCapturedField walks this chain to find the values. The entry lives on the stack, so
        // the body has to be written before this block ends.
        AnonymousCapture entry{anonymous, node, this, current, anonymousDepth};
        CaptureScope scope(*context, &entry);
        ClassWriter::WriteAnonymousClassBody(*printer, *referenceMap, *context, *anonymous, anonymousDepth);
        written = true;
    } catch (Exception* e) {
        // The failure ends here: the exception is deleted and written stays false, which leads to
        // the plain creation.
        delete e;
    }
    // Put back before either way out; the buffer is destroyed at the end of the function and must
    // not remain the printer.
    printer = target;
    if (!written) {
        // The helpers moved lastLine while they wrote into the buffer. As that text is dropped,
        // the line from before it is restored.
        lastLine = startLine;
        return false;
    }
    printer->AppendBuffer(buffer.get());
    return true;
}

// The type after "new": the super class, or the interface of a direct Object subclass, with
// the type arguments of the class's generic signature when it has one.
void ByteCodeSourceWriterVisitor::PrintAnonymousType(uint16_t line, const ClassFile& anonymous) {
    // A class signature is the super class followed by the interfaces. For
    // "Ljava/lang/Object;Ljava/util/Comparator<Ljava/lang/String;>;" the Object part is skipped
    // and Comparator<String> is printed. Without a usable signature the plain type from
    // anonymousTypeSignature is written.
    const AttributeSignature* signature = anonymous.GetSignatureAttribute();
    if (signature != nullptr) {
        const wxString& text = anonymous.constantPool.GetConstantUtf8Text(signature->signatureIndex);
        // A signature that starts with its own type parameters does not begin with the super
        // class, so it is not used here.
        if (!text.StartsWith(wxS("<"))) {
            uint32_t length = uint32_t(text.length());
            // Called without a printer the walk prints nothing and gives the position after the
            // type, which is the start of the first interface.
            uint32_t superEnd = ReferenceWriter::WalkTypeSignature(nullptr, text, 0);
            uint32_t start = 0;
            uint32_t end = superEnd;
            if (text.StartsWith(wxS("Ljava/lang/Object;")) && superEnd < length) {
                start = superEnd;
                end = ReferenceWriter::WalkTypeSignature(nullptr, text, start);
            }
            // The walk must have moved forward and stayed within the text, otherwise the plain
            // type is printed.
            if (end > start && end <= length) {
                SignatureWriter::WriteSignature(*printer, *referenceMap, *classFile, text, end, start);
                lastLine = line;
                return;
            }
        }
    }
    PrintTypeName(line, anonymous.anonymousTypeSignature);
}

// "this.val$x" in an anonymous class's body, or "this.this$1.val$x" in a class nested in
// it => the value the creation captured.
bool ByteCodeSourceWriterVisitor::PrintCapturedField(GetField* node) {
    // Without an entry no class body with captured values is being written, and a field is just a
    // field. In the cases that return false nothing has been printed, so WriteAccess can go on to
    // its other forms.
    if (context->capture == nullptr)
        return false;
    Instruction* object = node->objectref;
    // Steps through the enclosing instances, each of which must be a this$ field, until something
    // other than a field is left. A field of any other name means the object is an ordinary one.
    while (object != nullptr && object->opcode == kGetfield) {
        const ConstantFieldref* outer =
            constants->GetConstantFieldref(uint32_t(static_cast<GetField*>(object)->index));
        const ConstantNameAndType* outerName =
            outer != nullptr ? constants->GetConstantNameAndType(outer->nameAndTypeIndex) : nullptr;
        if (outerName == nullptr ||
            !constants->GetConstantUtf8Text(outerName->nameIndex).StartsWith(wxS("this$")))
            return false;
        object = static_cast<GetField*>(object)->objectref;
    }
    if (!IsThis(object))
        return false;
    const ConstantFieldref* fieldref = constants->GetConstantFieldref(uint32_t(node->index));
    if (fieldref == nullptr)
        return false;
    // The field's class picks the entry: in a nested body the field may belong to any of the
    // classes around it, so the chain is followed outwards until the owner is found.
    const wxString& owner = constants->GetConstantClassName(fieldref->classIndex);
    const AnonymousCapture* entry = context->capture;
    while (entry != nullptr && entry->anonymous->thisClassName != owner)
        entry = entry->outer;
    if (entry == nullptr)
        return false;
    const ConstantNameAndType* nameAndType = constants->GetConstantNameAndType(fieldref->nameAndTypeIndex);
    if (nameAndType == nullptr)
        return false;
    const wxString& fieldName = constants->GetConstantUtf8Text(nameAndType->nameIndex);
    if (fieldName.StartsWith(wxS("this$"))) {
        // "this.this$0" => "Outer.this"; an anonymous outer class has no name to write.
        const wxString& descriptor = constants->GetConstantUtf8Text(nameAndType->descriptorIndex);
        for (const AnonymousCapture* outer = context->capture; outer != nullptr; outer = outer->outer)
            if (descriptor == outer->anonymous->thisClassSignature)
                return false;
        if (!descriptor.StartsWith(wxS("L")))
            return false;
        PrintTypeName(node->lineNumber, descriptor);
        Print(node->lineNumber, wxS("."));
        PrintKeyword(node->lineNumber, wxS("this"));
        return true;
    }
    const ClassFile& anonymous = *entry->anonymous;
    // The names and the argument positions run in parallel, and the names are indexes into the
    // anonymous class's own constant pool. A field that is not in the list was declared in the
    // class itself and is printed as a field.
    for (uint32_t i = 0; i < anonymous.capturedFieldNames.GetCount(); ++i) {
        if (anonymous.constantPool.GetConstantUtf8Text(anonymous.capturedFieldNames[i]) != fieldName)
            continue;
        // The position leads from the field to the argument of the creation, and that expression
        // is what the source used inside the body.
        Instruction* value = entry->creation->args[anonymous.capturedFieldArguments[i]];
        // Raises instead of printing a name that would mean something else here. When the body
        // belongs to an anonymous class, PrintAnonymousCreation catches this and writes the plain
        // creation.
        if (HidesCapturedName(*entry->creator, value))
            throw new Exception(wxS("A captured variable is hidden by a local variable of the same name"));
        // The value belongs to the code around the creation, so that visitor, with its own
        // variables, has to print it.
        VisitThrough(*entry->creator, value);
        return true;
    }
    return false;
}

// Whether the captured value, a variable of the creating code, would print under a name one
// of this method's own variables has: the name would then stand for that variable.
bool ByteCodeSourceWriterVisitor::HidesCapturedName(ByteCodeSourceWriterVisitor& creator,
                                                    Instruction* value) {
    // Only loads of variables can clash by name; this has no name to hide. The range test relies
    // on the load opcodes lying together from kIload to kAload.
    if (value == nullptr || localVariables == nullptr ||
        !((value->opcode >= kIload && value->opcode <= kAload) || value->opcode == LOAD) ||
        creator.IsThis(value))
        return false;
    wxString name = creator.GetLocalVariableName(static_cast<IndexInstruction*>(value)->index, value->offset);
    // Compares with the variables of the whole method, wherever they are in scope, so a clash is
    // reported even if the two would not meet at this point.
    for (uint32_t i = 0; i < localVariables->GetCount(); ++i) {
        LocalVariable* variable = localVariables->Get(i);
        if (variable != nullptr && variable->nameIndex > 0 &&
            constants->GetConstantUtf8Text(uint32_t(variable->nameIndex)) == name)
            return true;
    }
    return false;
}

// The creator prints through this writer's printer: a body may be written into a buffer of
// its own, and the value belongs where the body reads it.
void ByteCodeSourceWriterVisitor::VisitThrough(ByteCodeSourceWriterVisitor& creator, Instruction* value) {
    // Lends this visitor's printer and line to the creator for one value and puts the printer back
    // on every way out. The creator goes on writing its own code afterwards, even after a failure,
    // and must not be left with a buffer that may be gone.
    BasePrinter* creatorPrinter = creator.printer;
    creator.printer = printer;
    creator.lastLine = lastLine;
    try {
        // The primary priority parenthesises a compound value, as it replaces a simple name:
        // x.length() with a + b captured for x needs (a + b). If the creator is itself a lambda's
        // body, its own Visit resolves the captures one level further out.
        creator.VisitOperand(value, kPriorityPrimary);
    } catch (...) {
        creator.printer = creatorPrinter;
        throw;
    }
    creator.printer = creatorPrinter;
    lastLine = creator.lastLine;
}

// ---------------------------------------------------------------------------------------
// Local classes


ClassFile* ByteCodeSourceWriterVisitor::FindLocalClass(const wxString& name) const {
    // Looks first among the classes inside this one and then among the classes whose bodies are
    // being written around it. The second search finds a local class that creates an instance of
    // itself or of one that encloses it.
    for (ClassFile* member : classFile->innerClasses)
        if (member != nullptr && member->localClassDeclarable && member->thisClassName == name)
            return member;
    for (const AnonymousCapture* entry = context->capture; entry != nullptr; entry = entry->outer)
        if (entry->anonymous->localClassDeclarable && entry->anonymous->thisClassName == name)
            return const_cast<ClassFile*>(entry->anonymous);
    return nullptr;
}

bool ByteCodeSourceWriterVisitor::PrintLocalClassCreation(InvokeNew* node) {
    const wxString& name = constants->GetConstantClassName(uint32_t(node->classIndex));
    const ClassFile* local = FindLocalClass(name);
    if (local == nullptr)
        return false;
    // Every argument is one javac added (the outer instance, the captured values).
    uint16_t line = node->lineNumber;
    PrintKeyword(line, wxS("new"));
    Print(line, wxS(" "));
    PrintTypeName(line, local->thisClassSignature);
    // The arguments are left out as a whole: the declaration that PrintLocalClassDeclaration
    // writes refers to the captured variables by their names.
    Print(lastLine, wxS("()"));
    return true;
}

void ByteCodeSourceWriterVisitor::CollectLocalClassesToDeclare(PtrList<Instruction>& list, uint32_t index,
                                                               List<ClassFile*>& classes) const {
    // Gathers the local classes to declare in front of the statement at this index. The site is
    // compared by pointer, so a statement replaced after declarationSite was set would no longer
    // match. An index past the end adds nothing.
    if (index >= list.GetCount() || list[index] == nullptr)
        return;
    for (ClassFile* member : classFile->innerClasses)
        if (member != nullptr && member->localClassDeclarable && member->declarationSite == list[index])
            classes.Add(member);
}

void ByteCodeSourceWriterVisitor::PrintLocalClassDeclaration(ClassFile& local, PtrList<Instruction>& scope) {
    // A local class that only another one's body creates comes first: the method itself
    // never names it, and it would be left out.
    for (ClassFile* sibling : classFile->innerClasses) {
        // A sibling names the class it must precede in declaredBefore. Its own siblings come
        // before it in turn, through the recursion.
        if (sibling == nullptr || sibling == &local || !sibling->localClassDeclarable ||
            sibling->declaredBefore != &local)
            continue;
        // Each class is declared once, but a chain of them must not run down the stack.
        if (++siblingDepth > int(kMaxAnonymousDepth)) {
            // The exception leaves all the nested calls at once and skips their decrements, so the
            // count is reset here for later declarations.
            siblingDepth = 0;
            throw new Exception(wxS("Local classes nested too deep"));
        }
        PrintLocalClassDeclaration(*sibling, scope);
        --siblingDepth;
        // Ends the declaration of the sibling; ending that of the class itself is left to the
        // caller.
        printer->EndOfStatement();
    }
    // Searches the statements in order and stops at the first creation of the class. Its arguments
    // tell which values the captured fields stand for.
    InvokeNew* creation = nullptr;
    for (Instruction* statement : scope)
        if (creation == nullptr)
            LocalClassUses::Deep(statement, local, *constants, localVariables, &creation);
    const AnonymousCapture* current = context->capture;
    uint32_t localDepth = current != nullptr ? current->depth + 1 : 0;
    if (localDepth >= kMaxAnonymousDepth)
        throw new Exception(wxS("Local classes nested too deep"));
    // A creation with too few arguments for the stored positions can not supply the captured
    // values and is treated as if none had been found.
    for (uint32_t position : local.capturedFieldArguments)
        if (creation != nullptr && position >= creation->args.GetCount())
            creation = nullptr;
    // With no creation to take values from, the class is declared without a capture entry of its
    // own, and its captured fields are not replaced through one.
    if (creation == nullptr) {
        ClassWriter::WriteLocalClassDeclaration(*printer, *referenceMap, *context, local, localDepth);
        return;
    }
    // The same kind of entry as for an anonymous class, so that fields with captured values print
    // as the variables they were taken from. It must stay in place until the declaration has been
    // written.
    AnonymousCapture entry{&local, creation, this, current, localDepth};
    CaptureScope scopeGuard(*context, &entry);
    ClassWriter::WriteLocalClassDeclaration(*printer, *referenceMap, *context, local, localDepth);
}
