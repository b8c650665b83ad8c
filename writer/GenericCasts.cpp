// The generic-casts pass: which values of a unit the writer casts, and to what.
#include "writer/GenericCasts.h"

#include "classfile/AccessFlags.h"
#include "classfile/ClassFile.h"
#include "classfile/ClassHierarchy.h"
#include "classfile/ConstantPool.h"
#include "classfile/Field.h"
#include "classfile/Instruction.h"
#include "classfile/LocalVariables.h"
#include "classfile/Method.h"
#include "classfile/Opcodes.h"
#include "structure/ComplexBranchList.h"
#include "util/DepthLimits.h"
#include "util/Exception.h"
#include "util/StringToValueMap.h"
#include "writer/GenericTypes.h"

#include <wx/arrstr.h>

#include <memory>

namespace {

// The end of the type signature that starts at position (a class type with its arguments, a
// type variable, an array, a primitive, or a type argument with its wildcard); npos when it
// does not parse.
size_t SkipTypeSignature(const wxString& text, size_t position, int depth = 0) {
    if (depth > 64 || position >= text.length())
        return wxString::npos;
    wxChar c = text[position];
    if (c == wxS('*'))
        return position + 1;
    if (c == wxS('+') || c == wxS('-') || c == wxS('['))
        return SkipTypeSignature(text, position + 1, depth + 1);
    if (c == wxS('T')) {
        size_t end = text.find(wxS(';'), position);
        return end == wxString::npos ? end : end + 1;
    }
    if (c != wxS('L'))
        return wxString(wxS("BCDFIJSZV")).Find(c) != wxNOT_FOUND ? position + 1 : wxString::npos;
    for (size_t i = position + 1; i < text.length(); ++i) {
        if (text[i] == wxS(';'))
            return i + 1;
        if (text[i] == wxS('<')) {
            for (++i; i < text.length() && text[i] != wxS('>');) {
                i = SkipTypeSignature(text, i, depth + 1);
                if (i == wxString::npos)
                    return i;
            }
            if (i >= text.length())
                return wxString::npos;
        }
    }
    return wxString::npos;
}

// The names of the formal type parameters a class or method signature starts with.
wxArrayString FormalTypeParameterNames(const wxString& signature) {
    wxArrayString names;
    if (!signature.StartsWith(wxS("<")))
        return names;
    for (size_t i = 1; i < signature.length() && signature[i] != wxS('>');) {
        size_t colon = signature.find(wxS(':'), i);
        if (colon == wxString::npos)
            return wxArrayString();
        names.Add(signature.Mid(i, colon - i));
        i = colon;
        // Each bound follows a colon; the class bound may be empty.
        while (i < signature.length() && signature[i] == wxS(':')) {
            ++i;
            if (i < signature.length() && signature[i] != wxS(':') && signature[i] != wxS('>')) {
                i = SkipTypeSignature(signature, i);
                if (i == wxString::npos)
                    return wxArrayString();
            }
        }
    }
    return names;
}

// The class and the top-level type arguments of a parameterised class type such as
// Lp/Predicate<-TE;>; false for any other type, and for a member of a parameterised class.
bool SplitParameterisedType(const wxString& type, wxString& className, wxArrayString& arguments) {
    size_t open = type.find(wxS('<'));
    if (!type.StartsWith(wxS("L")) || open == wxString::npos || !type.EndsWith(wxS(">;")))
        return false;
    className = type.Mid(1, open - 1);
    for (size_t i = open + 1; i < type.length() && type[i] != wxS('>');) {
        size_t end = SkipTypeSignature(type, i);
        if (end == wxString::npos)
            return false;
        arguments.Add(type.Mid(i, end - i));
        i = end;
    }
    return !arguments.IsEmpty();
}

/// Calls followed down their receivers when looking for a static call at the root.
constexpr uint32_t kMaxCallChain = 64;

/// The casts of one body: the code of a method, a field's value or an enum constant, read
/// with the variables and the method the writer prints it with.
class BodyCasts {
public:
    BodyCasts(ClassFile& classFile, ClassHierarchy* hierarchy, StringToValueMap<uint32_t>& typeIndex,
              LocalVariables* localVariables, const Method* method)
        : classFile(&classFile), constants(&classFile.constantPool), localVariables(localVariables),
          method(method), hierarchy(hierarchy), typeIndex(typeIndex) {}

