// Printing an analysed class file as a Java compilation unit.
#include "writer/ClassWriter.h"

#include "util/DepthLimits.h"
#include "classfile/AccessFlags.h"
#include "classfile/ClassFile.h"
#include "classfile/Descriptor.h"
#include "printer/BufferPrinter.h"
#include "printer/VkLinkInfo.h"
#include "util/Exception.h"
#include "structure/FastInstructions.h"
#include "writer/ByteCodeSourceWriterVisitor.h"
#include "writer/GenericTypes.h"
#include "writer/ByteCodeWriter.h"
#include "writer/StatementWriter.h"
#include "writer/WriteContext.h"
#include "writer/NumberFormat.h"
#include "writer/RecordMembers.h"
#include "writer/ReferenceWriter.h"
#include "writer/SignatureWriter.h"
#include "writer/StaticInitialiserSplit.h"

#include <algorithm>
#include <memory>

namespace {


// Modifier words by bit, from 0x0001 upwards; null prints nothing.
const wxChar* const kMemberClassWords[] = {wxT("public"), wxT("private"), wxT("protected"), wxT("static"),
                                           wxT("final")};
const wxChar* const kMemberEnumWords[] = {wxT("public"), wxT("private"), wxT("protected"), wxT("static")};
const wxChar* const kFieldWords[] = {wxT("public"), wxT("private"), wxT("protected"), wxT("static"),
                                     wxT("final"),  nullptr,        wxT("volatile"),  wxT("transient")};
const wxChar* const kMethodWords[] = {
    wxT("public"), wxT("private"), wxT("protected"), wxT("static"), wxT("final"),    wxT("synchronized"),
    nullptr,       nullptr,        wxT("native"),    nullptr,       wxT("abstract"), wxT("strictfp")};

template <size_t N> constexpr uint32_t CountOf(const wxChar* const (&)[N]) {
    return N;
}

bool HasDeprecatedAnnotation(const Base& owner, const ClassFile& classFile) {
    for (const Attribute* attribute : owner.attributes) {
        if (attribute == nullptr || (attribute->kind != Attribute::kRuntimeVisibleAnnotations &&
                                     attribute->kind != Attribute::kRuntimeInvisibleAnnotations))
            continue;
        for (const Annotation* annotation : static_cast<const AttributeAnnotations*>(attribute)->annotations)
            if (annotation != nullptr && classFile.constantPool.GetConstantUtf8Text(annotation->typeIndex) ==
                                             wxT("Ljava/lang/Deprecated;"))
                return true;
    }
    return false;
}

// A declaration's type is one whole type: a descriptor that is empty, starts no type or
// goes on after it would print a declaration without its type ("public static  x;").
void WriteType(BasePrinter& printer, const ReferenceMap& referenceMap, const ClassFile& classFile,
               const wxString& signature) {
    uint32_t end =
        SignatureWriter::WriteSignature(printer, referenceMap, classFile, signature, signature.length(), 0);
    if (end == 0 || end != signature.length())
        throw new SignatureFormatException(signature);
}

// A method descriptor: "(", field types, ")", then a field type or V, and nothing more.
bool IsMethodDescriptor(const wxString& descriptor) {
    wxArrayString parameters;
    wxString returned;
    return Descriptor::SplitMethod(descriptor, Descriptor::kDescriptor, parameters, returned);
}

// The name of a pool entry for an error message, whatever the entry holds.
wxString NameForMessage(const ConstantPool& pool, uint32_t index) {
    try {
        return wxT("'") + ShortenForMessage(pool.GetConstantUtf8Text(index)) + wxT("'");
    } catch (Exception* e) {
        delete e;
        return wxString::Format(wxT("#%u"), index);
    }
}

// A member that cannot be written: its marked comment, spaced as a declaration of its own.
// A method's place starts as a method does; every one ends as a field does, so that a
// method after it keeps its blank line and the mark is never read as that method's own.
void WriteErrorMember(BasePrinter& printer, const wxString& reason, bool asField) {
    if (asField)
        printer.StartOfField();
    else
        printer.StartOfMethod();
    ClassWriter::WriteErrorComment(printer, reason);
    printer.EndOfField();
}

// Writes one member through write into a buffer of its own, appended when it is complete.
// A member that cannot be written leaves the marked comment with what and the reason in its
// place, and the class goes on with the next member.
template <class Write>
void WriteContained(BasePrinter& printer, const ClassFile& classFile, const wxString& what, bool asField,
                    const Write& write) {
    std::unique_ptr<BufferPrinter> buffer(printer.CreateBuffer());
    try {
        write(*buffer);
    } catch (Exception* e) {
        std::unique_ptr<Exception> owned(e);
        buffer.reset();
        Failure failure = FailureOf(*e, wxT("writing"));
        failure.className = classFile.thisClassName;
        failure.method = what;
        WriteErrorMember(printer, what + wxT(": ") + failure.Describe(), asField);
        printer.ReportFailure(failure);
        return;
    }
    printer.AppendBuffer(buffer.get());
}

// A member class whose analysis failed, or whose file could not be read, in its place.
void WriteFailedMember(BasePrinter& printer, const ClassFile& classFile, const wxString& reason,
                       FailureKind kind, const wxString& pass) {
    WriteErrorMember(printer, reason, false);
    Failure failure;
    failure.kind = kind;
    failure.className = classFile.thisClassName;
    failure.pass = pass;
    failure.message = reason;
    printer.ReportFailure(failure);
}

const wxString& SignatureOrDescriptor(const ClassFile& classFile, const FieldOrMethod& member) {
    const auto* signature =
        static_cast<const AttributeSignature*>(member.FindAttribute(Attribute::kSignature));
    return classFile.constantPool.GetConstantUtf8Text(signature != nullptr ? signature->signatureIndex
                                                                           : member.descriptorIndex);
}

// Index 0 names no constant; an element value must name one.
int32_t RequireInteger(const ConstantPool& pool, uint32_t index) {
    const ConstantInteger* constant = pool.GetConstantInteger(index);
    if (constant == nullptr)
        throw new DeserializationException(wxT("Invalid constant pool entry."));
    return constant->value;
}

wxString CharLiteral(uint32_t code) {
    wxString text(wxT("'"));
    text += wxUniChar(code);
    text += wxT("'");
    return text;
}

} // namespace

void ClassWriter::WriteModifiers(BasePrinter& printer, uint32_t flags, const wxChar* const* words,
                                 uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if ((flags & (1u << i)) == 0 || words[i] == nullptr)
            continue;
        printer.PrintKeyword(0, words[i]);
        printer.Print(0, wxT(" "));
    }
}

bool ClassWriter::IsPackageInfo(const ClassFile& classFile) {
    const wxString& name = classFile.thisClassName;
    return (classFile.accessFlags & kAccInterface) != 0 &&
           (name == wxT("package-info") || name.EndsWith(wxT("/package-info")));
}

