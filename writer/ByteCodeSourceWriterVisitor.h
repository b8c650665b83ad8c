// Printing of instruction trees as Java expressions and simple statements.
#pragma once

#include "classfile/Instruction.h"
#include "analysis/InvokeDynamic.h"
#include "printer/BasePrinter.h"
#include "util/StringToValueMap.h"
#include "writer/WriteContext.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>

class ClassFile;
class ConstantPool;
class LocalVariables;
class Method;
class ReferenceMap;

/// Prints one instruction tree through a printer: expressions, and the statements that are
/// single nodes (stores, returns, throws, increments, raw branches left by the structuring).
/// The statement writer derives from it and hands it every node that is not a statement.
///
/// Raises Exception ("DupLoad without DupStore", "local variable not found", or for a tree
/// nested deeper than kMaxExpressionDepth) and OutOfBoundException for bad constant indices;
/// the caller falls back to the byte code listing of the method.
class ByteCodeSourceWriterVisitor {
public:
    /// Whether a statement is a dropped value that is written as a declaration.
    static bool IsDeclaredDiscardedValue(const Instruction* statement);
    /// Nothing is owned; localVariables may be null (names then print as "???"). context is
    /// the writing of the unit the code belongs to; without one (code printed on its own) the
    /// visitor keeps a context of its own.
    ByteCodeSourceWriterVisitor(BasePrinter* printer, const ReferenceMap* referenceMap, ClassFile* classFile,
                                LocalVariables* localVariables, WriteContext* context = nullptr);
    ByteCodeSourceWriterVisitor(const ByteCodeSourceWriterVisitor&) = delete;
    ByteCodeSourceWriterVisitor& operator=(const ByteCodeSourceWriterVisitor&) = delete;
    virtual ~ByteCodeSourceWriterVisitor() = default;

    /// Prints instruction and returns the source line of the last text printed.
    virtual uint16_t Visit(Instruction* instruction);

    /// Prints "(", args from first on (an enclosing instance before them is implied),
    /// separated by ", ", and ")". Each argument is passed to the parameter of the method
    /// reference's descriptor at the same distance from the end, so leading arguments the
    /// writer dropped (an enum's name and ordinal) keep the alignment; an int constant given
    /// to a short, byte or char parameter prints in that type, since invocations, unlike
    /// assignments, do not narrow constants. Each other argument prints with the generic cast
    /// the generic-casts pass gave it, if any.
    void PrintArguments(uint16_t line, PtrList<Instruction>& args, uint32_t methodIndex, uint32_t first = 0);

    /// Prints a type given as a descriptor (arrays, primitives, classes as links).
    void PrintTypeName(uint16_t line, const wxString& descriptor);

    /// The method whose code is printed; its generic return type is what returns convert to.
    /// Null (the default) for code that belongs to no method of its own, such as field values.
    void SetMethod(const Method* method) { this->method = method; }

    /// Prints a value where it is stored, returned or passed, with the generic cast the
    /// generic-casts pass decided for it (see GenericCasts), if any. Operands binding more
    /// loosely than containerPriority are parenthesised (none with the default).
    void VisitConverted(Instruction* value, uint8_t containerPriority = 0xFF);

    /// The local classes declared right before list[index] (the local-class-declarations
    /// pass decided where each goes), in member order.
    void CollectLocalClassesToDeclare(PtrList<Instruction>& list, uint32_t index, List<ClassFile*>& classes) const;
    /// Prints the declaration of a local class, "class Name { ... }", after the local classes
    /// only its body creates; its captured values are those of its first creation in scope.
    void PrintLocalClassDeclaration(ClassFile& local, PtrList<Instruction>& scope);

protected:
    /// Prints a condition without the "if (...) goto" frame (IF, IFCMP, IFXNULL, COMPLEXIF);
    /// any other node is visited.
    uint16_t VisitCondition(Instruction* condition);
    /// Prints operand, in parentheses when it binds more loosely than its container (or as
    /// loosely, for the right operand of a binary operator).
    void VisitOperand(Instruction* operand, uint8_t containerPriority, bool rightOfBinary = false);
    /// Visits operand as (type) operand when cast is set: the widening conversion the byte
    /// code applied to it, or to int for a char that an int parameter takes.
    void VisitCast(Instruction* operand, wxChar type, uint8_t containerPriority, bool rightOfBinary = false);
    /// Whether a widened operand needs its cast where the other operand of a binary operator
    /// is other: true unless other already has the wider type, which promotes operand anyway.
    bool NeedsWideningCast(Instruction* operand, Instruction* other) const;
    /// The name of the local variable in slot at offset, or "???".
    wxString GetLocalVariableName(int32_t slot, int32_t offset) const;

