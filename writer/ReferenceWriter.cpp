// Collecting the classes a class mentions, choosing its imports and the written form of a
// class name.
#include "writer/ReferenceWriter.h"

#include "util/DepthLimits.h"
#include "classfile/AccessFlags.h"
#include "analysis/InvokeDynamic.h"
#include "classfile/ClassFile.h"
#include "structure/FastInstructions.h"
#include "util/Exception.h"
#include "writer/RecordMembers.h"
#include "writer/SignatureWriter.h"

#include <algorithm>

namespace {


// Gives 0 past the end, which matches no signature character, so the walkers below can look at the
// current position without a bounds test of their own.
wxChar At(const wxString& text, uint32_t position) {
    return position < text.length() ? static_cast<wxChar>(text[position].GetValue()) : 0;
}

// The 16-bit code unit order puts supplementary characters (surrogates, D800-DFFF) below
// E000-FFFF; wxString holds code points here, so map them before comparing.
uint32_t Utf16Key(wxUniChar c) {
    // A supplementary character is compared by its high surrogate: U+1F600 gives 0xD800 + (0xF600
    // >> 10) = 0xD83D, which sorts before U+E000 as it does in a Java string comparison.
    uint32_t value = c.GetValue();
    return value >= 0x10000 ? 0xD800 + ((value - 0x10000) >> 10) : value;
}

bool Utf16Less(const wxString& a, const wxString& b) {
    size_t n = std::min(a.length(), b.length());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        uint32_t ka = Utf16Key(a[i]);
        uint32_t kb = Utf16Key(b[i]);
        if (ka != kb)
            return ka < kb;
        // Two supplementary characters with the same high surrogate, such as U+1F600 and U+1F601,
        // have equal keys. Their code points then decide, in the same order as their low
        // surrogates would.
        return a[i].GetValue() < b[i].GetValue();
    }
    // When one text is a prefix of the other, the shorter sorts first; equal texts give false, as
    // std::sort requires.
    return a.length() < b.length();
}

// "a/b/C" gives "a/b"; a class in the unnamed package gives the empty text.
wxString PackageOf(const wxString& internalName) {
    int slash = internalName.Find(wxT('/'), true);
    return slash == wxNOT_FOUND ? wxString() : internalName.Left(slash);
}

// The class of a field or method reference.
wxString MemberClassName(const ConstantPool& pool, int32_t index) {
    // The index is signed, so the test for a positive value has to come before the conversion to
    // unsigned.
    const Constant* constant =
        index > 0 && uint32_t(index) < pool.GetCount() ? pool.GetConstant(index) : nullptr;
    if (constant == nullptr)
        return wxString();
    if (constant->tag == Constant::kFieldref)
        return pool.GetConstantClassName(static_cast<const ConstantFieldref*>(constant)->classIndex);
    // Methodref and InterfaceMethodref entries are both read through ConstantMethodref; for the
    // class index their tag makes no difference here.
    if (constant->tag == Constant::kMethodref || constant->tag == Constant::kInterfaceMethodref)
        return pool.GetConstantClassName(static_cast<const ConstantMethodref*>(constant)->classIndex);
    return wxString();
}

wxString ClassConstantName(const ConstantPool& pool, int32_t index) {
    const Constant* constant =
        index > 0 && uint32_t(index) < pool.GetCount() ? pool.GetConstant(index) : nullptr;
    // The tag test matters for ldc, whose operand may also be a string or a number. Such a
    // constant gives the empty text and callers add nothing.
    return constant != nullptr && constant->tag == Constant::kClass ? pool.GetConstantClassName(index)
                                                                    : wxString();
}

} // namespace

void ReferenceWriter::WalkVariableType(ReferenceMap& referenceMap, const ConstantPool& pool, int32_t index) {
    // An index that is out of range or does not lead to a Utf8 entry is ignored rather than
    // reported, so a variable without a recorded type adds nothing.
    if (index > 0 && uint32_t(index) < pool.GetCount() && pool.GetConstant(uint32_t(index)) != nullptr &&
        pool.GetConstant(uint32_t(index))->tag == Constant::kUtf8)
        WalkTypeSignature(&referenceMap, pool.GetConstantUtf8Text(uint32_t(index)), 0);
}

void ReferenceWriter::AddClassName(ReferenceMap& referenceMap, const wxString& name) {
    // A class entry holds a plain internal name for a class but a descriptor for an array, so only
    // names that start with "[" need unwrapping.
    if (!name.StartsWith(wxT("["))) {
        referenceMap.Add(name);
        return;
    }
    size_t position = 0;
    while (position < name.length() && name[position] == wxT('['))
        ++position;
    // "[Ljava/lang/String;" has length 19 and its "L" at 1, so 16 characters from position 2 are
    // added: java/lang/String. An array of primitives such as "[[I" adds nothing, and the length
    // test rejects the empty name in "[L;".
    if (position < name.length() && name[position] == wxT('L') && name.EndsWith(wxT(";")) &&
        name.length() > position + 2)
        referenceMap.Add(name.Mid(position + 1, name.length() - position - 2));
}

