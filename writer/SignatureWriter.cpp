// Printing JVM descriptors and generic signatures as Java types, class headers and method
// headers.
#include "writer/SignatureWriter.h"

#include "util/DepthLimits.h"
#include "classfile/AccessFlags.h"
#include "classfile/ClassFile.h"
#include "printer/BufferPrinter.h"
#include "printer/VkLinkInfo.h"
#include "util/Exception.h"
#include "writer/ClassWriter.h"
#include "writer/KeywordSet.h"
#include "writer/ReferenceWriter.h"

#include <memory>

namespace {


// Turns descriptor and signature text into Java source by moving a position through the string.
// WriteSignature prints one type, calls itself for nested types and returns the position after it;
// SkipType finds such an end without printing, so a type can be measured, compared or dropped
// first. Loops over types take an unchanged position as "no type here" and then stop or raise.
// Text whose place or need is not yet known goes into a buffer and is appended later. Reading past
// the end yields 0, which matches no delimiter. The reference map decides how class names are
// written, so it must be filled beforehand.
wxChar At(const wxString& text, uint32_t position) {
    return position < text.length() ? static_cast<wxChar>(text[position].GetValue()) : 0;
}

// Maps a one-letter type code to its Java keyword. X and Y are also written as int. Null means the
// letter starts some other kind of type, which WriteSignature then tests for.
const wxChar* PrimitiveName(wxChar c) {
    switch (c) {
    case wxT('B'):
        return wxT("byte");
    case wxT('C'):
        return wxT("char");
    case wxT('D'):
        return wxT("double");
    case wxT('F'):
        return wxT("float");
    case wxT('I'):
    case wxT('X'):
    case wxT('Y'):
        return wxT("int");
    case wxT('J'):
        return wxT("long");
    case wxT('S'):
        return wxT("short");
    case wxT('V'):
        return wxT("void");
    case wxT('Z'):
        return wxT("boolean");
    default:
        return nullptr;
    }
}

// The end of the type starting at position, found without printing.
uint32_t SkipType(const wxString& signature, uint32_t position) {
    // The null map makes the walk add no references; only the returned position matters here.
    return ReferenceWriter::WalkTypeSignature(nullptr, signature, position);
}

// The position after formal type parameters ("<T:...>"), found without printing.
uint32_t SkipTypeParameters(const wxString& signature, uint32_t position) {
    // Without "<" there are no type parameters and the position comes back unchanged, so callers
    // need not test for them first.
    if (At(signature, position) != wxT('<'))
        return position;
    ++position;
    uint32_t length = signature.length();
    while (position < length && At(signature, position) != wxT('>')) {
        uint32_t start = position;
        while (position < length && At(signature, position) != wxT(':'))
            ++position;
        // One round per bound. In "T::Ljava/util/List;" the first colon is followed by another, so
        // no type is skipped for the empty class bound; the second colon leads to the List type.
        while (At(signature, position) == wxT(':')) {
            ++position;
            if (At(signature, position) != wxT(':'))
                position = SkipType(signature, position);
        }
        if (position == start)
            break;
    }
    // Steps over the closing ">", but stays at the end of the text when the list is cut off.
    return position < length ? position + 1 : position;
}

} // namespace

// Takes the text after the last separating "$", searching from the end. "a/Outer$Inner" has its
// "$" at index 7, so i is 8 and the result is "Inner"; "Gen$$Proxy" gives "$Proxy". A trailing "$"
// does not split the name, which would otherwise leave it empty.
wxString SignatureWriter::GetSimpleClassName(const wxString& internalName) {
    int slash = internalName.Find(wxT('/'), true);
    size_t start = slash != wxNOT_FOUND ? size_t(slash) + 1 : 0;
    // A "$" that starts the name, or follows another, is part of it ($Proxy).
    for (size_t i = internalName.length(); i > start + 1; --i)
        if (internalName[i - 1] == wxT('$') && internalName[i - 2] != wxT('$') && i < internalName.length())
            return internalName.Mid(i);
    return internalName.Mid(start);
}