void ClassWriter::WriteClass(const ReferenceMap& referenceMap, Printer& printer, ClassFile& classFile) {
    printer.Start();
    if (IsPackageInfo(classFile)) {
        // The class only carries the package's annotations: it is written as the package
        // declaration they belong to, followed by the imports their types need.
        WriteDeprecation(printer, classFile, classFile);
        WriteAnnotations(printer, referenceMap, classFile, classFile);
        wxString package = classFile.packageName;
        package.Replace(wxT("/"), wxT("."));
        printer.StartOfPackage();
        if (!package.empty()) {
            printer.PrintKeyword(0, wxT("package"));
            printer.Print(0, wxT(" "));
            printer.Print(0, package);
            printer.Print(0, wxT(";"));
            printer.EndOfStatement();
        }
        printer.EndOfPackage();
        ReferenceWriter::WriteImports(printer, referenceMap, classFile);
        printer.End();
        return;
    }
    // The unit goes to a buffer first: a class whose declaration cannot be written at all
    // still gives a document, one that says why it holds no code.
    std::unique_ptr<BufferPrinter> unit(printer.CreateBuffer());
    try {
        if (!classFile.packageName.empty()) {
            wxString package = classFile.packageName;
            package.Replace(wxT("/"), wxT("."));
            unit->StartOfPackage();
            unit->PrintKeyword(0, wxT("package"));
            unit->Print(0, wxT(" "));
            unit->Print(0, package);
            unit->Print(0, wxT(";"));
            unit->EndOfStatement();
            unit->EndOfPackage();
        }
        ReferenceWriter::WriteImports(*unit, referenceMap, classFile);
        WriteContext context;
        WriteClassDeclaration(*unit, referenceMap, context, classFile);
    } catch (Exception* e) {
        std::unique_ptr<Exception> owned(e);
        unit.reset();
        Failure failure = FailureOf(*e, wxT("writing"));
        failure.className = classFile.thisClassName;
        WriteErrorComment(printer, wxT("class ") + ShortenForMessage(classFile.thisClassName) + wxT(": ") +
                                       failure.Describe());
        printer.ReportFailure(failure);
        printer.End();
        return;
    }
    printer.AppendBuffer(unit.get());
    printer.End();
}

void ClassWriter::WriteErrorComment(BasePrinter& printer, const wxString& reason) {
    // One line: a reason read from a class file may hold line breaks of its own.
    wxString line = reason;
    for (wxString::iterator it = line.begin(); it != line.end(); ++it)
        if (*it < wxUniChar(0x20))
            *it = wxUniChar(' ');
    printer.StartOfComment();
    printer.StartOfError();
    printer.PrintBuffer(0, wxT("// ERROR //"), 11);
    printer.EndOfError();
    printer.Print(0, wxT(" ") + line);
    printer.EndOfComment();
}

void ClassWriter::WriteFailedClass(Printer& printer, const wxString& entryPath, const wxString& reason) {
    printer.Start();
    WriteErrorComment(printer,
                      wxT("Can not decompile '") + ShortenForMessage(entryPath) + wxT("': ") + reason);
    printer.End();
}

void ClassWriter::WriteDeprecation(BasePrinter& printer, const Base& owner, const ClassFile& classFile) {
    if (!owner.IsDeprecated() || HasDeprecatedAnnotation(owner, classFile))
        return;
    printer.StartOfJavadoc();
    printer.PrintBuffer(0, wxT("/**"), 3);
    printer.NewJavadocLine();
    printer.PrintString(0, wxT(" * @deprecated"));
    printer.NewJavadocLine();
    printer.PrintBuffer(0, wxT(" */"), 3);
    printer.EndOfJavadoc();
}

void ClassWriter::WriteHeader(BasePrinter& printer, const ReferenceMap& referenceMap, ClassFile& classFile) {
    const ConstantPool& pool = classFile.constantPool;
    WriteDeprecation(printer, classFile, classFile);
    WriteAnnotations(printer, referenceMap, classFile, classFile);

    uint32_t flags = classFile.accessFlags;
    if ((flags & kAccAnnotation) != 0)
        flags &= ~static_cast<uint32_t>(kAccAbstract);
    bool isEnum = (flags & kAccEnum) != 0;
    // A record is final and, as a member, static by definition; Java rejects neither word,
    // but the declaration says "record" instead.
    bool isRecord = !isEnum && (flags & kAccInterface) == 0 && RecordMembers::IsRecord(classFile);
    if (isRecord)
        flags &= ~uint32_t(kAccStatic | kAccFinal);
    // Member enums and interfaces are static by definition, and an enum is final or, when a
    // constant has a body, abstract by what it declares: Java rejects "static enum" inside
    // an inner class and "abstract enum" everywhere.
    if (!isEnum && classFile.isInnerClass) {
        uint32_t memberFlags = (flags & kAccInterface) != 0 ? flags & ~uint32_t(kAccStatic) : flags;
        WriteModifiers(printer, memberFlags, kMemberClassWords, CountOf(kMemberClassWords));
        WriteModifiers(printer, flags & kAccAbstract, kMethodWords, CountOf(kMethodWords));
    } else if (!isEnum) {
        WriteModifiers(printer, flags & (kAccPublic | kAccFinal | kAccAbstract), kMethodWords, CountOf(kMethodWords));
    } else if (classFile.isInnerClass) {
        WriteModifiers(printer, flags & ~uint32_t(kAccStatic), kMemberEnumWords, CountOf(kMemberEnumWords));
    } else {
        WriteModifiers(printer, flags & kAccPublic, kMethodWords, CountOf(kMethodWords));
    }

    // javac makes an enum whose constants have bodies sealed by itself; the source cannot say so.
    const AttributePermittedSubclasses* permitted = classFile.GetPermittedSubclassesAttribute();
    bool isSealed = !isEnum && permitted != nullptr && permitted->classes.GetSize() > 0;
    if (isSealed || (classFile.nonSealed && !isEnum)) {
        printer.PrintKeyword(0, isSealed ? wxT("sealed") : wxT("non-sealed"));
        printer.Print(0, wxT(" "));
    }

    if ((flags & kAccAnnotation) != 0)
        printer.PrintKeyword(0, wxT("@interface"));
    else if (isRecord)
        printer.PrintKeyword(0, wxT("record"));
    else if (isEnum)
        printer.PrintKeyword(0, wxT("enum"));
    else if ((flags & kAccInterface) != 0)
        printer.PrintKeyword(0, wxT("interface"));
    else
        printer.PrintKeyword(0, wxT("class"));
    printer.Print(0, wxT(" "));

    const AttributeSignature* signature = classFile.GetSignatureAttribute();
    if (signature != nullptr) {
        SignatureWriter::WriteClassSignature(printer, referenceMap, classFile,
                                             pool.GetConstantUtf8Text(signature->signatureIndex));
        if (isSealed)
            WritePermits(printer, referenceMap, classFile, *permitted);
        return;
    }
    printer.MarkNextMember(VkLinkInfo::kDeclaration, classFile.thisClassName + wxT(".class"), wxString(),
                           wxString());
    printer.Print(0, SignatureWriter::GetDeclaredName(classFile));
    if (isRecord)
        WriteRecordComponents(printer, referenceMap, classFile);

    auto writeInterfaces = [&](bool asExtends) {
        if (classFile.interfaces.GetSize() == 0)
            return;
        if (asExtends)
            printer.StartOfExtends();
        else
            printer.StartOfImplements();
        printer.PrintKeyword(0, asExtends ? wxT("extends") : wxT("implements"));
        printer.Print(0, wxT(" "));
        for (uint32_t i = 0; i < classFile.interfaces.GetSize(); ++i) {
            if (i > 0)
                printer.PrintBuffer(0, wxT(", "), 2);
            WriteType(printer, referenceMap, classFile,
                      wxT("L") + pool.GetConstantClassName(classFile.interfaces[i]) + wxT(";"));
        }
        if (asExtends)
            printer.EndOfExtends();
        else
            printer.EndOfImplements();
    };

    if ((flags & kAccAnnotation) != 0)
        return;
    if (isEnum || isRecord) {
        writeInterfaces(false);
    } else if ((flags & kAccInterface) != 0) {
        // Several super-interfaces are listed after one extends, as the language writes them.
        writeInterfaces(true);
    } else {
        if (!classFile.superClassName.empty() && classFile.superClassName != wxT("java/lang/Object")) {
            printer.StartOfExtends();
            printer.PrintKeyword(0, wxT("extends"));
            printer.Print(0, wxT(" "));
            WriteType(printer, referenceMap, classFile, wxT("L") + classFile.superClassName + wxT(";"));
            printer.EndOfExtends();
        }
        writeInterfaces(false);
    }
    if (isSealed)
        WritePermits(printer, referenceMap, classFile, *permitted);
}