    /// Every place in the tree under root, and in the statements nested in it, where a value
    /// meets a type.
    void Statement(Instruction* root, uint32_t conditionDepth = 0) {
        ForEachNodeInStatement(root, [this, conditionDepth](Instruction* node) {
            Node(node);
            // The sub-conditions of a short-circuit condition are no operand slots, but the
            // writer prints them all the same; one deeper than it prints fails there.
            if (node->opcode == COMPLEXIF && conditionDepth < kMaxExpressionDepth)
                for (BranchInstruction* branch : static_cast<ComplexBranchList*>(node)->branches)
                    Statement(branch, conditionDepth + 1);
        });
    }

    /// value where a value of type target (a generic signature or a descriptor) is expected.
    void Converted(Instruction* value, const wxString& target) {
        if (value == nullptr || !GenericTypes::IsGeneric(target) || value->opcode == kAconstNull)
            return;
        wxString methodSignature =
            method != nullptr ? GenericTypes::GetMethodSignature(*classFile, *method) : wxString();
        const AttributeSignature* classSignature = classFile->GetSignatureAttribute();
        wxString classGenerics = classSignature != nullptr
                                     ? constants->GetConstantUtf8Text(classSignature->signatureIndex)
                                     : wxString();
        wxString erasure = GenericTypes::GetErasure(target, methodSignature, classGenerics);
        if (value->opcode == kCheckcast) {
            auto* cast = static_cast<CheckCast*>(value);
            wxString name = GetClassName(uint32_t(cast->index));
            if ((name.StartsWith(wxS("[")) ? name : wxS("L") + name + wxS(";")) == erasure) {
                Mark(value, target, true);
                return;
            }
        }
        wxString known = GetKnownType(value);
        bool cast;
        if (known == target) {
            cast = false;
        } else if (GenericTypes::IsTypeVariable(target)) {
            // Nothing of a primitive type flows into a type variable; a cast could not box it.
            wxString type = value->GetReturnedSignature(constants, localVariables);
            cast = type.IsEmpty() || type[0] == wxS('L') || type[0] == wxS('[') || type[0] == wxS('T');
        } else {
            // A raw value converts to any parameterisation without a cast, and a call's type
            // arguments are inferred from the target; only a value of the same class with other
            // known type arguments needs one.
            cast = GenericTypes::IsGeneric(known) &&
                   GenericTypes::GetErasure(known, methodSignature, classGenerics) == erasure;
            // A generic static call without arguments that is the receiver of another call has
            // nothing to infer its type arguments from and takes Object for them
            // (Collections.emptySet().iterator() is an Iterator<Object>), and a call on the result
            // of getClass() answers wildcards (getComponentType() is a Class<?>): no cast to the
            // target's parameterisation converts those, the erasure does, unchecked.
            if (!cast && HasUninferredReceiver(value)) {
                Mark(value, erasure, false);
                return;
            }
        }
        if (cast)
            Mark(value, target, false);
    }

private:
    void Node(Instruction* node) {
        switch (node->opcode) {
        case kAstore: {
            auto* store = static_cast<StoreInstruction*>(node);
            Converted(store->valueref,
                      GenericCasts::VariableType(*constants, localVariables, store->index, store->offset));
            break;
        }
        case kPutfield: {
            auto* store = static_cast<PutField*>(node);
            Converted(store->valueref, GetOwnFieldType(store->index, store->objectref));
            break;
        }
        case kPutstatic: {
            auto* store = static_cast<PutStatic*>(node);
            Converted(store->valueref, GetOwnFieldType(store->index, nullptr));
            break;
        }
        case XRETURN:
            Converted(static_cast<ReturnInstruction*>(node)->valueref, GetReturnTarget());
            break;
        case kInvokestatic:
        case kInvokevirtual:
        case kInvokespecial:
        case kInvokeinterface:
            Invocation(static_cast<InvokeInstruction*>(node));
            break;
        default:
            break;
        }
    }