// Walks one type starting at position, adds the classes it names, and returns the position just
// after it. A result equal to the position passed in tells the caller that no type was there, and
// every loop over types has to test for that to be sure of ending. With a null referenceMap the
// text is only measured.
uint32_t ReferenceWriter::WalkTypeSignature(ReferenceMap* referenceMap, const wxString& signature,
                                            uint32_t position, uint32_t depth) {
    // Wildcard bounds and type arguments each recurse one level deeper, so a long chain of them in
    // a damaged file would otherwise exhaust the stack.
    if (depth > kMaxSignatureDepth)
        throw new SignatureFormatException(signature);
    uint32_t length = signature.length();
    // Array dimensions are skipped in a loop and do not count towards the depth.
    while (At(signature, position) == wxT('['))
        ++position;
    switch (At(signature, position)) {
    case wxT('B'):
    case wxT('C'):
    case wxT('D'):
    case wxT('F'):
    case wxT('I'):
    case wxT('J'):
    case wxT('S'):
    case wxT('V'):
    case wxT('Z'):
    case wxT('*'):
        return position + 1;
    case wxT('+'):
    case wxT('-'):
        // The sign of a bounded wildcard is followed by an ordinary type: "+Ljava/lang/Number;"
        // adds java/lang/Number.
        return WalkTypeSignature(referenceMap, signature, position + 1, depth + 1);
    case wxT('T'): {
        // A type variable names no class, so it is passed over up to its ";". If the ";" is
        // missing, the walk stops at the end of the text.
        while (position < length && signature[position] != wxT(';'))
            ++position;
        return position < length ? position + 1 : position;
    }
    case wxT('L'): {
        // Steps over the "L", so that the name starts at start and ends before the first ";" or
        // "<".
        uint32_t start = ++position;
        while (position < length && signature[position] != wxT(';') && signature[position] != wxT('<'))
            ++position;
        if (referenceMap != nullptr)
            referenceMap->Add(signature.Mid(start, position - start));
        // Type arguments, then inner class suffixes of a parameterised type ("Outer<T>.Inner").
        for (;;) {
            // In "La/Outer<TT;>.Inner;" the name a/Outer is already added; this part walks "TT;",
            // steps over ">" and then over ".Inner". The suffix is not added as a class of its
            // own, but type arguments that follow it are walked on the next round.
            if (At(signature, position) == wxT('<')) {
                ++position;
                while (position < length && signature[position] != wxT('>')) {
                    uint32_t next = WalkTypeSignature(referenceMap, signature, position, depth + 1);
                    // An argument that consumes nothing would keep this loop at the same place for
                    // ever, so the walk gives up there.
                    if (next == position)
                        return position;
                    position = next;
                }
                if (position < length)
                    ++position;
            }
            if (At(signature, position) != wxT('.'))
                break;
            ++position;
            while (position < length && signature[position] != wxT(';') && signature[position] != wxT('<') &&
                   signature[position] != wxT('.'))
                ++position;
        }
        // A missing ";" is tolerated, since the class names have been added by then.
        if (At(signature, position) == wxT(';'))
            ++position;
        return position;
    }
    default:
        // An unknown character, or the end of the text, consumes nothing; the callers decide
        // whether that is an error.
        return position;
    }
}

uint32_t ReferenceWriter::WalkTypeParameters(ReferenceMap& referenceMap, const wxString& signature,
                                             uint32_t position) {
    uint32_t length = signature.length();
    // Without "<" there are no type parameters and the position comes back unchanged, so both
    // signature walkers can call this unconditionally.
    if (At(signature, position) != wxT('<'))
        return position;
    ++position;
    while (position < length && signature[position] != wxT('>')) {
        // Passes over the parameter's name, which ends at the first ":".
        while (position < length && signature[position] != wxT(':'))
            ++position;
        // One class bound (possibly empty) and any number of interface bounds.
        while (At(signature, position) == wxT(':')) {
            // In "<T::Ljava/lang/Comparable<TT;>;>" the first ":" is followed by another, which
            // means an empty class bound, so nothing is walked until the second. The text after
            // that is walked as a type and adds java/lang/Comparable.
            ++position;
            if (At(signature, position) != wxT(':'))
                position = WalkTypeSignature(&referenceMap, signature, position, 1);
        }
    }
    return position < length ? position + 1 : position;
}