void ClassWriter::WritePermits(BasePrinter& printer, const ReferenceMap& referenceMap,
                               const ClassFile& classFile, const AttributePermittedSubclasses& permitted) {
    const ConstantPool& pool = classFile.constantPool;
    printer.StartOfImplements();
    printer.PrintKeyword(0, wxT("permits"));
    printer.Print(0, wxT(" "));
    for (uint32_t i = 0; i < permitted.classes.GetSize(); ++i) {
        if (i > 0)
            printer.PrintBuffer(0, wxT(", "), 2);
        WriteType(printer, referenceMap, classFile,
                  wxT("L") + pool.GetConstantClassName(permitted.classes[i]) + wxT(";"));
    }
    printer.EndOfImplements();
}

void ClassWriter::WriteRecordComponents(BasePrinter& printer, const ReferenceMap& referenceMap,
                                        const ClassFile& classFile) {
    const AttributeRecord* record = classFile.GetRecordAttribute();
    if (record == nullptr)
        return;
    const ConstantPool& pool = classFile.constantPool;
    // The last component is variable arity when the canonical constructor is.
    bool varargs = false;
    for (const Method* method : classFile.methods)
        if (method != nullptr && RecordMembers::IsCanonicalConstructor(classFile, *method))
            varargs = (method->accessFlags & kAccVarargs) != 0;
    printer.Print(0, wxT("("));
    bool first = true;
    uint32_t count = record->components.GetSize();
    for (uint32_t i = 0; i < count; ++i) {
        const RecordComponent* component = record->components[i];
        if (component == nullptr)
            continue;
        if (!first)
            printer.PrintBuffer(0, wxT(", "), 2);
        first = false;
        for (const Attribute* attribute : component->attributes) {
            if (attribute == nullptr || (attribute->kind != Attribute::kRuntimeVisibleAnnotations &&
                                         attribute->kind != Attribute::kRuntimeInvisibleAnnotations))
                continue;
            for (const Annotation* annotation :
                 static_cast<const AttributeAnnotations*>(attribute)->annotations) {
                if (annotation == nullptr)
                    continue;
                WriteAnnotation(printer, referenceMap, classFile, *annotation);
                printer.Print(0, wxT(" "));
            }
        }
        const auto* signature =
            static_cast<const AttributeSignature*>(component->FindAttribute(Attribute::kSignature));
        wxString type = pool.GetConstantUtf8Text(signature != nullptr ? signature->signatureIndex
                                                                      : component->descriptorIndex);
        if (varargs && i + 1 == count && type.StartsWith(wxT("["))) {
            WriteType(printer, referenceMap, classFile, type.Mid(1));
            printer.Print(0, wxT("..."));
        } else {
            WriteType(printer, referenceMap, classFile, type);
        }
        printer.Print(0, wxT(" "));
        printer.Print(0, pool.GetConstantUtf8Text(component->nameIndex));
    }
    printer.Print(0, wxT(")"));
}

void ClassWriter::WriteClassDeclaration(BasePrinter& printer, const ReferenceMap& referenceMap,
                                        WriteContext& context, ClassFile& classFile, uint32_t depth) {
    if (depth > kMaxClassDepth)
        throw new DeserializationException(wxT("Member classes nested too deep"));
    printer.StartOfClass(classFile.thisClassName + wxT(".class"), classFile.majorVersion,
                         classFile.minorVersion);
    WriteHeader(printer, referenceMap, classFile);
    MarkHeaderLine(printer, classFile);
    printer.StartOfBlock();
    WriteEnumValues(printer, referenceMap, context, classFile, depth);
    WriteMembers(printer, referenceMap, context, classFile, depth);
    printer.EndOfBlock();
    printer.EndOfClass();
}

namespace {

/// A member of a class body and the first source line of its code.
struct MemberInOrder {
    int kind;       ///< 0 field, 1 method, 2 member class, 3 a static block of a split initialiser
    void* member;   ///< The Field, Method, ClassFile or StaticPiece (not owned)
    uint16_t line;  ///< First line of its code, 0 when it has none
    uint32_t order; ///< Position in the class-file order of fields, methods, classes
    uint16_t key;   ///< Line it is sorted by: its own, or its predecessor's
};

/// isConstructor: javac gives a constructor's first instruction, its super() or this()
/// call, the line of its header, and its field initialisers their own, earlier lines.
uint16_t FirstLineOf(const Method& method, bool isConstructor) {
    uint16_t first = 0;
    if (isConstructor && method.lineNumbers != nullptr) {
        uint32_t firstPc = 0xFFFFFFFFu;
        for (uint32_t i = 0; i < method.lineNumbers->GetSize(); ++i) {
            const LineNumber* row = (*method.lineNumbers)[i];
            if (row != nullptr && row->lineNumber != 0 && row->startPc < firstPc) {
                firstPc = row->startPc;
                first = row->lineNumber;
            }
        }
        if (first != 0)
            return first;
    }
    // The statements that are left: a static initialiser whose first values went into
    // field declarations starts where the rest of it does.
    if (method.code != nullptr && !method.failed)
        for (const Instruction* statement : method.instructions)
            if (statement != nullptr && statement->lineNumber != 0 &&
                (first == 0 || statement->lineNumber < first))
                first = statement->lineNumber;
    if (first == 0 && method.lineNumbers != nullptr)
        for (uint32_t i = 0; i < method.lineNumbers->GetSize(); ++i) {
            const LineNumber* row = (*method.lineNumbers)[i];
            if (row != nullptr && row->lineNumber != 0 && (first == 0 || row->lineNumber < first))
                first = row->lineNumber;
        }
    return first;
}

/// A class without code of its own (an interface) has the first line of its member classes.
uint16_t FirstLineOf(const ClassFile& classFile, uint32_t depth) {
    uint16_t first = 0;
    for (const Method* method : classFile.methods) {
        uint16_t line = method != nullptr ? FirstLineOf(*method, false) : 0;
        if (line != 0 && (first == 0 || line < first))
            first = line;
    }
    if (depth >= kMaxClassDepth)
        return first;
    for (const ClassFile* member : classFile.innerClasses)
        if (member != nullptr && (member->accessFlags & kAccSynthetic) == 0 &&
            member->anonymousTypeSignature.empty() && ClassWriter::IsMemberOf(classFile, *member)) {
            uint16_t line = FirstLineOf(*member, depth + 1);
            if (line != 0 && (first == 0 || line < first))
                first = line;
        }
    return first;
}

} // namespace