    // The arguments of a call whose parameters have generic types here, and a receiver whose
    // type arguments nothing infers.
    void Invocation(InvokeInstruction* node) {
        wxArrayString parameterTypes;
        bool typed;
        if (node->opcode == kInvokestatic) {
            typed = GetOwnMethodParameterTypes(node->index, parameterTypes);
        } else {
            Instruction* receiver = static_cast<InvokeNoStaticInstruction*>(node)->objectref;
            bool onThis = IsThis(receiver);
            if (!onThis && IsUninferredReceiverOfGenericArguments(receiver, node->args))
                Mark(receiver, receiver->GetReturnedSignature(constants, localVariables), false);
            // Only on this do the class's type variables stand for the same types as at the call.
            typed = onThis && GetOwnMethodParameterTypes(node->index, parameterTypes);
            if (!typed && !onThis) {
                parameterTypes.Clear();
                typed = GetReceiverParameterTypes(node, receiver, parameterTypes);
            }
        }
        if (!typed || parameterTypes.GetCount() != node->args.GetCount())
            return;
        for (uint32_t i = 0; i < node->args.GetCount(); ++i)
            Converted(node->args[i], parameterTypes[i]);
    }

    void Mark(Instruction* value, const wxString& type, bool ofOperand) {
        auto* known = typeIndex.GetEntry(type);
        uint32_t index;
        if (known != nullptr) {
            index = known->value;
        } else {
            // A class with more distinct cast types than a node can name keeps the rest uncast:
            // javac then refuses the source, which means nothing else.
            if (classFile->genericCastTypes.GetCount() >= Instruction::kMaxGenericCastTypes)
                return;
            index = uint32_t(classFile->genericCastTypes.GetCount());
            classFile->genericCastTypes.Add(type);
            typeIndex.Put(type, index);
        }
        value->genericCast = uint16_t(index + 1);
        value->genericCastOfOperand = ofOperand ? 1 : 0;
    }

    wxString GetClassName(uint32_t classIndex) const { return constants->GetConstantClassName(classIndex); }

    wxString GetMethodName(uint32_t methodIndex, uint32_t* classIndex) const {
        ConstantMethodref* reference = constants->GetConstantMethodref(methodIndex);
        if (reference == nullptr)
            throw new DeserializationException(wxS("Invalid constant pool entry."));
        if (classIndex != nullptr)
            *classIndex = reference->classIndex;
        ConstantNameAndType* nameAndType = constants->GetConstantNameAndType(reference->nameAndTypeIndex);
        return nameAndType != nullptr ? constants->GetConstantUtf8Text(nameAndType->nameIndex) : wxString();
    }

    bool IsThis(Instruction* node) const {
        if (node == nullptr || node->opcode != kAload || static_cast<IndexInstruction*>(node)->index != 0 ||
            localVariables == nullptr)
            return false;
        LocalVariable* variable = localVariables->SearchLocalVariableWithIndexAndOffset(0, node->offset);
        return variable != nullptr && variable->nameIndex > 0 &&
               constants->GetConstantUtf8Text(uint32_t(variable->nameIndex)) == wxS("this");
    }