// Accepts both a plain descriptor and a generic signature, because a descriptor such as "(I[J)V"
// is a signature without type parameters and throws part.
void ReferenceWriter::WalkMethodSignature(ReferenceMap& referenceMap, const wxString& signature) {
    uint32_t position = WalkTypeParameters(referenceMap, signature, 0);
    // After the type parameters a method signature must go on with "("; text that does not is
    // reported, whereas a class signature that breaks off is merely cut short.
    if (At(signature, position) != wxT('('))
        throw new SignatureFormatException(signature);
    ++position;
    uint32_t length = signature.length();
    while (position < length && signature[position] != wxT(')')) {
        uint32_t next = WalkTypeSignature(&referenceMap, signature, position);
        // No progress before ")" means a malformed parameter list, and going on would loop for
        // ever.
        if (next == position)
            throw new SignatureFormatException(signature);
        position = next;
    }
    // Skips the ")" and walks the return type; the "V" of a void method adds nothing.
    if (position < length)
        position = WalkTypeSignature(&referenceMap, signature, position + 1);
    // The throws part of a generic signature.
    while (At(signature, position) == wxT('^')) {
        // Each "^" introduces one thrown class or type variable. The comparison is with position +
        // 1 because the "^" itself has already been stepped over.
        uint32_t next = WalkTypeSignature(&referenceMap, signature, position + 1);
        if (next == position + 1)
            break;
        position = next;
    }
}

void ReferenceWriter::WalkClassSignature(ReferenceMap& referenceMap, const wxString& signature) {
    uint32_t position = WalkTypeParameters(referenceMap, signature, 0);
    // The superclass and the interfaces stand one after another without a separator, so types are
    // walked until the text ends or one consumes nothing.
    while (position < signature.length()) {
        uint32_t next = WalkTypeSignature(&referenceMap, signature, position);
        if (next == position)
            break;
        position = next;
    }
}

void ReferenceWriter::CollectElementValue(ReferenceMap& referenceMap, const ClassFile& classFile,
                                          const ElementValue& value, uint32_t depth) {
    // CollectElementValue and CollectAnnotation call each other and pass on one running depth, so
    // this single test limits nested arrays and nested annotations alike.
    if (depth > kMaxElementValueDepth)
        throw new DeserializationException(wxT("Annotation nesting too deep"));
    const ConstantPool& pool = classFile.constantPool;
    switch (value.kind) {
    case ElementValue::kEnumConstValue:
        // The type of an enum constant is stored as a descriptor, "La/Color;", not as an internal
        // name, so it has to be walked instead of added directly.
        WalkTypeSignature(
            &referenceMap,
            pool.GetConstantUtf8Text(static_cast<const ElementValueEnumConstValue&>(value).typeNameIndex), 0);
        break;
    case ElementValue::kClassInfo:
        // A class literal is stored as a descriptor too: "V" for void.class adds nothing, and an
        // array adds its element class.
        WalkTypeSignature(
            &referenceMap,
            pool.GetConstantUtf8Text(static_cast<const ElementValueClassInfo&>(value).classInfoIndex), 0);
        break;
    case ElementValue::kAnnotationValue: {
        const Annotation* annotation = static_cast<const ElementValueAnnotationValue&>(value).annotationValue;
        if (annotation != nullptr)
            CollectAnnotation(referenceMap, classFile, *annotation, depth + 1);
        break;
    }
    case ElementValue::kArrayValue:
        for (const ElementValue* element : static_cast<const ElementValueArrayValue&>(value).values)
            if (element != nullptr)
                CollectElementValue(referenceMap, classFile, *element, depth + 1);
        break;
    // The other kinds hold constants such as numbers and strings, whose text names no class.
    default:
        break;
    }
}

void ReferenceWriter::CollectAnnotation(ReferenceMap& referenceMap, const ClassFile& classFile,
                                        const Annotation& annotation, uint32_t depth) {
    // An annotation's type is a descriptor. It is added before the values, which may bring in
    // further enums, classes and annotations.
    WalkTypeSignature(&referenceMap, classFile.constantPool.GetConstantUtf8Text(annotation.typeIndex), 0);
    for (const ElementValuePair* pair : annotation.elementValuePairs)
        if (pair != nullptr && pair->value != nullptr)
            CollectElementValue(referenceMap, classFile, *pair->value, depth + 1);
}

void ReferenceWriter::CollectAnnotations(ReferenceMap& referenceMap, const ClassFile& classFile,
                                         const Base& owner) {
    for (const Attribute* attribute : owner.attributes) {
        // The kind is tested before the cast below, as only these two kinds are read as
        // AttributeAnnotations here.
        if (attribute == nullptr || (attribute->kind != Attribute::kRuntimeVisibleAnnotations &&
                                     attribute->kind != Attribute::kRuntimeInvisibleAnnotations))
            continue;
        for (const Annotation* annotation : static_cast<const AttributeAnnotations*>(attribute)->annotations)
            if (annotation != nullptr)
                CollectAnnotation(referenceMap, classFile, *annotation, 0);
    }
}