void ClassWriter::WriteMembers(BasePrinter& printer, const ReferenceMap& referenceMap, WriteContext& context,
                               ClassFile& classFile, uint32_t depth) {
    const ConstantPool& pool = classFile.constantPool;
    // When lines are placed, members go in the order of their first line, as the source had
    // them; a member without lines stays right after the one before it.
    List<MemberInOrder> members(32);
    // Placed lines also split the static initialiser into the field initialisers and static
    // blocks it was made of, each at its line.
    List<StaticPiece> pieces(8);
    bool split = printer.PlacesLines() && !classFile.anonymousCreationKnown && !classFile.localClassDeclarable &&
                 StaticInitialiserSplit::Split(classFile, pieces);
    auto storeOf = [&](const Field* field) -> const StaticPiece* {
        for (const StaticPiece& piece : pieces)
            if (piece.field == field)
                return &piece;
        return nullptr;
    };
    for (Field* field : classFile.fields)
        if (field != nullptr && (field->accessFlags & (kAccSynthetic | kAccEnum)) == 0 &&
            !RecordMembers::IsComponentField(classFile, *field)) {
            const StaticPiece* piece = storeOf(field);
            uint16_t line = field->initialValue != nullptr && field->initialValue->value != nullptr
                                ? field->initialValue->value->lineNumber
                                : piece != nullptr ? piece->line : 0;
            members.Add(MemberInOrder{0, field, line, members.GetCount(), 0});
        }
    uint32_t fieldCount = members.GetCount();
    uint32_t lastBlock = 0;
    for (uint32_t i = 0; i < pieces.GetCount(); ++i)
        if (pieces[i].field == nullptr)
            lastBlock = i;
    for (Method* method : classFile.methods) {
        if (split && method == classFile.staticInitializer) {
            for (StaticPiece& piece : pieces)
                if (piece.field == nullptr)
                    members.Add(MemberInOrder{3, &piece, piece.line, members.GetCount(), 0});
            continue;
        }
        if (!IsHiddenMethod(classFile, method))
            members.Add(MemberInOrder{
                1, method,
                FirstLineOf(*method, classFile.constantPool.GetConstantUtf8Text(method->nameIndex) == wxT("<init>")),
                members.GetCount(), 0});
    }
    for (ClassFile* member : classFile.innerClasses)
        if (member != nullptr && (member->accessFlags & kAccSynthetic) == 0 &&
            member->anonymousTypeSignature.empty() && IsMemberOf(classFile, *member))
            members.Add(MemberInOrder{2, member, FirstLineOf(*member, depth), members.GetCount(), 0});
    uint16_t key = 0;
    for (MemberInOrder& member : members) {
        if (member.line != 0)
            key = member.line;
        member.key = key;
    }
    if (printer.PlacesLines())
        std::stable_sort(members.begin(), members.end(),
                         [](const MemberInOrder& a, const MemberInOrder& b) { return a.key < b.key; });
    auto writeInitialiser = [&] {
        if (classFile.anonymousCreationKnown || classFile.localClassDeclarable)
            WriteContained(printer, classFile, wxT("initialiser"), false, [&](BasePrinter& out) {
                WriteAnonymousInitialiser(out, referenceMap, context, classFile);
            });
    };
    bool initialiserWritten = false;
    // Each member is written on its own: one that cannot be is a marked comment in its place.
    for (const MemberInOrder& member : members) {
        // An anonymous class's initialiser block follows its fields.
        if (!initialiserWritten && member.order >= fieldCount) {
            initialiserWritten = true;
            writeInitialiser();
        }
        if (member.kind == 0) {
            Field& field = *static_cast<Field*>(member.member);
            const StaticPiece* piece = storeOf(&field);
            WriteContained(printer, classFile, wxT("field ") + NameForMessage(pool, field.nameIndex), true, [&](BasePrinter& out) {
                WriteField(out, referenceMap, context, classFile, field, piece != nullptr ? piece->store : nullptr);
            });
        } else if (member.kind == 3) {
            const StaticPiece& piece = *static_cast<const StaticPiece*>(member.member);
            uint32_t index = uint32_t(&piece - pieces.begin());
            // Each block marks the unprinted lines from the piece before it to the next block;
            // only the last one holds the initialiser's end.
            uint16_t low = index > 0 ? uint16_t(pieces[index - 1].line + 1) : 0;
            uint16_t high = 0xFFFF;
            for (uint32_t next = index + 1; next < pieces.GetCount() && high == 0xFFFF; ++next)
                if (pieces[next].field == nullptr)
                    high = uint16_t(pieces[next].line - 1);
            WriteContained(printer, classFile, wxT("static initialiser"), false, [&](BasePrinter& out) {
                WriteStaticBlock(out, referenceMap, context, classFile, piece.begin, piece.end, low, high,
                                 index != lastBlock);
            });
        } else if (member.kind == 1) {
            Method& method = *static_cast<Method*>(member.member);
            WriteContained(printer, classFile,
                           wxT("method ") + NameForMessage(pool, method.nameIndex) + wxT(" ") +
                               NameForMessage(pool, method.descriptorIndex),
                           false,
                           [&](BasePrinter& out) { WriteMethod(out, referenceMap, context, classFile, method); });
        } else {
            ClassFile& inner = *static_cast<ClassFile*>(member.member);
            wxString what = wxT("member class '") + ShortenForMessage(inner.thisClassName) + wxT("'");
            if (!inner.failure.empty())
                WriteFailedMember(printer, classFile, what + wxT(": ") + inner.failure, inner.failureKind,
                                  wxString());
            else
                WriteContained(printer, classFile, what, false, [&](BasePrinter& out) {
                    WriteClassDeclaration(out, referenceMap, context, inner, depth + 1);
                });
        }
    }
    if (!initialiserWritten)
        writeInitialiser();
    for (const wxString* failed : classFile.unreadMembers)
        WriteFailedMember(printer, classFile, wxT("member class ") + *failed, FailureKind::kBadInput,
                          wxT("loading"));
    // The lines of methods not written by themselves still label the class's text: lambda
    // bodies printed where they are created, a static initialiser whose values went into the
    // declarations, the constructor javac adds on the class's line.
    if (!printer.PlacesLines())
        return;
    for (Method* method : classFile.methods)
        if (method != nullptr && method->lineNumbers != nullptr && IsHiddenMethod(classFile, method) &&
            ((method->accessFlags & (kAccSynthetic | kAccBridge)) == 0 ||
             pool.GetConstantUtf8Text(method->nameIndex).StartsWith(wxT("lambda$"))))
            MarkUnprintedLines(printer, *method, true);
}

void ClassWriter::WriteAnonymousClassBody(BasePrinter& printer, const ReferenceMap& referenceMap,
                                          WriteContext& context, ClassFile& anonymous, uint32_t depth) {
    if (depth > kMaxClassDepth)
        throw new DeserializationException(wxT("Anonymous classes nested too deep"));
    printer.StartOfBlock();
    WriteMembers(printer, referenceMap, context, anonymous, depth + 1);
    printer.EndOfBlock();
}

void ClassWriter::WriteLocalClassDeclaration(BasePrinter& printer, const ReferenceMap& referenceMap,
                                             WriteContext& context, ClassFile& local, uint32_t depth) {
    if (depth > kMaxClassDepth)
        throw new DeserializationException(wxT("Local classes nested too deep"));
    WriteHeader(printer, referenceMap, local);
    MarkHeaderLine(printer, local);
    printer.StartOfBlock();
    WriteMembers(printer, referenceMap, context, local, depth + 1);
    printer.EndOfBlock();
}

void ClassWriter::WriteAnonymousInitialiser(BasePrinter& printer, const ReferenceMap& referenceMap,
                                            WriteContext& context, ClassFile& anonymous) {
    // What the analysis left in the hidden constructor is the body's initialiser block.
    for (Method* method : anonymous.methods) {
        if (method == nullptr || method->code == nullptr || method->failed ||
            method->instructions.IsEmpty() ||
            anonymous.constantPool.GetConstantUtf8Text(method->nameIndex) != wxT("<init>"))
            continue;
        std::unique_ptr<BufferPrinter> block(printer.CreateBuffer());
        block->StartOfBlock();
        WriteStatements(*block, referenceMap, context, anonymous, *method);
        block->EndOfBlock();
        printer.StartOfMethod();
        printer.AppendBuffer(block.get());
        printer.EndOfMethod();
        return;
    }
}