// The name a class is declared with, also used for its constructors so that the two agree. A
// recorded local class name wins over anything derived from the internal name.
wxString SignatureWriter::GetDeclaredName(const ClassFile& classFile) {
    if (!classFile.localClassName.empty())
        return classFile.localClassName;
    // A top-level class is named as written, "$" and all (shaded $ClassWriter, Gen$Proxy).
    if (!classFile.isInnerClass) {
        // Only the package is cut off: "p/Gen$Proxy" stays "Gen$Proxy", where GetSimpleClassName
        // would return "Proxy".
        int slash = classFile.thisClassName.Find(wxT('/'), true);
        return slash != wxNOT_FOUND ? classFile.thisClassName.Mid(size_t(slash) + 1) : classFile.thisClassName;
    }
    return GetSimpleClassName(classFile.thisClassName);
}

// Prints the single type at position and returns the position after it. Only text before length is
// read. Type arguments and wildcard bounds are printed by recursion with depth raised by one.
uint32_t SignatureWriter::WriteSignature(BasePrinter& printer, const ReferenceMap& referenceMap,
                                         const ClassFile& classFile, const wxString& signature,
                                         uint32_t length, uint32_t position, uint32_t depth) {
    // Bounds the recursion, so deeply nested type arguments raise an exception instead of
    // exhausting the stack.
    if (depth > kMaxSignatureDepth)
        throw new SignatureFormatException(signature);
    // A length beyond the text is cut back, because the lambda below checks positions against
    // length alone before indexing.
    if (length > signature.length())
        length = signature.length();
    auto at = [&](uint32_t p) -> wxChar {
        return p < length ? static_cast<wxChar>(signature[p].GetValue()) : 0;
    };

    // Java writes the brackets after the element type, so they are only counted here and printed
    // at the end: "[[I" becomes "int[][]".
    uint32_t dimensions = 0;
    while (at(position) == wxT('[')) {
        ++dimensions;
        ++position;
    }
    wxChar c = at(position);
    // Tested first because these codes are complete in one letter; no terminator has to be
    // consumed.
    if (const wxChar* primitive = PrimitiveName(c)) {
        printer.PrintKeyword(0, primitive);
        ++position;
    } else if (c == wxT('*')) {
        printer.Print(0, wxT("?"));
        ++position;
    } else if (c == wxT('+') || c == wxT('-')) {
        // A bounded wildcard: "+TT;" is written "? extends T" and "-TT;" is written "? super T".
        // The bound is a full type of its own, hence the recursive call.
        printer.PrintBuffer(0, wxT("? "), 2);
        printer.PrintKeyword(0, c == wxT('+') ? wxT("extends") : wxT("super"));
        printer.Print(0, wxT(" "));
        position =
            WriteSignature(printer, referenceMap, classFile, signature, length, position + 1, depth + 1);
    } else if (c == wxT('T')) {
        // A type variable such as "TKey;" prints "Key", the text between the leading T and the
        // semicolon. It is not a class, so it bypasses the reference map and gets no link.
        uint32_t start = ++position;
        while (position < length && at(position) != wxT(';'))
            ++position;
        printer.Print(0, signature.Mid(start, position - start));
        if (position < length)
            ++position;
    } else if (c == wxT('L')) {
        // The name stops at "<" as well as ";", so "Lp/Outer<TT;>.Inner;" yields "p/Outer" here
        // and leaves the rest to the loop below.
        uint32_t start = ++position;
        while (position < length && at(position) != wxT(';') && at(position) != wxT('<'))
            ++position;
        wxString name = signature.Mid(start, position - start);
        // The visible text may be shortened by the imports, while the link target keeps the full
        // internal name with ".class" added.
        printer.PrintTypeReference(0, ReferenceWriter::GetWrittenClassName(referenceMap, classFile, name),
                                   name + wxT(".class"));
        // Type arguments, then the nested classes of a parameterised type ("Outer<T>.Inner").
        for (;;) {
            if (at(position) == wxT('<')) {
                printer.Print(0, wxT("<"));
                ++position;
                bool first = true;
                // Arguments follow each other without a separator in the signature, so the commas
                // are added here: "<TK;TV;>" becomes "<K, V>".
                while (position < length && at(position) != wxT('>')) {
                    if (!first)
                        printer.PrintBuffer(0, wxT(", "), 2);
                    first = false;
                    uint32_t next = WriteSignature(printer, referenceMap, classFile, signature, length,
                                                   position, depth + 1);
                    // An argument that is no type would leave the position in place and repeat
                    // forever.
                    if (next == position)
                        break;
                    position = next;
                }
                if (at(position) == wxT('>'))
                    ++position;
                printer.Print(0, wxT(">"));
            }
            if (at(position) != wxT('.'))
                break;
            // The nested name is printed as it stands, because the outer class before it already
            // carries any qualification. The loop then returns to the top, since the nested class
            // may have type arguments of its own.
            printer.Print(0, wxT("."));
            uint32_t innerStart = ++position;
            while (position < length && at(position) != wxT(';') && at(position) != wxT('<') &&
                   at(position) != wxT('.'))
                ++position;
            printer.Print(0, signature.Mid(innerStart, position - innerStart));
        }
        if (at(position) == wxT(';'))
            ++position;
    } else {
        // No type starts here: nothing is printed, not even counted brackets. Unless brackets were
        // passed, the result equals the position given, which is what callers test for.
        return position;
    }
    // After the nested parts so that an array of Outer<T>.Inner reads Outer<T>.Inner[].
    for (uint32_t i = 0; i < dimensions; ++i)
        printer.PrintBuffer(0, wxT("[]"), 2);
    return position;
}