namespace {

// The InnerClasses rows of every class of the unit, before any reference is counted: they
// decide which "$" in a name means nesting.
void AddNestedClassesOfUnit(ReferenceMap& referenceMap, const ClassFile& classFile, uint32_t depth) {
    // Member classes are visited by recursion, so the same limit applies here as in CollectClass.
    if (depth > kMaxClassDepth)
        throw new DeserializationException(wxT("Member classes nested too deep"));
    referenceMap.AddNestedClasses(classFile);
    for (uint32_t i = classFile.innerClasses.GetCount(); i > 0; --i)
        if (classFile.innerClasses[i - 1] != nullptr)
            AddNestedClassesOfUnit(referenceMap, *classFile.innerClasses[i - 1], depth + 1);
}

} // namespace

// The three steps depend on their order. ReferenceMap::Add works out the top-level class of a name
// from the recorded nesting rows, so these must be complete first. The short names are settled
// last, when every reference is in; otherwise the first question asked while writing would have to
// build them.
void ReferenceWriter::CollectReferences(ReferenceMap& referenceMap, const ClassFile& classFile) {
    AddNestedClassesOfUnit(referenceMap, classFile, 0);
    CollectClass(referenceMap, classFile, 0);
    referenceMap.SettleShortNames(classFile.thisClassName, classFile.packageName);
}