bool ClassWriter::IsMemberOf(const ClassFile& outer, const ClassFile& member) {
    // The reader also hands a class the members of its members (a/C gets a/C$D$E besides
    // a/C$D); each is written once, inside the class that declares it.
    const ConstantPool& pool = outer.constantPool;
    const AttributeInnerClasses* innerClasses = outer.GetInnerClassesAttribute();
    if (innerClasses != nullptr) {
        for (const Classes* row : innerClasses->classes) {
            if (row == nullptr || pool.GetConstantClassName(row->innerClassInfoIndex) != member.thisClassName)
                continue;
            if (row->outerClassInfoIndex != 0)
                return pool.GetConstantClassName(row->outerClassInfoIndex) == outer.thisClassName;
            break;
        }
    }
    wxString rest = member.thisClassName.Mid(outer.thisClassName.length() + 1);
    return member.thisClassName.StartsWith(outer.thisClassName + wxT("$")) &&
           rest.Find(wxT('$')) == wxNOT_FOUND;
}

void ClassWriter::WriteEnumValues(BasePrinter& printer, const ReferenceMap& referenceMap, WriteContext& context,
                                  ClassFile& classFile, uint32_t depth) {
    if ((classFile.accessFlags & kAccEnum) == 0)
        return;
    const ConstantPool& pool = classFile.constantPool;
    List<const Field*> constants(10);
    for (const Field* field : classFile.fields)
        if (field != nullptr && (field->accessFlags & kAccEnum) != 0)
            constants.Add(field);
    if (constants.IsEmpty())
        return;
    uint32_t count = classFile.enumValues.GetCount();
    bool creations = count == constants.GetCount();
    bool detailed = false;
    for (Instruction* value : classFile.enumValues) {
        creations = creations && value != nullptr && value->opcode == INVOKENEW &&
                    static_cast<InvokeNew*>(value)->args.GetCount() >= 2;
        if (creations) {
            auto* creation = static_cast<InvokeNew*>(value);
            detailed = detailed || creation->args.GetCount() > 2 ||
                       pool.GetConstantClassName(uint32_t(creation->classIndex)) != classFile.thisClassName;
        }
    }
    // Placed lines put each constant on its own line, the line of its creation: the comma
    // takes the line of the constant before it, so that constants of one line stay together.
    bool placed = creations && printer.PlacesLines();
    printer.StartOfEnumValues();
    for (uint32_t i = 0; i < constants.GetCount(); ++i) {
        const wxString& name = pool.GetConstantUtf8Text(constants[i]->nameIndex);
        if (i > 0) {
            // Constants with arguments or bodies stand one to a line, as they are written.
            if (placed) {
                // After a constant's body the comma follows the body's last line, not the
                // constant's own.
                const auto* previous = static_cast<const InvokeNew*>(classFile.enumValues[i - 1]);
                bool body = pool.GetConstantClassName(uint32_t(previous->classIndex)) != classFile.thisClassName;
                printer.Print(body ? 0 : previous->lineNumber, wxT(","));
                printer.EndOfStatement();
            } else if (detailed) {
                printer.Print(0, wxT(","));
                printer.EndOfStatement();
            } else {
                printer.PrintBuffer(0, wxT(", "), 2);
            }
        }
        if (!creations) {
            printer.PrintStaticFieldName(0, name);
            continue;
        }
        WriteEnumConstant(printer, referenceMap, context, classFile, name,
                          *static_cast<InvokeNew*>(classFile.enumValues[i]), depth);
    }
    printer.Print(0, wxT(";"));
    printer.EndOfEnumValues();
}

void ClassWriter::WriteEnumConstant(BasePrinter& printer, const ReferenceMap& referenceMap, WriteContext& context,
                                    ClassFile& classFile, const wxString& name, InvokeNew& creation,
                                    uint32_t depth) {
    uint16_t line = creation.lineNumber;
    printer.PrintStaticFieldName(line, name);
    // The first two arguments are the name and the ordinal javac passes on its own.
    if (creation.args.GetCount() > 2) {
        Method* initializer = classFile.staticInitializer;
        ByteCodeSourceWriterVisitor visitor(&printer, &referenceMap, &classFile,
                                            initializer != nullptr ? &initializer->localVariables : nullptr,
                                            &context);
        visitor.PrintArguments(line, creation.args, uint32_t(creation.methodIndex), 2);
    }
    // A constant with a body is an instance of an anonymous class of the enum's own.
    const wxString& created = classFile.constantPool.GetConstantClassName(uint32_t(creation.classIndex));
    if (created == classFile.thisClassName)
        return;
    for (ClassFile* member : classFile.innerClasses) {
        if (member == nullptr || member->thisClassName != created)
            continue;
        if (depth + 1 > kMaxClassDepth)
            throw new DeserializationException(wxT("Member classes nested too deep"));
        printer.StartOfBlock();
        WriteMembers(printer, referenceMap, context, *member, depth + 1);
        printer.EndOfBlock();
        return;
    }
}

void ClassWriter::WriteStaticBlock(BasePrinter& printer, const ReferenceMap& referenceMap, WriteContext& context,
                                   ClassFile& classFile, uint32_t begin, uint32_t end, uint16_t lowLine,
                                   uint16_t highLine, bool floating) {
    WriteMethod(printer, referenceMap, context, classFile, *classFile.staticInitializer, lowLine, highLine, floating,
                begin, end);
}

void ClassWriter::WriteField(BasePrinter& printer, const ReferenceMap& referenceMap, WriteContext& context,
                             ClassFile& classFile, Field& field, PutStatic* store) {
    const ConstantPool& pool = classFile.constantPool;
    printer.StartOfField();
    WriteDeprecation(printer, field, classFile);
    WriteAnnotations(printer, referenceMap, classFile, field);
    WriteModifiers(printer, field.accessFlags, kFieldWords, CountOf(kFieldWords));
    WriteType(printer, referenceMap, classFile, SignatureOrDescriptor(classFile, field));
    printer.Print(0, wxT(" "));
    const wxString& name = pool.GetConstantUtf8Text(field.nameIndex);
    printer.MarkNextMember(VkLinkInfo::kDeclaration, classFile.thisClassName + wxT(".class"), name,
                           pool.GetConstantUtf8Text(field.descriptorIndex));
    if ((field.accessFlags & kAccStatic) != 0)
        printer.PrintStaticFieldName(0, name);
    else
        printer.PrintFieldDeclarationName(0, name);
    const ConstantValue* constant = field.GetConstantValue(pool);
    if (constant != nullptr) {
        printer.PrintBuffer(0, wxT(" = "), 3);
        // The pool keeps booleans and chars as integers; "boolean b = 1;" would not compile.
        const wxString& descriptor = pool.GetConstantUtf8Text(field.descriptorIndex);
        if (constant->tag == Constant::kInteger && descriptor == wxT("Z"))
            printer.PrintKeyword(0, static_cast<const ConstantInteger*>(constant)->value != 0 ? wxT("true")
                                                                                              : wxT("false"));
        else if (constant->tag == Constant::kInteger && descriptor == wxT("C"))
            printer.PrintStringLiteral(
                0, CharLiteral(static_cast<uint16_t>(static_cast<const ConstantInteger*>(constant)->value)));
        else
            WriteConstantValue(printer, classFile, *constant);
    } else if (field.initialValue != nullptr && field.initialValue->value != nullptr) {
        printer.PrintBuffer(0, wxT(" = "), 3);
        ByteCodeSourceWriterVisitor visitor(&printer, &referenceMap, &classFile,
                                            field.initialValue->localVariables, &context);
        visitor.VisitConverted(field.initialValue->value);
    } else if (store != nullptr && store->valueref != nullptr && classFile.staticInitializer != nullptr) {
        printer.PrintBuffer(0, wxT(" = "), 3);
        ByteCodeSourceWriterVisitor visitor(&printer, &referenceMap, &classFile,
                                            &classFile.staticInitializer->localVariables, &context);
        visitor.VisitConverted(store->valueref);
    }
    printer.Print(0, wxT(";"));
    printer.EndOfField();
}