    wxString GetOwnFieldType(int32_t fieldIndex, Instruction* objectref) const {
        // The field of another instance has that instance's type arguments, not this class's
        // type variables.
        if (objectref != nullptr && !IsThis(objectref))
            return wxString();
        ConstantFieldref* reference = constants->GetConstantFieldref(uint32_t(fieldIndex));
        if (reference == nullptr || GetClassName(reference->classIndex) != classFile->thisClassName)
            return wxString();
        ConstantNameAndType* nameAndType = constants->GetConstantNameAndType(reference->nameAndTypeIndex);
        if (nameAndType == nullptr)
            return wxString();
        for (Field* field : classFile->fields)
            if (field != nullptr && field->nameIndex == nameAndType->nameIndex &&
                field->descriptorIndex == nameAndType->descriptorIndex)
                return GenericTypes::GetFieldType(*classFile, *field);
        return wxString();
    }

    wxString GetKnownType(Instruction* value) const {
        switch (value->opcode) {
        case kAload: {
            auto* load = static_cast<ALoad*>(value);
            return GenericCasts::VariableType(*constants, localVariables, load->index, load->offset);
        }
        case kGetfield:
            return GetOwnFieldType(static_cast<GetField*>(value)->index, static_cast<GetField*>(value)->objectref);
        case kGetstatic:
            return GetOwnFieldType(static_cast<GetStatic*>(value)->index, nullptr);
        case kInvokevirtual:
        case kInvokespecial:
        case kInvokeinterface:
            if (!IsThis(static_cast<InvokeNoStaticInstruction*>(value)->objectref))
                return wxString();
            return GetOwnMethodReturnType(static_cast<InvokeInstruction*>(value)->index);
        case kInvokestatic:
            return GetOwnMethodReturnType(static_cast<InvokeInstruction*>(value)->index);
        default:
            return wxString();
        }
    }

    // The method of this class a call through methodIndex reaches, or null.
    Method* FindOwnMethod(int32_t methodIndex, wxString* name) const {
        uint32_t classIndex = 0;
        wxString called = GetMethodName(uint32_t(methodIndex), &classIndex);
        if (name != nullptr)
            *name = called;
        if (GetClassName(classIndex) != classFile->thisClassName)
            return nullptr;
        ConstantMethodref* reference = constants->GetConstantMethodref(uint32_t(methodIndex));
        ConstantNameAndType* nameAndType = constants->GetConstantNameAndType(reference->nameAndTypeIndex);
        if (nameAndType == nullptr)
            return nullptr;
        for (Method* candidate : classFile->methods)
            if (candidate != nullptr && candidate->nameIndex == nameAndType->nameIndex &&
                candidate->descriptorIndex == nameAndType->descriptorIndex)
                return candidate;
        return nullptr;
    }

    wxString GetOwnMethodReturnType(int32_t methodIndex) const {
        Method* candidate = FindOwnMethod(methodIndex, nullptr);
        if (candidate == nullptr)
            return wxString();
        wxString signature = GenericTypes::GetMethodSignature(*classFile, *candidate);
        // The type variables of a generic method are inferred anew at each call.
        if (signature.StartsWith(wxS("<")))
            return wxString();
        return GenericTypes::GetReturnType(
            signature.IsEmpty() ? constants->GetConstantUtf8Text(candidate->descriptorIndex) : signature);
    }

    // The generic parameter types of a method of this class called through methodIndex;
    // false for constructors, generic methods, methods without a signature and others'.
    bool GetOwnMethodParameterTypes(int32_t methodIndex, wxArrayString& types) const {
        wxString name;
        Method* candidate = FindOwnMethod(methodIndex, &name);
        // A constructor's signature may leave out the parameters javac adds (outer instance,
        // enum name and ordinal).
        if (candidate == nullptr || name == wxS("<init>"))
            return false;
        // A generic method's own type variables mean nothing at the call.
        wxString signature = GenericTypes::GetMethodSignature(*classFile, *candidate);
        return !signature.IsEmpty() && !signature.StartsWith(wxS("<")) &&
               GenericTypes::GetParameterTypes(signature, types);
    }

    wxString GetReturnTarget() const {
        return method != nullptr
                   ? GenericTypes::GetReturnType(GenericTypes::GetMethodSignature(*classFile, *method))
                   : wxString();
    }