void ReferenceWriter::CollectClass(ReferenceMap& referenceMap, const ClassFile& classFile, uint32_t depth) {
    if (depth > kMaxClassDepth)
        throw new DeserializationException(wxT("Member classes nested too deep"));
    const ConstantPool& pool = classFile.constantPool;
    // The class is added to its own references as well as declared: the reference makes its name
    // take part in the choice of short names, and the declaration makes its \"$\" segments hide
    // other classes of the same simple name.
    referenceMap.Add(classFile.thisClassName);
    referenceMap.AddDeclaredClass(classFile.thisClassName);

    const AttributeSignature* signature = classFile.GetSignatureAttribute();
    // A generic signature names the superclass and the interfaces along with their type arguments,
    // so it replaces the plain entries; reading both would count these classes twice.
    if (signature != nullptr) {
        WalkClassSignature(referenceMap, pool.GetConstantUtf8Text(signature->signatureIndex));
    } else {
        // Index 0 means there is no superclass, as for java/lang/Object, and then there is no name
        // to add.
        if (classFile.superClass != 0)
            referenceMap.Add(classFile.superClassName);
        for (uint32_t i = classFile.interfaces.GetSize(); i > 0; --i)
            AddClassName(referenceMap, pool.GetConstantClassName(classFile.interfaces[i - 1]));
    }
    CollectAnnotations(referenceMap, classFile, classFile);
    const AttributePermittedSubclasses* permitted = classFile.GetPermittedSubclassesAttribute();
    // Java has no permits clause for an enum, so the list in an enum's class file must not lead to
    // imports.
    if (permitted != nullptr && (classFile.accessFlags & kAccEnum) == 0)
        for (uint32_t i = permitted->classes.GetSize(); i > 0; --i)
            AddClassName(referenceMap, pool.GetConstantClassName(permitted->classes[i - 1]));
    const AttributeRecord* record = classFile.GetRecordAttribute();
    if (record != nullptr) {
        for (uint32_t i = record->components.GetSize(); i > 0; --i) {
            const RecordComponent* component = record->components[i - 1];
            if (component == nullptr)
                continue;
            CollectAnnotations(referenceMap, classFile, *component);
            const auto* componentSignature =
                static_cast<const AttributeSignature*>(component->FindAttribute(Attribute::kSignature));
            // The generic signature is preferred because the descriptor has lost the type
            // arguments: for List<Foo> only the signature mentions Foo.
            WalkTypeSignature(&referenceMap,
                              pool.GetConstantUtf8Text(componentSignature != nullptr
                                                           ? componentSignature->signatureIndex
                                                           : component->descriptorIndex),
                              0);
        }
    }

    // Member classes share the reference map, since one set of imports serves the whole unit, but
    // each is read with its own constant pool. An index from one class must not be looked up in
    // another's pool.
    for (uint32_t i = classFile.innerClasses.GetCount(); i > 0; --i)
        CollectClass(referenceMap, *classFile.innerClasses[i - 1], depth + 1);

    for (uint32_t i = classFile.fields.GetSize(); i > 0; --i) {
        const Field* field = classFile.fields[i - 1];
        // A synthetic field has no declaration in the source, so a type that only it mentions must
        // not be imported.
        if (field == nullptr || (field->accessFlags & kAccSynthetic) != 0)
            continue;
        CollectAnnotations(referenceMap, classFile, *field);
        const auto* fieldSignature =
            static_cast<const AttributeSignature*>(field->FindAttribute(Attribute::kSignature));
        WalkTypeSignature(&referenceMap,
                          pool.GetConstantUtf8Text(fieldSignature != nullptr ? fieldSignature->signatureIndex
                                                                             : field->descriptorIndex),
                          0);
        // The initial value is an expression tree of its own and is not reached through the method
        // bodies walked below.
        if (field->initialValue != nullptr && field->initialValue->value != nullptr)
            WalkInstruction(referenceMap, classFile, field->initialValue->value);
    }
    // An enum constant is written as its name and the arguments after the two that javac
    // adds (name and ordinal): only their types are named in the source.
    for (Instruction* value : classFile.enumValues) {
        // A value that is not a plain constructor call is walked as a whole, including the class
        // it names.
        if (value == nullptr || value->opcode != INVOKENEW) {
            if (value != nullptr)
                WalkInstruction(referenceMap, classFile, value);
            continue;
        }
        // For RED("r") the arguments are the name, the ordinal and "r", so the walk starts at
        // index 2. The call node itself is not walked, as the source does not name the enum class
        // there.
        PtrList<Instruction>& args = static_cast<InvokeNew*>(value)->args;
        for (uint32_t i = 2; i < args.GetCount(); ++i)
            if (args[i] != nullptr)
                WalkInstruction(referenceMap, classFile, args[i]);
    }

    for (uint32_t i = classFile.methods.GetSize(); i > 0; --i) {
        const Method* method = classFile.methods[i - 1];
        // The skipped methods add nothing at all, not even the types of their parameters. For a
        // record's implicit methods this keeps out imports, such as that of the bootstrap class,
        // which the printed source would not use.
        if (method == nullptr || (method->accessFlags & (kAccSynthetic | kAccBridge)) != 0 || method->failed ||
            RecordMembers::IsImplicitMethod(classFile, *method))
            continue;
        CollectAnnotations(referenceMap, classFile, *method);
        const auto* defaultValue = static_cast<const AttributeAnnotationDefault*>(
            method->FindAttribute(Attribute::kAnnotationDefault));
        // The default of an annotation element is an element value like those inside annotations
        // and can name enums, classes and further annotations.
        if (defaultValue != nullptr && defaultValue->defaultValue != nullptr)
            CollectElementValue(referenceMap, classFile, *defaultValue->defaultValue, 0);
        const auto* methodSignature =
            static_cast<const AttributeSignature*>(method->FindAttribute(Attribute::kSignature));
        WalkMethodSignature(referenceMap, pool.GetConstantUtf8Text(methodSignature != nullptr
                                                                       ? methodSignature->signatureIndex
                                                                       : method->descriptorIndex));
        // The Exceptions attribute is read even when the signature has a throws part, which may be
        // absent or name only type variables. A class found in both just has its count raised.
        if (method->exceptions != nullptr)
            for (uint32_t exceptionIndex : *method->exceptions)
                AddClassName(referenceMap, pool.GetConstantClassName(exceptionIndex));
        const LocalVariables& variables = method->localVariables;
        for (uint32_t v = 0; v < variables.GetCount(); ++v) {
            const LocalVariable* variable = variables.Get(v);
            if (variable != nullptr) {
                // A variable can have an erased and a generic type. Both are walked, because the
                // generic one adds the type arguments and may be missing.
                WalkVariableType(referenceMap, pool, variable->signatureIndex);
                WalkVariableType(referenceMap, pool, variable->genericSignatureIndex);
            }
        }
        for (Instruction* statement : method->instructions)
            if (statement != nullptr)
                WalkInstruction(referenceMap, classFile, statement);
    }

    // The bodies of lambdas are printed where the lambdas are created.
    for (Method* method : classFile.methods) {
        // Synthetic without bridge selects the methods the loop above passed over, and the name
        // prefix selects the lambda bodies among them. Only their variables and statements are
        // walked, as their declarations are not printed.
        if (method == nullptr || (method->accessFlags & (kAccSynthetic | kAccBridge)) != kAccSynthetic ||
            method->failed || !pool.GetConstantUtf8Text(method->nameIndex).StartsWith(wxS("lambda$")))
            continue;
        const LocalVariables& variables = method->localVariables;
        for (uint32_t v = 0; v < variables.GetCount(); ++v) {
            const LocalVariable* variable = variables.Get(v);
            if (variable != nullptr) {
                WalkVariableType(referenceMap, pool, variable->signatureIndex);
                WalkVariableType(referenceMap, pool, variable->genericSignatureIndex);
            }
        }
        for (Instruction* statement : method->instructions)
            if (statement != nullptr)
                WalkInstruction(referenceMap, classFile, statement);
    }
}

