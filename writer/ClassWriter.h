// Printing an analysed class file as a Java compilation unit.
#pragma once

#include "printer/Printer.h"

#include <wx/string.h>

#include <cstdint>

class Annotation;
class AttributePermittedSubclasses;
class Base;
class BufferPrinter;
class ClassFile;
class ConstantValue;
class ElementValue;
class Field;
class InvokeNew;
class Method;
class PutStatic;
class ReferenceMap;
class WriteContext;

/// The class writer: package, imports, and the declarations of a class and its member
/// classes. Declarations carry line 0. An exception while writing one method's statements
/// is contained (the byte code listing replaces the body); every other exception, such as
/// a pool index out of range in a declaration, propagates to the caller.
class ClassWriter {
public:

    /// The whole compilation unit: Start, package, imports, the class, End. A member that
    /// cannot be written is a marked comment in its place; a class whose declaration cannot
    /// be written at all is a document holding that comment alone.
    static void WriteClass(const ReferenceMap& referenceMap, Printer& printer, ClassFile& classFile);

    /// "// ERROR // reason" in the error style, as one comment line.
    static void WriteErrorComment(BasePrinter& printer, const wxString& reason);

    /// A whole document (Start to End) for a class that could not be decompiled: the marked
    /// comment naming entryPath and the reason. What a source file holds in place of code.
    static void WriteFailedClass(Printer& printer, const wxString& entryPath, const wxString& reason);

    /// One class and, recursively, its member classes, as part of the writing context.
    static void WriteClassDeclaration(BasePrinter& printer, const ReferenceMap& referenceMap, WriteContext& context,
                                      ClassFile& classFile, uint32_t depth = 0);

    /// The body of an anonymous class, in braces, where its instance is created: its
    /// fields, methods and member classes, without the synthetic members.
    static void WriteAnonymousClassBody(BasePrinter& printer, const ReferenceMap& referenceMap,
                                        WriteContext& context, ClassFile& anonymous, uint32_t depth);

    /// A local class's declaration where a method body declares it: header and body, its
    /// implicit constructor and synthetic members left out.
    static void WriteLocalClassDeclaration(BasePrinter& printer, const ReferenceMap& referenceMap,
                                           WriteContext& context, ClassFile& local, uint32_t depth);

    /// The visible and invisible annotations among attributes of owner.
    /// A package-info class: it declares no type, only its package's annotations.
    static bool IsPackageInfo(const ClassFile& classFile);
    static void WriteAnnotations(BasePrinter& printer, const ReferenceMap& referenceMap,
                                 const ClassFile& classFile, const Base& owner);
    static void WriteAnnotation(BasePrinter& printer, const ReferenceMap& referenceMap,
                                const ClassFile& classFile, const Annotation& annotation, uint32_t depth = 0);
    static void WriteElementValue(BasePrinter& printer, const ReferenceMap& referenceMap,
                                  const ClassFile& classFile, const ElementValue& value, uint32_t depth = 0);

    /// A record's component list, "(int x, List<T> y)", with the components' annotations.
    static void WriteRecordComponents(BasePrinter& printer, const ReferenceMap& referenceMap,
                                      const ClassFile& classFile);

    /// The permits clause of a sealed class or interface.
    static void WritePermits(BasePrinter& printer, const ReferenceMap& referenceMap,
                             const ClassFile& classFile, const AttributePermittedSubclasses& permitted);

    /// A pool constant as a Java literal.
    static void WriteConstantValue(BasePrinter& printer, const ClassFile& classFile,
                                   const ConstantValue& constant);

    /// True when the method is not written at all (synthetic, bridge, the enum's implicit
    /// members, constructors and static initialisers without statements, ...).
    static bool IsHiddenMethod(const ClassFile& classFile, const Method* method);

    /// True when a constructor holds nothing but the implicit super() and a static
    /// initialiser nothing at all, so neither needs to be written.
    static bool HasEmptyBody(const ClassFile& classFile, const Method& method);
    /// member is a member class declared in outer itself (not in one of its members).
    static bool IsMemberOf(const ClassFile& outer, const ClassFile& member);

private:
    static void WriteHeader(BasePrinter& printer, const ReferenceMap& referenceMap, ClassFile& classFile);
    static void WriteDeprecation(BasePrinter& printer, const Base& owner, const ClassFile& classFile);
    static void WriteEnumValues(BasePrinter& printer, const ReferenceMap& referenceMap, WriteContext& context,
                                ClassFile& classFile, uint32_t depth = 0);
    /// One constant: its name, the constructor arguments of the source and its body, if any.
    static void WriteEnumConstant(BasePrinter& printer, const ReferenceMap& referenceMap, WriteContext& context,
                                  ClassFile& classFile, const wxString& name, InvokeNew& creation,
                                  uint32_t depth);
    /// The fields, methods and member classes of a class body.
    /// An anonymous class's instance initialiser block, "{ ... }": the statements its
    /// constructor runs after the super call. Nothing when there are none.
    static void WriteAnonymousInitialiser(BasePrinter& printer, const ReferenceMap& referenceMap,
                                          WriteContext& context, ClassFile& anonymous);
    static void WriteMembers(BasePrinter& printer, const ReferenceMap& referenceMap, WriteContext& context,
                             ClassFile& classFile, uint32_t depth);
    /// store: the static initialiser's assignment whose value the declaration takes, or null.
    static void WriteField(BasePrinter& printer, const ReferenceMap& referenceMap, WriteContext& context,
                           ClassFile& classFile, Field& field, PutStatic* store = nullptr);
    /// The lines from lowLine to highLine of the method's line table that no statement
    /// printed are marked on its body (see MarkUnprintedLines). Of the body's statements,
    /// those from first to before end are written (a record's compact constructor leaves its
    /// trailing assignments out of these).
    static void WriteMethod(BasePrinter& printer, const ReferenceMap& referenceMap, WriteContext& context,
                            ClassFile& classFile, Method& method, uint16_t lowLine = 0, uint16_t highLine = 0xFFFF,
                            bool floating = false, uint32_t first = 0, uint32_t end = UINT32_MAX);
    /// "static { ... }" of the static initialiser's statements from begin to end alone.
    static void WriteStaticBlock(BasePrinter& printer, const ReferenceMap& referenceMap, WriteContext& context,
                                 ClassFile& classFile, uint32_t begin, uint32_t end, uint16_t lowLine,
                                 uint16_t highLine, bool floating);
    /// The statements first to before end of an analysed method body into buffer; raising
    /// is allowed.
    static void WriteStatements(BufferPrinter& buffer, const ReferenceMap& referenceMap, WriteContext& context,
                                ClassFile& classFile, Method& method, uint32_t first = 0,
                                uint32_t end = UINT32_MAX);
    /// Marks on the body the lines of the method's line table that no statement printed, so
    /// that each still labels a line of the body; with floating, none is taken for the
    /// implicit return at the body's end (a method not written, or written elsewhere).
    static void MarkUnprintedLines(BasePrinter& body, const Method& method, bool floating = false,
                                   uint16_t lowLine = 0, uint16_t highLine = 0xFFFF);
    /// The class whose instance an inner member class's constructors take first, or "".
    static wxString EnclosingInstanceClass(const ClassFile& classFile);
    /// The source line of the class's declaration, as the code javac adds on it tells, or 0.
    static uint16_t HeaderLine(const ClassFile& classFile);
    /// Labels the header just written with HeaderLine when lines are placed.
    static void MarkHeaderLine(BasePrinter& printer, const ClassFile& classFile);
    static void WriteModifiers(BasePrinter& printer, uint32_t flags, const wxChar* const* words,
                               uint32_t count);
};