// Prints formal type parameters with their bounds and returns the position after ">".
// "<T:Ljava/lang/Object;>" becomes "<T>", while "<T:Ljava/lang/Object;:Ljava/lang/Runnable;>"
// keeps Object in front of " & ". Without "<" nothing is printed.
uint32_t SignatureWriter::WriteTypeParameters(const wxString& signature, BasePrinter& printer,
                                              const ReferenceMap& referenceMap, const ClassFile& classFile,
                                              uint32_t position) {
    uint32_t length = signature.length();
    if (At(signature, position) != wxT('<'))
        return position;
    printer.Print(0, wxT("<"));
    ++position;
    bool first = true;
    while (position < length && At(signature, position) != wxT('>')) {
        uint32_t nameStart = position;
        while (position < length && At(signature, position) != wxT(':'))
            ++position;
        if (!first)
            printer.PrintBuffer(0, wxT(", "), 2);
        first = false;
        printer.Print(0, signature.Mid(nameStart, position - nameStart));
        // A class bound (empty for "T::I"), then interface bounds. Object alone says nothing,
        // but before another bound it decides the erasure and stays.
        std::unique_ptr<BufferPrinter> bounds(printer.CreateBuffer());
        bool anyBound = false;
        while (At(signature, position) == wxT(':')) {
            ++position;
            // The class bound is empty; going round again reads the interface bound after the
            // second colon.
            if (At(signature, position) == wxT(':'))
                continue;
            // The end is needed before printing, both to compare the whole bound with Object and
            // to see whether another bound follows.
            uint32_t end = SkipType(signature, position);
            if (end == position)
                break;
            bool onlyObject = signature.Mid(position, end - position) == wxT("Ljava/lang/Object;") &&
                              At(signature, end) != wxT(':');
            if (!onlyObject || anyBound) {
                if (anyBound)
                    bounds->PrintBuffer(0, wxT(" & "), 3);
                anyBound = true;
                // Starts at depth 1 because the bound is already nested inside the parameter list.
                WriteSignature(*bounds, referenceMap, classFile, signature, length, position, 1);
            }
            position = end;
        }
        // Decided only after all bounds are read: when a lone Object was dropped the buffer is
        // empty and "extends" must not appear.
        if (!bounds->End()) {
            printer.Print(0, wxT(" "));
            printer.PrintKeyword(0, wxT("extends"));
            printer.Print(0, wxT(" "));
            printer.AppendBuffer(bounds.get());
        }
        if (position < length && At(signature, position) != wxT('>') && nameStart == position)
            break; // no progress: a malformed parameter list
    }
    printer.Print(0, wxT(">"));
    return position < length ? position + 1 : position;
}