// The class an invokedynamic prints by name: that of a static, constructor or unbound method
// reference, or the bootstrap's of a call site without a Java form.
void AddCallSiteClassName(ReferenceMap& referenceMap, const ConstantPool& pool, const InvokeDynamic* site) {
    // For a lambda call site the second static argument is the handle of the method that
    // implements it; the first is the erased method type of the interface.
    if (site->kind == InvokeDynamic::kLambda && site->staticArguments.GetSize() > 1) {
        uint32_t index = site->staticArguments[1];
        const Constant* constant = index > 0 && index < pool.GetCount() ? pool.GetConstant(index) : nullptr;
        if (constant == nullptr || constant->tag != Constant::kMethodHandle)
            return;
        const auto* handle = static_cast<const ConstantMethodHandle*>(constant);
        uint8_t kind = handle->referenceKind;
        // Kinds 6 and 8 are static methods and constructors, printed as Type::name and Type::new.
        // For other kinds the class is printed only when nothing is captured, as in
        // String::length; with a captured receiver that expression stands before the "::" instead.
        if (kind == 6 || kind == 8 || site->args.IsEmpty()) {
            wxString name = MemberClassName(pool, int32_t(handle->referenceIndex));
            if (!name.empty())
                ReferenceWriter::AddClassName(referenceMap, name);
        }
    } else if (site->kind == InvokeDynamic::kOtherCallSite && !site->bootstrapClassName.empty()) {
        ReferenceWriter::AddClassName(referenceMap, site->bootstrapClassName);
    }
}

// Adds the classes that the tree under root prints by name. The root must not be null, which the
// callers check; nulls further down are left out before they reach the work list.
void ReferenceWriter::WalkInstruction(ReferenceMap& referenceMap, const ClassFile& classFile,
                                      Instruction* root) {
    const ConstantPool& pool = classFile.constantPool;
    // A work list instead of recursion: statement lists and operands nest without bound.
    List<Instruction*> work(16);
    List<Instruction**> slots(8);
    work.Add(root);
    auto addAll = [&work](PtrList<Instruction>& list) {
        for (Instruction* statement : list)
            if (statement != nullptr)
                work.Add(statement);
    };
    while (!work.IsEmpty()) {
        // Takes the newest node first. The order of visits has no effect on the result, because
        // the map only counts names.
        Instruction* node = work.RemoveAt(work.GetCount() - 1);
        switch (node->opcode) {
        case kGetstatic:
        case kPutstatic:
        case kInvokestatic: {
            // A static member is printed after its class name. Instance accesses have no case
            // here: they are printed after an expression, which the walk reaches as an operand.
            wxString name = MemberClassName(pool, static_cast<IndexInstruction*>(node)->index);
            if (!name.empty())
                AddClassName(referenceMap, name);
            break;
        }
        case kLdc:
        case kLdcW:
        case kNew:
        case kAnewarray:
        case kCheckcast:
        case kInstanceof:
        case kMultianewarray: {
            // These opcodes all hold a pool index that may lead to a class. An ldc of a string
            // gives an empty name and is passed over.
            wxString name = ClassConstantName(pool, static_cast<IndexInstruction*>(node)->index);
            if (!name.empty())
                AddClassName(referenceMap, name);
            break;
        }
        case INVOKENEW: {
            // INVOKENEW keeps its class in classIndex and so needs a case apart from the
            // IndexInstruction group above.
            wxString name = ClassConstantName(pool, static_cast<InvokeNew*>(node)->classIndex);
            if (!name.empty())
                AddClassName(referenceMap, name);
            break;
        }
        case kInvokedynamic:
            AddCallSiteClassName(referenceMap, pool, static_cast<InvokeDynamic*>(node));
            break;
        default:
            break;
        }
        if (IsFastOpcode(node->opcode)) {
            // The types a catch names are pool indexes kept in the handler, neither statements nor
            // operands, so the generic collection below would miss them.
            if (auto* tryNode = dynamic_cast<FastTry*>(node)) {
                for (FastCatch* handler : tryNode->catches) {
                    if (handler == nullptr)
                        continue;
                    // The index leads to a descriptor, hence the walk instead of AddClassName; 0
                    // means that the handler has no type to name.
                    if (handler->exceptionNameIndex != 0)
                        WalkTypeSignature(&referenceMap,
                                          pool.GetConstantUtf8Text(handler->exceptionNameIndex), 0);
                    // The alternatives of a multi-catch, "catch (A | B e)", beyond the first.
                    for (uint32_t t = 0; t < handler->otherExceptionNameIndexes.GetCount(); ++t)
                        WalkTypeSignature(&referenceMap,
                                          pool.GetConstantUtf8Text(handler->otherExceptionNameIndexes[t]), 0);
                }
            }
            List<NestedList> lists(4);
            // Structured statements hand over their nested bodies here, and these join the same
            // work list as the operands.
            node->CollectStatementLists(lists);
            for (const NestedList& nested : lists)
                addAll(*nested.list);
        }
        // The list is reused for every node. Without clearing it the operands of earlier nodes
        // would be added again and the loop would not end.
        slots.Clear();
        node->CollectOperandSlots(slots);
        for (Instruction** slot : slots)
            if (*slot != nullptr)
                work.Add(*slot);
    }
}