bool ClassWriter::HasEmptyBody(const ClassFile& classFile, const Method& method) {
    (void)classFile;
    // The pipeline has removed the implicit super() and the final return by now.
    return method.code != nullptr && !method.failed && method.instructions.IsEmpty();
}

wxString ClassWriter::EnclosingInstanceClass(const ClassFile& classFile) {
    const AttributeInnerClasses* innerClasses = classFile.GetInnerClassesAttribute();
    if (innerClasses == nullptr)
        return wxString();
    const ConstantPool& pool = classFile.constantPool;
    for (const Classes* row : innerClasses->classes) {
        if (row == nullptr || pool.GetConstantClassName(row->innerClassInfoIndex) != classFile.thisClassName)
            continue;
        // Static, interface, enum and annotation members have none; a local class (no
        // outer class) may capture values besides.
        if (row->outerClassInfoIndex == 0 || row->innerNameIndex == 0 ||
            (row->innerAccessFlags & (kAccEnum | kAccAnnotation | kAccInterface | kAccStatic)) != 0)
            return wxString();
        return pool.GetConstantClassName(row->outerClassInfoIndex);
    }
    return wxString();
}

void ClassWriter::MarkHeaderLine(BasePrinter& printer, const ClassFile& classFile) {
    // The header's last print carries the line, so that the layout counts from it.
    uint16_t line = printer.PlacesLines() ? HeaderLine(classFile) : 0;
    if (line != 0)
        printer.Print(line, wxT(""));
}

uint16_t ClassWriter::HeaderLine(const ClassFile& classFile) {
    // javac gives the code it writes by itself for a class (the default constructor, a
    // record's members, an enum's values and valueOf) the line of the class's declaration.
    // Such a line can only be the header's when no written code of the class comes before it.
    const ConstantPool& pool = classFile.constantPool;
    uint16_t hidden = 0;
    uint16_t shown = 0;
    for (const Method* method : classFile.methods) {
        if (method == nullptr || method->lineNumbers == nullptr)
            continue;
        // A static initialiser left empty had its code written in the field declarations.
        bool implicit = method != classFile.staticInitializer && IsHiddenMethod(classFile, method);
        if (implicit && ((method->accessFlags & (kAccSynthetic | kAccBridge)) != 0 ||
                         pool.GetConstantUtf8Text(method->nameIndex).StartsWith(wxT("lambda$"))))
            continue; // a lambda body is written where it is created
        uint16_t& lowest = implicit ? hidden : shown;
        for (uint32_t i = 0; i < method->lineNumbers->GetSize(); ++i) {
            const LineNumber* row = (*method->lineNumbers)[i];
            if (row != nullptr && row->lineNumber != 0 && (lowest == 0 || row->lineNumber < lowest))
                lowest = row->lineNumber;
        }
    }
    return hidden != 0 && (shown == 0 || hidden <= shown) ? hidden : 0;
}

bool ClassWriter::IsHiddenMethod(const ClassFile& classFile, const Method* method) {
    if (method == nullptr || (method->accessFlags & (kAccSynthetic | kAccBridge)) != 0)
        return true;
    const ConstantPool& pool = classFile.constantPool;
    const wxString& name = pool.GetConstantUtf8Text(method->nameIndex);
    bool isConstructor = name == wxT("<init>");
    if (isConstructor && !classFile.anonymousTypeSignature.empty())
        return true;
    if ((classFile.accessFlags & kAccEnum) != 0) {
        // The class of a constant's body cannot declare the constructor javac gives it.
        if (isConstructor && classFile.superClassName != wxT("java/lang/Enum"))
            return true;
        // Every enum constructor takes the name and ordinal first; only one that takes
        // nothing else and does nothing is the one the compiler would add by itself.
        if (isConstructor)
            return HasEmptyBody(classFile, *method) &&
                   pool.GetConstantUtf8Text(method->descriptorIndex) == wxT("(Ljava/lang/String;I)V");
        if (method->accessFlags == (kAccPublic | kAccStatic)) {
            const wxString& signature = SignatureOrDescriptor(classFile, *method);
            if (name == wxT("valueOf") &&
                signature == wxT("(Ljava/lang/String;)") + classFile.thisClassSignature)
                return true;
            if (name == wxT("values") && signature == wxT("()[") + classFile.thisClassSignature)
                return true;
        }
    }
    if (isConstructor && !classFile.anonymousTypeSignature.empty())
        return true;
    if (isConstructor && HasEmptyBody(classFile, *method)) {
        // Only the constructor the compiler would add by itself may go unwritten: the only
        // one, without parameters, throws clause or annotations, with the class's own access.
        // Dropping any other one would change what the source declares.
        uint32_t constructors = 0;
        for (const Method* other : classFile.methods)
            if (other != nullptr && (other->accessFlags & kAccSynthetic) == 0 &&
                pool.GetConstantUtf8Text(other->nameIndex) == wxT("<init>"))
                ++constructors;
        if (constructors != 1)
            return false;
        bool annotated = method->FindAttribute(Attribute::kRuntimeVisibleAnnotations) != nullptr ||
                         method->FindAttribute(Attribute::kRuntimeInvisibleAnnotations) != nullptr;
        const wxString& descriptor = pool.GetConstantUtf8Text(method->descriptorIndex);
        // An inner class's takes its enclosing instance, which the source does not declare.
        wxString outer = EnclosingInstanceClass(classFile);
        return (descriptor == wxT("()V") || (!outer.empty() && descriptor == wxT("(L") + outer + wxT(";)V"))) &&
               method->exceptions == nullptr && !annotated &&
               (method->accessFlags & kAccVisibility) == (classFile.accessFlags & kAccVisibility);
    }
    if (name == wxT("<clinit>") && HasEmptyBody(classFile, *method))
        return true;
    return RecordMembers::IsImplicitMethod(classFile, *method);
}

void ClassWriter::MarkUnprintedLines(BasePrinter& body, const Method& method, bool floating, uint16_t lowLine,
                                     uint16_t highLine) {
    if (method.lineNumbers == nullptr || method.lineNumbers->GetSize() == 0)
        return;
    // Floating marks of lines printed somewhere are dropped when the document is laid out,
    // which also knows the lines printed outside body; only a body's own end needs them.
    List<uint16_t> printed(64);
    if (!floating)
        body.CollectPrintedLines(printed);
    std::sort(printed.begin(), printed.end());
    uint16_t highest = printed.IsEmpty() ? 0 : printed.GetLast();
    List<uint16_t> recorded(method.lineNumbers->GetSize());
    for (uint32_t i = 0; i < method.lineNumbers->GetSize(); ++i) {
        const LineNumber* row = (*method.lineNumbers)[i];
        if (row != nullptr && row->lineNumber != 0 && row->lineNumber >= lowLine && row->lineNumber <= highLine)
            recorded.Add(row->lineNumber);
    }
    std::sort(recorded.begin(), recorded.end());
    uint16_t closing = method.LineAtEnd();
    for (uint32_t i = 0; i < recorded.GetCount(); ++i) {
        uint16_t line = recorded[i];
        if ((i > 0 && recorded[i - 1] == line) || std::binary_search(printed.begin(), printed.end(), line))
            continue;
        // The last line after every printed one is the implicit return at the closing brace;
        // other code lost its place to the rewriting of the statements (a jump at the end of
        // a try block is at that block's closing brace, a declaration on its statement).
        // A constructor's table also holds the lines of field initialisers after it: the
        // line of its last instruction, where there is one, is the one at the brace.
        bool last = !floating && line > highest &&
                    (closing != 0 && closing >= lowLine && closing <= highLine ? line == closing
                                                                                : i + 1 == recorded.GetCount());
        body.PrintLineMark(line, !last);
    }
}