// Writes a class header from its name through its interfaces. The signature holds type parameters,
// then the super class, then the interfaces with no separators, so each part starts where the
// previous one ended.
void SignatureWriter::WriteClassSignature(BasePrinter& printer, const ReferenceMap& referenceMap,
                                          const ClassFile& classFile, const wxString& signature) {
    // Set directly before the name is printed, so that the declaration mark belongs to the name
    // and not to the type parameters after it.
    printer.MarkNextMember(VkLinkInfo::kDeclaration, classFile.thisClassName + wxT(".class"), wxString(),
                           wxString());
    printer.Print(0, GetDeclaredName(classFile));
    uint32_t position = WriteTypeParameters(signature, printer, referenceMap, classFile, 0);
    uint32_t length = signature.length();

    // Kept apart from the printing because the position must move past the super class even when
    // that class is not written.
    uint32_t superEnd = SkipType(signature, position);
    // A record's components stand where a class names its super class, which is Record.
    bool isRecord = (classFile.accessFlags & (kAccEnum | kAccInterface)) == 0 &&
                    classFile.GetRecordAttribute() != nullptr;
    if (isRecord)
        ClassWriter::WriteRecordComponents(printer, referenceMap, classFile);
    {
        std::unique_ptr<BufferPrinter> buffer(printer.CreateBuffer());
        WriteSignature(*buffer, referenceMap, classFile, signature, length, position);
        bool isEnum = (classFile.accessFlags & kAccEnum) != 0;
        // The super class of an enum or record is implied by its keyword and may not be written in
        // Java, and Object is the default. An interface names Object in this place, so it is
        // dropped there too.
        if (!isEnum && !isRecord && !buffer->End() &&
            signature.Mid(position, superEnd - position) != wxT("Ljava/lang/Object;")) {
            printer.StartOfExtends();
            printer.PrintKeyword(0, wxT("extends"));
            printer.Print(0, wxT(" "));
            printer.AppendBuffer(buffer.get());
            printer.EndOfExtends();
        }
    }
    position = superEnd;
    // Stops when no interfaces follow. An annotation type also stops here, because Java does not
    // let its declaration carry an extends clause.
    if (position >= length || (classFile.accessFlags & kAccAnnotation) != 0)
        return;
    bool isInterface = (classFile.accessFlags & kAccInterface) != 0;
    if (isInterface)
        printer.StartOfExtends();
    else
        printer.StartOfImplements();
    // Java uses "extends" for the super interfaces of an interface and "implements" for those of a
    // class; the printer's start and end calls must be paired the same way.
    printer.PrintKeyword(0, isInterface ? wxT("extends") : wxT("implements"));
    printer.Print(0, wxT(" "));
    bool first = true;
    while (position < length) {
        std::unique_ptr<BufferPrinter> buffer(printer.CreateBuffer());
        // Buffered so that the comma can be placed only once the type is known to have produced
        // text.
        uint32_t next = WriteSignature(*buffer, referenceMap, classFile, signature, length, position);
        if (next == position)
            break;
        position = next;
        if (buffer->End())
            continue;
        if (!first)
            printer.PrintBuffer(0, wxT(", "), 2);
        first = false;
        printer.AppendBuffer(buffer.get());
    }
    if (isInterface)
        printer.EndOfExtends();
    else
        printer.EndOfImplements();
}