void ReferenceWriter::WriteImports(BasePrinter& printer, const ReferenceMap& referenceMap,
                                   const ClassFile& classFile) {
    Array<Reference*> references;
    referenceMap.CopyTo(references);
    // The map yields its references in no particular order; sorting makes the imports come out the
    // same on every run.
    std::sort(references.begin(), references.end(),
              [](const Reference* a, const Reference* b) { return Utf16Less(a->name, b->name); });
    // A member class is written through its top-level class (Y.Z), so that is what is
    // imported, once, and only when its simple name is not taken by another class.
    StringToValueMap<bool> imported;
    bool printed = false;
    for (const Reference* reference : references) {
        wxString topLevel = referenceMap.TopLevelOf(reference->name);
        wxString package = PackageOf(topLevel);
        // Classes of the unit's own package and of java.lang are visible without an import. The
        // last test drops repeats: Map and Map$Entry both lead to java/util/Map, which is imported
        // once.
        if (package == classFile.packageName || package == wxT("java/lang") || imported.Contains(topLevel))
            continue;
        // For java/util/Map the package has 9 characters, so the simple name starts at 10, after
        // the "/".
        wxString simple = package.empty() ? topLevel : topLevel.Mid(package.length() + 1);
        // The import must agree with GetWrittenClassName. If another class owns the simple name,
        // or none may use it, this class is written qualified and an import would bring in a
        // clashing name.
        if (referenceMap.GetShortNameOwner(simple, classFile.thisClassName, classFile.packageName) !=
            topLevel)
            continue;
        imported.Put(topLevel, true);
        // The section is opened only when the first import is certain, so a unit without imports
        // prints no empty section; the EndOfImports below is called on the same condition.
        if (!printed) {
            printer.StartOfImports();
            printed = true;
        }
        wxString text = topLevel;
        text.Replace(wxT("/"), wxT("."));
        printer.StartOfImport();
        printer.PrintKeyword(0, wxT("import"));
        printer.Print(0, wxT(" "));
        // The text shown uses dots, while the target of the reference keeps the internal name with
        // slashes and ".class" appended.
        printer.PrintTypeReference(0, text, topLevel + wxT(".class"));
        printer.Print(0, wxT(";"));
        printer.EndOfImport();
        printer.EndOfStatement();
    }
    if (printed)
        printer.EndOfImports();
}

namespace {

// Whether a nested name has a part that begins with a digit ("Outer$1", "Outer$1Local"):
// javac's names of anonymous and local classes, which Java cannot write.
bool HasNumberedPart(const wxString& internalName) {
    int slash = internalName.Find(wxT('/'), true);
    // Starts at the second character of the simple name, so that i - 1 is valid and stays behind
    // the slash. In "Outer$1" the "1" at 6 follows the "$" at 5 and gives true; a digit elsewhere,
    // as in "Vec3$Axis", does not count.
    for (size_t i = slash == wxNOT_FOUND ? 1 : size_t(slash) + 2; i < internalName.length(); ++i)
        if (internalName[i - 1] == wxT('$') && internalName[i] >= wxT('0') && internalName[i] <= wxT('9'))
            return true;
    return false;
}

} // namespace

wxString ReferenceWriter::GetWrittenClassName(const ReferenceMap& referenceMap, const ClassFile& classFile,
                                              const wxString& internalName) {
    return GetWrittenClassName(referenceMap, classFile, internalName, 0);
}