void ClassWriter::WriteStatements(BufferPrinter& buffer, const ReferenceMap& referenceMap, WriteContext& context,
                                  ClassFile& classFile, Method& method, uint32_t first, uint32_t end) {
    StatementWriter::WriteMethodBody(method, classFile, referenceMap, buffer, &context, first, end);
}

void ClassWriter::WriteMethod(BasePrinter& printer, const ReferenceMap& referenceMap, WriteContext& context,
                              ClassFile& classFile, Method& method, uint16_t lowLine, uint16_t highLine,
                              bool floating, uint32_t first, uint32_t end) {
    const ConstantPool& pool = classFile.constantPool;
    // The header is printed from the descriptor's parts; one that does not parse would give a
    // header without a type or parameters.
    const wxString& descriptor = pool.GetConstantUtf8Text(method.descriptorIndex);
    if (!IsMethodDescriptor(descriptor))
        throw new SignatureFormatException(descriptor);
    // The body is written first, into a block of its own: the error marker goes before the
    // header, so whether the body fails must be known before anything of the method is out.
    std::unique_ptr<BufferPrinter> block;
    bool listing = method.code != nullptr && method.failed;
    Failure writeFailure; ///< Why the analysed body could not be written, when it could not
    // A record's canonical constructor that ends by assigning every field from its parameter
    // is written in compact form: without the parameter list and without those assignments,
    // which the compiler adds back.
    uint32_t compactAssignments = RecordMembers::CountFieldAssignments(classFile, method);
    if (method.code != nullptr && !method.failed) {
        if (compactAssignments > 0)
            end = std::min(end, method.instructions.GetCount() - compactAssignments);
        block.reset(printer.CreateBuffer());
        try {
            block->StartOfBlock();
            // A body with nothing to print that starts and ends on one line, "C() {}" whose
            // super() and return javac put on the header's line (its field initialisers are
            // written at the fields): the header holds that line.
            uint16_t closing = method.LineAtEnd();
            if (printer.PlacesLines() && first >= std::min(end, method.instructions.GetCount()) && closing != 0 &&
                method.lineNumbers != nullptr) {
                const LineNumber* firstRow = nullptr;
                for (uint32_t i = 0; i < method.lineNumbers->GetSize(); ++i) {
                    const LineNumber* row = (*method.lineNumbers)[i];
                    if (row != nullptr && (firstRow == nullptr || row->startPc < firstRow->startPc))
                        firstRow = row;
                }
                if (firstRow != nullptr && firstRow->lineNumber == closing)
                    block->PrintLineMark(closing, false);
            }
            WriteStatements(*block, referenceMap, context, classFile, method, first, end);
            block->EndOfBlock();
            MarkUnprintedLines(*block, method, floating, lowLine, highLine);
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
            block.reset();
            listing = true;
            writeFailure = FailureOf(*e, wxT("writing"));
        }
        if (listing)
            compactAssignments = 0;
    }
    printer.StartOfMethod();
    WriteDeprecation(printer, method, classFile);
    if (method.failed || listing) {
        // The marker says which pass gave up and why; a method marked failed by hand (not by
        // the pipeline) has no reason to give.
        Failure failure = method.failed ? method.failure : writeFailure;
        if (failure.pass.empty() && failure.message.empty()) {
            printer.StartOfComment();
            printer.StartOfError();
            printer.PrintBuffer(0, wxT("// ERROR //"), 11);
            printer.EndOfError();
            printer.EndOfComment();
        } else {
            WriteErrorComment(printer, failure.Describe());
        }
        failure.className = classFile.thisClassName;
        failure.method =
            pool.GetConstantUtf8Text(method.nameIndex) + pool.GetConstantUtf8Text(method.descriptorIndex);
        failure.listing = method.code != nullptr;
        printer.ReportFailure(failure);
    }
    WriteAnnotations(printer, referenceMap, classFile, method);
    if (pool.GetConstantUtf8Text(method.nameIndex) == wxT("<clinit>")) {
        printer.PrintKeyword(0, wxT("static"));
    } else {
        // An annotation's elements are public and abstract by definition; the source never says so.
        uint32_t flags = method.accessFlags;
        if ((classFile.accessFlags & kAccAnnotation) != 0)
            flags &= ~static_cast<uint32_t>(kAccPublic | kAccAbstract);
        // Java allows an enum constructor no other access.
        if ((classFile.accessFlags & kAccEnum) != 0 &&
            pool.GetConstantUtf8Text(method.nameIndex) == wxT("<init>"))
            flags = (flags & ~uint32_t(kAccVisibility)) | kAccPrivate;
        WriteModifiers(printer, flags, kMethodWords, CountOf(kMethodWords));
        // An interface method with a body that is neither static nor private is a default
        // method, which Java only accepts with the word.
        if ((classFile.accessFlags & (kAccInterface | kAccAnnotation)) == kAccInterface &&
            method.code != nullptr && (flags & (kAccStatic | kAccPrivate | kAccAbstract)) == 0) {
            printer.PrintKeyword(0, wxT("default"));
            printer.Print(0, wxT(" "));
        }
        if (compactAssignments > 0) {
            printer.MarkNextMember(VkLinkInfo::kDeclaration, classFile.thisClassName + wxT(".class"),
                                   pool.GetConstantUtf8Text(method.nameIndex),
                                   pool.GetConstantUtf8Text(method.descriptorIndex));
            printer.Print(0, SignatureWriter::GetDeclaredName(classFile));
        }
        else
            SignatureWriter::WriteMethodHeader(printer, referenceMap, classFile, method,
                                               SignatureOrDescriptor(classFile, method));
        // A generic signature's throws part keeps type variables ("throws X") that the
        // Exceptions attribute only knows by their erasure.
        const auto* signature =
            static_cast<const AttributeSignature*>(method.FindAttribute(Attribute::kSignature));
        std::unique_ptr<BufferPrinter> genericThrows(printer.CreateBuffer());
        if (signature != nullptr &&
            SignatureWriter::WriteThrowsSignature(*genericThrows, referenceMap, classFile,
                                                  pool.GetConstantUtf8Text(signature->signatureIndex))) {
            printer.StartOfThrows();
            printer.PrintKeyword(0, wxT("throws"));
            printer.Print(0, wxT(" "));
            printer.AppendBuffer(genericThrows.get());
            printer.EndOfThrows();
        } else if (method.exceptions != nullptr && method.exceptions->GetSize() > 0) {
            printer.StartOfThrows();
            printer.PrintKeyword(0, wxT("throws"));
            printer.Print(0, wxT(" "));
            for (uint32_t i = 0; i < method.exceptions->GetSize(); ++i) {
                if (i > 0)
                    printer.PrintBuffer(0, wxT(", "), 2);
                const wxString& name = pool.GetConstantClassName((*method.exceptions)[i]);
                printer.PrintTypeReference(
                    0, ReferenceWriter::GetWrittenClassName(referenceMap, classFile, name),
                    name + wxT(".class"));
            }
            printer.EndOfThrows();
        }
    }
    if (method.code != nullptr) {
        if (listing) {
            printer.StartOfBlock();
            ByteCodeWriter::WriteByteCode(printer, classFile, method);
            printer.EndOfBlock();
        } else {
            printer.AppendBuffer(block.get());
        }
    } else {
        const auto* defaultValue = static_cast<const AttributeAnnotationDefault*>(
            method.FindAttribute(Attribute::kAnnotationDefault));
        if (defaultValue != nullptr && defaultValue->defaultValue != nullptr) {
            printer.Print(0, wxT(" "));
            printer.PrintKeyword(0, wxT("default"));
            printer.Print(0, wxT(" "));
            WriteElementValue(printer, referenceMap, classFile, *defaultValue->defaultValue, 0);
        }
        printer.Print(0, wxT(";"));
    }
    printer.EndOfMethod();
}