    // For a call on a receiver of a parameterised type: the type variable each argument held
    // as Object must be cast to (empty for the others); false when there is none.
    bool GetReceiverParameterTypes(InvokeInstruction* node, Instruction* receiver, wxArrayString& types) const {
        if (hierarchy == nullptr || receiver == nullptr)
            return false;
        wxString receiverClass;
        wxArrayString arguments;
        if (!SplitParameterisedType(GetKnownType(receiver), receiverClass, arguments))
            return false;
        uint32_t classIndex = 0;
        wxString name = GetMethodName(uint32_t(node->index), &classIndex);
        if (GetClassName(classIndex) != receiverClass)
            return false;
        const ClassHierarchy::TypeInfo* owner = hierarchy->Find(receiverClass);
        ConstantMethodref* reference = constants->GetConstantMethodref(uint32_t(node->index));
        ConstantNameAndType* nameAndType =
            reference != nullptr ? constants->GetConstantNameAndType(reference->nameAndTypeIndex) : nullptr;
        if (owner == nullptr || nameAndType == nullptr)
            return false;
        wxArrayString formals = FormalTypeParameterNames(owner->signature);
        wxString signature =
            owner->GetMethodSignature(name, constants->GetConstantUtf8Text(nameAndType->descriptorIndex));
        // A generic method's own type variables are inferred at the call.
        wxArrayString parameters;
        if (formals.GetCount() != arguments.GetCount() || signature.IsEmpty() || signature.StartsWith(wxS("<")) ||
            !GenericTypes::GetParameterTypes(signature, parameters) ||
            parameters.GetCount() != node->args.GetCount())
            return false;
        // An argument the byte code holds as Object where the parameter is one of the owner's
        // type variables, bound at the receiver to one of ours (E, or ? super E): javac needs it
        // cast to that variable, the cast the erasure removed.
        bool any = false;
        for (uint32_t i = 0; i < node->args.GetCount(); ++i) {
            wxString target;
            Instruction* arg = node->args[i];
            const wxString& parameter = parameters[i];
            if (arg != nullptr && arg->opcode == kAload &&
                arg->GetReturnedSignature(constants, localVariables) == wxS("Ljava/lang/Object;") &&
                parameter.StartsWith(wxS("T")) && parameter.EndsWith(wxS(";"))) {
                int k = formals.Index(parameter.Mid(1, parameter.length() - 2));
                wxString bound = k == wxNOT_FOUND ? wxString() : arguments[size_t(k)];
                if (bound.StartsWith(wxS("-")))
                    bound = bound.Mid(1);
                if (bound.StartsWith(wxS("T")) && bound.EndsWith(wxS(";")) &&
                    bound.find(wxS('<')) == wxString::npos)
                    target = bound;
            }
            any = any || !target.IsEmpty();
            types.Add(target);
        }
        return any;
    }

    // value is a call on the result of a static call without arguments or of getClass(),
    // directly or down a chain of calls.
    bool HasUninferredReceiver(Instruction* value) const {
        for (uint32_t hops = 0; value != nullptr && hops < kMaxCallChain; ++hops) {
            if (value->opcode != kInvokevirtual && value->opcode != kInvokeinterface)
                return false;
            value = static_cast<InvokeNoStaticInstruction*>(value)->objectref;
            if (value == nullptr)
                return false;
            // With arguments, the static call's type arguments are mostly inferred from them.
            if (value->opcode == kInvokestatic)
                return static_cast<InvokeInstruction*>(value)->args.IsEmpty();
            if (value->opcode == kInvokevirtual && static_cast<InvokeInstruction*>(value)->args.IsEmpty() &&
                GetMethodName(uint32_t(static_cast<InvokeInstruction*>(value)->index), nullptr) ==
                    wxS("getClass"))
                return true;
        }
        return false;
    }