wxString ReferenceWriter::GetWrittenClassName(const ReferenceMap& referenceMap, const ClassFile& classFile,
                                              const wxString& internalName, uint32_t depth) {
    if (HasNumberedPart(internalName)) {
        // A local class the unit declares, and the classes nested in it: "Local.Inner".
        for (size_t end = internalName.length(); end > 0; --end) {
            // Tries the whole name and then each shorter prefix that ends before a "$". For
            // "a/Outer$1Local$Inner" the prefix "a/Outer$1Local" may be recorded as Local, and the
            // rest gives "Local.Inner". Going from the longest prefix down lets the innermost
            // local class win.
            if (end != internalName.length() && internalName[end] != wxT('$'))
                continue;
            wxString simple = referenceMap.GetLocalClassName(internalName.Left(end));
            if (simple.empty())
                continue;
            wxString rest = internalName.Mid(end);
            rest.Replace(wxT("$"), wxT("."));
            return simple + rest;
        }
        // Anything else would print as a name no source can hold ("Outer.1"): the type it
        // stands for where known, Object otherwise, and a comment that says which class it is.
        wxString written = wxT("Object");
        // These words stay when no member class of classFile has this name: the result is then
        // Object with a comment calling the class synthetic.
        wxString kind = wxT("synthetic");
        for (const ClassFile* member : classFile.innerClasses) {
            if (member == nullptr || member->thisClassName != internalName)
                continue;
            if (!member->localClassName.empty()) {
                written = member->localClassName;
                kind = wxT("local");
            } else if (member->anonymousTypeSignature.length() > 2 && depth < 8) {
                // Removes the "L" and ";" of the signature: "Ljava/lang/Runnable;" gives
                // java/lang/Runnable. The length test above ensures that something is left between
                // them.
                wxString super =
                    member->anonymousTypeSignature.Mid(1, member->anonymousTypeSignature.length() - 2);
                // A type that itself has a numbered part cannot be written either, so Object stays
                // in its place.
                if (!HasNumberedPart(super))
                    written = GetWrittenClassName(referenceMap, classFile, super, depth + 1);
                kind = wxT("anonymous");
            }
        }
        wxString described = internalName;
        described.Replace(wxT("/"), wxT("."));
        described.Replace(wxT("*/"), wxT("* /"));
        return written + wxT(" /* ") + kind + wxT(" class ") + described + wxT(" */");
    }
    wxString text;
    size_t topLevelEnd = 0; // where the top-level class's name ends in text
    int slash = internalName.Find(wxT('/'), true);
    if (slash == wxNOT_FOUND) {
        text = internalName;
        // Without a package the text is the internal name itself, so the length of the top-level
        // name is directly an offset into it.
        topLevelEnd = referenceMap.TopLevelOf(internalName).length();
    } else {
        wxString topLevel = referenceMap.TopLevelOf(internalName);
        // A class of another package that was not collected has no import to rely on, so it is
        // written qualified even if its simple name is free.
        bool visible =
            internalName.Left(slash) == classFile.packageName || referenceMap.Contains(internalName);
        // The simple form only when it names this class in the unit: not hidden by a member
        // class, nor displaced by a same-named class that the unit declares or imports.
        if (visible && referenceMap.MayWriteShort(topLevel, classFile.thisClassName, classFile.packageName)) {
            text = internalName.Mid(slash + 1);
            // For java/util/Map$Entry the slash is at 9 and the top-level name has 13 characters,
            // so the top-level part of "Map$Entry" ends at 13 - 9 - 1 = 3.
            topLevelEnd = topLevel.length() - size_t(slash) - 1;
        } else {
            text = internalName;
            text.Replace(wxT("/"), wxT("."));
            // Replacing "/" by "." keeps the length, so the offset from the internal name still
            // fits the text.
            topLevelEnd = topLevel.length();
        }
    }
    // The class itself, when it is no nested class, keeps its "$"s; elsewhere a "$" that
    // starts a name or follows another belongs to the name ($Proxy, a.$Visitor), and so do
    // those of a top-level name (Gen$Proxy).
    if (internalName == classFile.thisClassName && !classFile.isInnerClass)
        return text;
    // Only a "$" at or after the end of the top-level name can mean nesting: "Map$Entry" becomes
    // "Map.Entry", while Gen$Proxy as a top-level class is left alone. Starting at 1 at the least
    // keeps i - 1 valid. The test sees dots already written, so "A$$B" nested in A becomes "A.$B".
    for (size_t i = std::max<size_t>(topLevelEnd, 1); i < text.length(); ++i)
        if (text[i] == wxT('$') && text[i - 1] != wxT('.') && text[i - 1] != wxT('$'))
            text[i] = wxT('.');
    return text;
}

wxString ReferenceWriter::GetDeclarableDescriptor(const ClassFile& classFile, const wxString& descriptor) {
    // Primitive and array descriptors are returned as they are; only a plain class type can be
    // that of an anonymous class.
    if (!descriptor.StartsWith(wxT("L")))
        return descriptor;
    // An anonymous class has no name to declare a variable with, so its descriptor is replaced by
    // the signature of the type it was created from: "La/Outer$1;" may become
    // "Ljava/lang/Runnable;". Only direct member classes whose creation is known are considered.
    for (const ClassFile* member : classFile.innerClasses)
        if (member != nullptr && member->anonymousCreationKnown && member->thisClassSignature == descriptor)
            return member->anonymousTypeSignature;
    return descriptor;
}