    BasePrinter* printer;             ///< Receives the text, not owned
    const ReferenceMap* referenceMap; ///< Decides short or qualified type names, not owned
    ConstantPool* constants;          ///< The pool of classFile
    LocalVariables* localVariables;   ///< Variables of the method being printed, not owned, may be null
    ClassFile* classFile;             ///< The class being written, not owned
    const Method* method = nullptr;   ///< The method being written, not owned, may be null
    uint16_t lastLine = 0;            ///< Line of the last text printed
    int depth = 0;                    ///< Nesting of Visit calls, bounded by kMaxExpressionDepth

    // While a lambda's body is printed by a visitor of its own, the loads of the body's
    // captured parameters print the values the creating code captured, through its visitor.
    ByteCodeSourceWriterVisitor* capturingVisitor = nullptr; ///< Writer of the creating code, or null
    List<int32_t> capturedSlots;                             ///< Slots of the captured parameters
    List<Instruction*> capturedValues;                       ///< Their values, owned by the creating code
    int lambdaDepth = 0;                                     ///< Lambdas printed inside one another
    int siblingDepth = 0; ///< Local classes declared first for the one being declared
    WriteContext* context;                    ///< The writing of the unit, not owned
    std::unique_ptr<WriteContext> ownContext; ///< The context when none was given