// Looks up a parameter's name by its local variable slot, not by its ordinal number. The analysed
// variables are asked first, then the debug table of the code attribute. An empty result makes
// WriteMethodHeader invent a name from the slot.
wxString SignatureWriter::FindParameterName(const ClassFile& classFile, const Method& method, uint32_t slot) {
    const ConstantPool& pool = classFile.constantPool;
    auto nameOf = [&pool](int32_t nameIndex) -> wxString {
        // Constant pool index 0 names nothing, and an index outside the pool or at another kind of
        // constant gives an empty name instead of a bad cast.
        if (nameIndex <= 0 || static_cast<uint32_t>(nameIndex) >= pool.GetCount())
            return wxString();
        const Constant* constant = pool.GetConstant(nameIndex);
        return constant != nullptr && constant->tag == Constant::kUtf8
                   ? static_cast<const ConstantUtf8*>(constant)->text
                   : wxString();
    };
    if (const LocalVariable* variable =
            method.localVariables.SearchLocalVariableWithIndexAndOffset(slot, 0)) {
        // A variable without a usable name does not end the search; the LocalVariableTable below
        // may still have one.
        wxString name = nameOf(variable->nameIndex);
        if (!name.empty())
            return name;
    }
    // Before the analysis has filled the method's variables, the LocalVariableTable rows
    // live at offset 0 are the parameters.
    const AttributeCode* code = method.GetCodeAttribute();
    // Methods without a body, such as abstract and native ones, have no Code attribute and so no
    // table.
    if (code == nullptr)
        return wxString();
    // Searches from the last attribute backwards and uses just the first LocalVariableTable met
    // that way; the break below ends the search even if no row fits.
    for (uint32_t a = code->attributes.GetSize(); a > 0; --a) {
        const Attribute* attribute = code->attributes[a - 1];
        if (attribute == nullptr || attribute->kind != Attribute::kLocalVariableTable)
            continue;
        for (const LocalVariable* variable :
             static_cast<const AttributeLocalVariableTable*>(attribute)->localVariableTable)
            if (variable != nullptr && variable->startPc == 0 && variable->index >= 0 &&
                static_cast<uint32_t>(variable->index) == slot)
                return nameOf(variable->nameIndex);
        break;
    }
    return wxString();
}

// Prints the exception types of a method signature, separated by commas and without the "throws"
// keyword. "<E:Ljava/lang/Exception;>()V^TE;" prints "E". It returns false with nothing printed
// when the text is no method signature or has no "^" part.
bool SignatureWriter::WriteThrowsSignature(BasePrinter& printer, const ReferenceMap& referenceMap,
                                           const ClassFile& classFile, const wxString& signature) {
    uint32_t length = signature.length();
    uint32_t position = SkipTypeParameters(signature, 0);
    if (At(signature, position) != wxT('('))
        return false;
    ++position;
    // The parameters are passed over one type at a time; one that cannot be read ends the method
    // before any output.
    while (position < length && At(signature, position) != wxT(')')) {
        uint32_t next = SkipType(signature, position);
        if (next == position)
            return false;
        position = next;
    }
    // Steps over ")" and the return type, which leaves the position at the first "^", if there is
    // one.
    position = SkipType(signature, position + 1);
    bool any = false;
    while (At(signature, position) == wxT('^')) {
        if (any)
            printer.PrintBuffer(0, wxT(", "), 2);
        any = true;
        // The type begins after the "^". If none follows, the position returned is unchanged and
        // the loop ends.
        uint32_t next = WriteSignature(printer, referenceMap, classFile, signature, length, position + 1);
        if (next == position + 1)
            break;
        position = next;
    }
    return any;
}