void ClassWriter::WriteAnnotations(BasePrinter& printer, const ReferenceMap& referenceMap,
                                   const ClassFile& classFile, const Base& owner) {
    for (const Attribute* attribute : owner.attributes) {
        if (const auto* unreadable = dynamic_cast<const AttributeUnreadable*>(attribute)) {
            WriteErrorComment(printer, NameForMessage(classFile.constantPool, unreadable->nameIndex) +
                                           wxT(": ") + unreadable->reason);
            continue;
        }
        if (attribute == nullptr || (attribute->kind != Attribute::kRuntimeVisibleAnnotations &&
                                     attribute->kind != Attribute::kRuntimeInvisibleAnnotations))
            continue;
        for (const Annotation* annotation :
             static_cast<const AttributeAnnotations*>(attribute)->annotations) {
            if (annotation == nullptr)
                continue;
            printer.StartOfAnnotation();
            WriteAnnotation(printer, referenceMap, classFile, *annotation);
            printer.EndOfAnnotation();
        }
    }
}

void ClassWriter::WriteAnnotation(BasePrinter& printer, const ReferenceMap& referenceMap,
                                  const ClassFile& classFile, const Annotation& annotation, uint32_t depth) {
    if (depth > kMaxElementValueDepth)
        throw new DeserializationException(wxT("Annotation nesting too deep"));
    const ConstantPool& pool = classFile.constantPool;
    printer.StartOfAnnotationName();
    printer.Print(0, wxT("@"));
    WriteType(printer, referenceMap, classFile, pool.GetConstantUtf8Text(annotation.typeIndex));
    printer.EndOfAnnotationName();
    uint32_t count = annotation.elementValuePairs.GetSize();
    if (count == 0)
        return;
    printer.Print(0, wxT("("));
    for (uint32_t i = 0; i < count; ++i) {
        const ElementValuePair* pair = annotation.elementValuePairs[i];
        if (pair == nullptr)
            continue;
        const wxString& name = pool.GetConstantUtf8Text(pair->elementNameIndex);
        if (i > 0)
            printer.PrintBuffer(0, wxT(", "), 2);
        if (i > 0 || count >= 2 || name != wxT("value")) {
            printer.Print(0, name);
            printer.Print(0, wxT("="));
        }
        if (pair->value != nullptr)
            WriteElementValue(printer, referenceMap, classFile, *pair->value, depth + 1);
    }
    printer.Print(0, wxT(")"));
}

void ClassWriter::WriteElementValue(BasePrinter& printer, const ReferenceMap& referenceMap,
                                    const ClassFile& classFile, const ElementValue& value, uint32_t depth) {
    if (depth > kMaxElementValueDepth)
        throw new DeserializationException(wxT("Annotation nesting too deep"));
    const ConstantPool& pool = classFile.constantPool;
    switch (value.kind) {
    case ElementValue::kPrimitiveType: {
        const auto& primitive = static_cast<const ElementValuePrimitiveType&>(value);
        switch (primitive.type) {
        case 'C':
            printer.PrintStringLiteral(
                0, CharLiteral(static_cast<uint16_t>(RequireInteger(pool, primitive.constValueIndex))));
            break;
        case 'Z':
            printer.PrintKeyword(0, RequireInteger(pool, primitive.constValueIndex) != 0 ? wxT("true")
                                                                                         : wxT("false"));
            break;
        case 's':
            printer.PrintStringLiteral(0, wxT("\"") + pool.GetConstantUtf8Text(primitive.constValueIndex) +
                                              wxT("\""));
            break;
        default: {
            const ConstantValue* constant = pool.GetConstantValue(primitive.constValueIndex);
            if (constant == nullptr)
                throw new DeserializationException(wxT("Invalid constant pool entry."));
            WriteConstantValue(printer, classFile, *constant);
            break;
        }
        }
        break;
    }
    case ElementValue::kEnumConstValue: {
        const auto& enumValue = static_cast<const ElementValueEnumConstValue&>(value);
        WriteType(printer, referenceMap, classFile, pool.GetConstantUtf8Text(enumValue.typeNameIndex));
        printer.Print(0, wxT("."));
        printer.PrintStaticFieldName(0, pool.GetConstantUtf8Text(enumValue.constNameIndex));
        break;
    }
    case ElementValue::kClassInfo:
        WriteType(printer, referenceMap, classFile,
                  pool.GetConstantUtf8Text(static_cast<const ElementValueClassInfo&>(value).classInfoIndex));
        printer.Print(0, wxT("."));
        printer.PrintKeyword(0, wxT("class"));
        break;
    case ElementValue::kAnnotationValue: {
        const Annotation* annotation = static_cast<const ElementValueAnnotationValue&>(value).annotationValue;
        if (annotation != nullptr)
            WriteAnnotation(printer, referenceMap, classFile, *annotation, depth + 1);
        break;
    }
    case ElementValue::kArrayValue: {
        const auto& array = static_cast<const ElementValueArrayValue&>(value);
        printer.Print(0, wxT("{"));
        for (uint32_t i = 0; i < array.values.GetSize(); ++i) {
            if (i > 0)
                printer.PrintBuffer(0, wxT(", "), 2);
            if (array.values[i] != nullptr)
                WriteElementValue(printer, referenceMap, classFile, *array.values[i], depth + 1);
        }
        printer.Print(0, wxT("}"));
        break;
    }
    default:
        break;
    }
}

void ClassWriter::WriteConstantValue(BasePrinter& printer, const ClassFile& classFile,
                                     const ConstantValue& constant) {
    switch (constant.tag) {
    case Constant::kInteger:
        printer.PrintNumber(0,
                            wxString::Format(wxT("%i"), static_cast<const ConstantInteger&>(constant).value));
        break;
    case Constant::kLong:
        printer.PrintNumber(
            0, wxString::Format(wxT("%lldL"),
                                static_cast<long long>(static_cast<const ConstantLong&>(constant).value)));
        break;
    case Constant::kFloat:
        NumberFormat::WriteFloat(printer, 0, static_cast<const ConstantFloat&>(constant).value);
        break;
    case Constant::kDouble:
        NumberFormat::WriteDouble(printer, 0, static_cast<const ConstantDouble&>(constant).value);
        break;
    case Constant::kString:
        printer.PrintStringLiteral(0, wxT("\"") +
                                          classFile.constantPool.GetConstantUtf8Text(
                                              static_cast<const ConstantString&>(constant).stringIndex) +
                                          wxT("\""));
        break;
    default:
        break;
    }
}