    // Made on first use, so that a method creating thousands of member classes looks each up
    // by name instead of scanning them all per creation.
    std::unique_ptr<StringToValueMap<ClassFile*>> memberClasses; ///< Name to the last member of it
    /// Name to 1 + the position of the first anonymous member of it written as its super type.
    std::unique_ptr<StringToValueMap<uint32_t>> anonymousMembers;
    /// Name to 1 + the position of its first InnerClasses row, for the rows before
    /// innerRowsIndexed (a row whose names cannot be read ends the index there).
    mutable std::unique_ptr<StringToValueMap<uint32_t>> innerRows;
    mutable uint32_t innerRowsIndexed = 0;

private:
    // The literal overloads build the toolkit string here rather than in the caller's frame:
    // Visit recurses once per nesting level, and its frame must stay small.
    void Print(uint16_t line, const wxString& text);
    void Print(uint16_t line, const wxChar* text);
    void PrintKeyword(uint16_t line, const wxString& keyword);
    void PrintKeyword(uint16_t line, const wxChar* keyword);
    void PrintNumber(uint16_t line, const wxString& text);
    // The node writers Visit dispatches to, by kind of node.
    void WriteConstant(Instruction* instruction);
    void WriteLocal(Instruction* instruction);
    void WriteStore(Instruction* instruction);
    void WriteAccess(Instruction* instruction);
    void WriteCreation(Instruction* instruction);
    void WriteOperator(Instruction* instruction);
    void WriteTemporary(Instruction* instruction);
    void WriteSwitchExpression(SwitchExpression* node);
    void WriteControl(Instruction* instruction);
    void PrintIntConstant(IConst* node);
    void PrintLdc(Instruction* node, bool hexadecimal);
    void PrintBitwiseOperand(Instruction* operand, uint8_t containerPriority, bool rightOfBinary);
    /// Prints value converted to the int-like type target (a descriptor letter) where its own
    /// int-like type would not compile there or would select another overload; false, with
    /// nothing printed, when no conversion is needed.
    bool PrintIntLikeConversion(Instruction* value, wxChar target, uint8_t containerPriority);
    /// Prints a narrow constant argument in its parameter's type; false for any other.
    bool PrintNarrowedConstant(Instruction* arg, wxChar parameterType);
    /// "{ a, b }" of an initialiser whose array type is signature.
    void PrintInitialiserValues(InitArrayInstruction* node, const wxString& signature);
    void PrintStoreTarget(Instruction* target);
    void PrintFieldName(uint16_t line, int32_t fieldIndex);
    /// Tells the printer that the next text names the member (for go to declaration).
    void MarkMemberReference(uint32_t classIndex, const class ConstantNameAndType* nameAndType);
    void MarkMethodReference(uint32_t methodIndex);
    void PrintStaticField(uint16_t line, int32_t fieldIndex);
    void PrintInvocation(InvokeInstruction* node);
    void PrintIncrement(IncInstruction* node);
    void PrintBranch(BranchInstruction* node);
    void PrintBranchTarget(uint16_t line, int32_t target);
    wxString GetClassName(uint32_t classIndex) const;
    /// The generic type of the variable in slot at offset; empty when unknown.
    wxString GetLocalVariableType(int32_t slot, int32_t offset) const;
    /// The type of the generic cast the pass gave value (in this class's table), or null.
    const wxString* GenericCastType(const Instruction* value) const;
    void PrintGenericCast(Instruction* operand, const wxString& target, uint8_t containerPriority);
    // invokedynamic call sites, by the kind their bootstrap method gives them.
    void WriteInvokeDynamic(Instruction* instruction);
    void PrintConcatenation(InvokeDynamic* node);
    void PrintBuilderConcatenation(BinaryOperatorInstruction* node);
    bool PrintBooleanValue(Instruction* value);
    /// Whether PrintBooleanValue prints value, or value has the type boolean.
    bool IsBooleanValued(Instruction* value, int depth = 0) const;
    /// Descriptor of the field a field reference names, empty when the reference is invalid.
    wxString FieldDescriptor(int32_t fieldIndex) const;
    /// Prints value as a boolean and answers true when it is stored into a boolean target
    /// (a local or field of type "Z") and is an int the byte code computes it as.
    bool IsBooleanStore(Instruction* value, const wxString& target);
    /// Whether a bitwise operator joins booleans: both operands boolean-valued, one of them
    /// typed boolean.
    bool IsBooleanBitwise(BinaryOperatorInstruction* node) const;
    /// A dropped value: as a statement where Java takes it as one, else declared.
    void PrintDiscardedValue(Pop* pop);
    /// Prints an operand of a boolean &, | or ^ as a boolean.
    void PrintBooleanOperand(Instruction* operand, uint8_t containerPriority, bool rightOfBinary);
    void PrintLambda(InvokeDynamic* node);
    void PrintCallSite(InvokeDynamic* node);
    bool PrintLambdaBody(InvokeDynamic* node, Method* implementation, bool receiverCaptured);
    bool PrintCapturedValue(Instruction* load);
    bool IsThis(Instruction* node) const;
    wxString OuterInstanceParameter(Instruction* node) const;
    // Anonymous classes written where they are created.
    bool PrintAnonymousCreation(InvokeNew* node);
    /// "new Outer$1Local(this, x)" => "new Local()" for a local class the unit declares.
    bool PrintLocalClassCreation(InvokeNew* node);
    /// The declarable local class named name, among this class's members and the classes
    /// whose bodies are being written; null when there is none.
    ClassFile* FindLocalClass(const wxString& name) const;
    void PrintAnonymousType(uint16_t line, const ClassFile& anonymous);
    bool PrintCapturedField(GetField* node);
    void VisitThrough(ByteCodeSourceWriterVisitor& creator, Instruction* value);
    bool HidesCapturedName(ByteCodeSourceWriterVisitor& creator, Instruction* value);
    /// The descriptor of the enclosing instance node reads through synthetic this$N fields
    /// from this; empty when node is no such read.
    wxString OuterInstanceType(Instruction* node, int hops) const;
    wxString GetMethodName(uint32_t methodIndex, uint32_t* classIndex) const;
    /// The outer class of name when the class being written knows name as a non-static
    /// member class (simpleName receives its name), else empty.
    wxString InnerMemberOuter(const wxString& name, wxString* simpleName) const;
    /// The last member class of the class being written named name, or null.
    ClassFile* FindMemberClass(const wxString& name);
    /// name, or the super type of the anonymous member class of that name.
    wxString AnonymousWrittenName(wxString name);
    /// True when node is the instance of outer that an unqualified creation of one of its
    /// inner classes passes here: this or Outer.this, and in a constructorCall also the
    /// enclosing instance parameter of the constructor being written.
    bool IsOwnOuterInstance(Instruction* node, const wxString& outer, bool constructorCall) const;
};