    // receiver is a static call without arguments, whose type arguments are inferred as
    // Object, and one of args has a generic type that would be checked against them.
    bool IsUninferredReceiverOfGenericArguments(Instruction* receiver, PtrList<Instruction>& args) const {
        // Stream.empty().collect(collector) makes a Stream<Object>, whose collect does not take
        // the Collector<? super Path, A, R> the source had inferred the stream for; a raw
        // receiver takes every argument, as the byte code's erased call does.
        if (receiver == nullptr || receiver->opcode != kInvokestatic ||
            !static_cast<InvokeInstruction*>(receiver)->args.IsEmpty() ||
            !receiver->GetReturnedSignature(constants, localVariables).StartsWith(wxS("L")))
            return false;
        for (Instruction* argument : args)
            if (argument != nullptr && GenericTypes::IsGeneric(GetKnownType(argument)))
                return true;
        return false;
    }

    ClassFile* classFile;
    ConstantPool* constants;
    LocalVariables* localVariables; ///< May be null
    const Method* method;           ///< The method the writer prints the body as, or null
    ClassHierarchy* hierarchy;      ///< May be null
    StringToValueMap<uint32_t>& typeIndex; ///< Position of each type in genericCastTypes
};

// A lambda$ method prints where the lambda is created, as code of no method of its own.
bool IsLambdaBody(const ClassFile& classFile, const Method& method) {
    return (method.accessFlags & (kAccSynthetic | kAccBridge)) == kAccSynthetic &&
           classFile.constantPool.GetConstantUtf8Text(method.nameIndex).StartsWith(wxT("lambda$"));
}

void DecideClass(ClassFile& classFile, ClassHierarchy* hierarchy, uint32_t depth) {
    if (depth > kMaxClassDepth)
        return; // the writer fails a unit nested this deep on its own
    classFile.genericCastTypes.Clear();
    StringToValueMap<uint32_t> typeIndex;
    for (Method* method : classFile.methods) {
        if (method == nullptr || method->code == nullptr || method->failed)
            continue;
        BodyCasts body(classFile, hierarchy, typeIndex, &method->localVariables,
                       IsLambdaBody(classFile, *method) ? nullptr : method);
        // A body the writer cannot print (a bad pool reference) fails there, with its reason.
        try {
            for (Instruction* statement : method->instructions)
                body.Statement(statement);
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
        }
    }
    for (Field* field : classFile.fields) {
        if (field == nullptr || field->initialValue == nullptr)
            continue;
        BodyCasts value(classFile, hierarchy, typeIndex, field->initialValue->localVariables, nullptr);
        try {
            value.Statement(field->initialValue->value);
            value.Converted(field->initialValue->value, GenericTypes::GetFieldType(classFile, *field));
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
        }
    }
    Method* initializer = classFile.staticInitializer;
    BodyCasts constants(classFile, hierarchy, typeIndex,
                        initializer != nullptr ? &initializer->localVariables : nullptr, nullptr);
    for (Instruction* creation : classFile.enumValues) {
        try {
            constants.Statement(creation);
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
        }
    }
    for (ClassFile* member : classFile.innerClasses)
        if (member != nullptr)
            DecideClass(*member, hierarchy, depth + 1);
}

} // namespace

wxString GenericCasts::VariableType(const ConstantPool& constants, const LocalVariables* variables, int32_t slot,
                                    int32_t offset) {
    if (variables == nullptr)
        return wxString();
    const LocalVariable* variable = variables->SearchLocalVariableWithIndexAndOffset(slot, offset);
    if (variable == nullptr)
        return wxString();
    // Without a LocalVariableTable the parameters carry the types of the method's generic
    // signature as their descriptors.
    int32_t type =
        variable->genericSignatureIndex > 0 ? variable->genericSignatureIndex : variable->signatureIndex;
    return type > 0 ? constants.GetConstantUtf8Text(uint32_t(type)) : wxString();
}

void GenericCasts::Decide(ClassFile& unit, ClassHierarchy* hierarchy) {
    DecideClass(unit, hierarchy, 0);
}