namespace {

// Counts the types between the parentheses; "(I[JLjava/lang/String;)V" has 3, an array counting
// once. Text without "(" counts 0, and an unreadable type ends the count. WriteMethodHeader
// compares the counts of signature and descriptor to detect left-out parameters.
uint32_t CountParameters(const wxString& text) {
    uint32_t count = 0;
    int open = text.Find(wxT('('));
    if (open == wxNOT_FOUND)
        return count;
    uint32_t p = open + 1;
    while (p < text.length() && text[p] != wxT(')')) {
        uint32_t next = SkipType(text, p);
        if (next == p)
            break;
        p = next;
        ++count;
    }
    return count;
}

} // namespace

// Writes type parameters, return type, name and parameter list; the throws clause is not part of
// it. The slot is kept in step with the JVM's local variable numbering even for parameters that
// are not printed, because names are found through it.
void SignatureWriter::WriteMethodHeader(BasePrinter& printer, const ReferenceMap& referenceMap,
                                        const ClassFile& classFile, const Method& method,
                                        const wxString& signature) {
    const ConstantPool& pool = classFile.constantPool;
    uint32_t length = signature.length();
    // Printed straight into the printer: a buffer appended as the first text of a line would
    // not start that line (after an error comment it would land inside the comment).
    uint32_t position = 0;
    if (At(signature, 0) == wxT('<')) {
        position = WriteTypeParameters(signature, printer, referenceMap, classFile, 0);
        printer.Print(0, wxT(" "));
    }
    // Raised before the return type or name is printed, though type parameters may already be in
    // the printer.
    if (At(signature, position) != wxT('('))
        throw new SignatureFormatException(signature);
    ++position;

    wxString name = pool.GetConstantUtf8Text(method.nameIndex);
    bool isConstructor = name == wxT("<init>");
    // A method name that is a Java keyword could not be compiled, so it gets a prefix. The mark
    // set further down still uses the name from the constant pool.
    if (KeywordSet::Contains(name))
        name = wxT("vkMethod_") + name;

    bool isStatic = (method.accessFlags & kAccStatic) != 0;
    // In an instance method slot 0 holds "this", so the first parameter is in slot 1.
    uint32_t slot = isStatic ? 0 : 1;
    // The outer instance of a non-static member class is the constructor's first parameter
    // in the descriptor; a generic Signature attribute leaves it out altogether.
    // Records, enums and interfaces are static wherever they are declared, whatever flags
    // the file gives them.
    bool implicitlyStatic =
        (classFile.accessFlags & (kAccEnum | kAccInterface)) != 0 || classFile.GetRecordAttribute() != nullptr;
    bool hideOuterInstance = isConstructor && classFile.isInnerClass &&
                             (classFile.accessFlags & kAccStatic) == 0 && !implicitlyStatic;
    if (hideOuterInstance) {
        const wxString& descriptor = pool.GetConstantUtf8Text(method.descriptorIndex);
        // When both texts are equal the outer instance is still listed and stays hidden. With
        // descriptor "(Lp/Outer;Ljava/lang/Object;)V" and signature "(TT;)V" the counts are 2 and
        // 1: nothing needs hiding, and T is in slot 2, after "this" and the outer instance.
        if (descriptor != signature) {
            if (CountParameters(signature) < CountParameters(descriptor)) {
                hideOuterInstance = false;
                slot = 2;
            }
        }
    }

    // An enum constructor's descriptor starts with the name and ordinal javac adds; a
    // generic Signature attribute leaves them out.
    uint32_t hiddenEnumParameters = 0;
    if (isConstructor && (classFile.accessFlags & kAccEnum) != 0) {
        const wxString& descriptor = pool.GetConstantUtf8Text(method.descriptorIndex);
        // If the signature still lists name and ordinal, the loop drops its first two parameters
        // and reaches slot 3 by counting. If it leaves them out, counting has to start at 3, after
        // "this", name and ordinal.
        if (descriptor == signature || CountParameters(signature) >= CountParameters(descriptor))
            hiddenEnumParameters = 2;
        else
            slot = 3;
    }
    bool varargs = (method.accessFlags & kAccVarargs) != 0;

    // The return type follows the parameters in the signature but precedes them in Java, so the
    // parameters are buffered while the position moves on to it.
    std::unique_ptr<BufferPrinter> parameters(printer.CreateBuffer());
    bool anyPrinted = false;
    uint32_t parameterNumber = 0;
    while (position < length && At(signature, position) != wxT(')')) {
        wxChar typeChar = At(signature, position);
        uint32_t end = SkipType(signature, position);
        // Every round must move forward; a parameter that is no type raises instead of looping.
        if (end == position)
            throw new SignatureFormatException(signature);
        if (hiddenEnumParameters > 0) {
            --hiddenEnumParameters;
        } else if (!(hideOuterInstance && slot == 1)) {
            // Depends on what was printed, not on parameterNumber, so that a hidden first
            // parameter leaves no leading comma.
            if (anyPrinted)
                parameters->PrintBuffer(0, wxT(", "), 2);
            anyPrinted = true;
            for (const PtrArray<ParameterAnnotations>* table :
                 {method.invisibleParameterAnnotations, method.visibleParameterAnnotations}) {
                // Either table may be absent, shorter than the parameter list or without an entry
                // for this parameter.
                if (table == nullptr || parameterNumber >= table->GetSize() ||
                    (*table)[parameterNumber] == nullptr)
                    continue;
                for (const Annotation* annotation : (*table)[parameterNumber]->annotations) {
                    if (annotation == nullptr)
                        continue;
                    ClassWriter::WriteAnnotation(*parameters, referenceMap, classFile, *annotation);
                    parameters->Print(0, wxT(" "));
                }
            }
            // The last array parameter of a varargs method is written T..., which
            // annotations such as @SafeVarargs require.
            if (varargs && typeChar == wxT('[') && At(signature, end) == wxT(')')) {
                // Skipping one "[" leaves the element type, so "[[I" is written "int[]...".
                WriteSignature(*parameters, referenceMap, classFile, signature, length, position + 1);
                parameters->Print(0, wxT("..."));
            } else {
                WriteSignature(*parameters, referenceMap, classFile, signature, length, position);
            }
            wxString parameterName = FindParameterName(classFile, method, slot);
            // The fallback uses the slot, which keeps names distinct within the list. For a static
            // "(JI)V" without debug names they are arg0 and arg2.
            if (!parameterName.empty())
                parameters->Print(0, wxT(" ") + parameterName);
            else
                parameters->Print(0, wxString::Format(wxT(" arg%u"), slot));
        }
        // long and double take two slots. The test looks at the first character, so an array such
        // as "[J" correctly counts as one. Hidden parameters pass through here too, which keeps
        // later names right.
        slot += (typeChar == wxT('D') || typeChar == wxT('J')) ? 2 : 1;
        ++parameterNumber;
        position = end;
    }

    const wxString declaringClass = classFile.thisClassName + wxT(".class");
    if (isConstructor) {
        // A constructor has no return type in Java and takes the declared name of its class, while
        // the mark keeps "<init>" and the descriptor that identify it in the class file.
        printer.MarkNextMember(VkLinkInfo::kDeclaration, declaringClass, wxT("<init>"),
                               pool.GetConstantUtf8Text(method.descriptorIndex));
        printer.Print(0, GetDeclaredName(classFile));
    } else {
        // The loop ended on ")", so the return type starts one character further on.
        WriteSignature(printer, referenceMap, classFile, signature, length, position + 1);
        printer.Print(0, wxT(" "));
        printer.MarkNextMember(VkLinkInfo::kDeclaration, declaringClass, pool.GetConstantUtf8Text(method.nameIndex),
                               pool.GetConstantUtf8Text(method.descriptorIndex));
        printer.Print(0, name);
    }
    printer.Print(0, wxT("("));
    printer.AppendBuffer(parameters.get());
    printer.Print(0, wxT(")"));
}
