// The class passes: rewrites of a class's analysed methods and fields into the forms its
// Java source had (field initial values, trimmed constructors, enum constants, anonymous
// and local class creations, non-sealed marks).
#include "pipeline/ClassPasses.h"

#include "classfile/AccessFlags.h"
#include "classfile/Instruction.h"
#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "classfile/Descriptor.h"
#include "loader/Loader.h"
#include "structure/FastInstructions.h"
#include "util/Exception.h"

#include <memory>

namespace {

// The class of the unit named name, or null.
const ClassFile* FindInUnit(const ClassFile& classFile, const wxString& name, uint32_t depth) {
    if (classFile.thisClassName == name)
        return &classFile;
    if (depth > kMaxClassDepth)
        return nullptr;
    for (const ClassFile* member : classFile.innerClasses)
        if (member != nullptr)
            if (const ClassFile* found = FindInUnit(*member, name, depth + 1))
                return found;
    return nullptr;
}

bool Permits(const ClassFile& sealed, const wxString& name) {
    const AttributePermittedSubclasses* permitted = sealed.GetPermittedSubclassesAttribute();
    if (permitted == nullptr)
        return false;
    for (uint32_t index : permitted->classes)
        if (sealed.constantPool.GetConstantClassName(index) == name)
            return true;
    return false;
}

// Whether the type named super permits subclass. A sealed type and its subclasses share a
// package (a module too, which this viewer does not see), so only a super type of the same
// package is read through the loader; one it cannot read permits nothing.
bool SuperPermits(const ClassFile& unit, const ClassFile& subclass, const wxString& super, Loader* loader) {
    if (const ClassFile* found = FindInUnit(unit, super, 0))
        return Permits(*found, subclass.thisClassName);
    int slash = super.Find(wxT('/'), true);
    wxString package = slash == wxNOT_FOUND ? wxString() : super.Left(size_t(slash));
    if (loader == nullptr || package != subclass.packageName)
        return false;
    try {
        wxInputStream* stream = loader->Load(super + wxT(".class"));
        if (stream == nullptr)
            return false;
        ClassFile superClass;
        ClassFileUtil::ReadClassFile(stream, superClass);
        return Permits(superClass, subclass.thisClassName);
    } catch (Exception* e) {
        delete e;
        return false;
    }
}

// Sealed types exist from class file version 61 (Java 17); a subclass that is neither final
// nor sealed itself must then say non-sealed.
void MarkNonSealed(const ClassFile& unit, ClassFile& classFile, Loader* loader, uint32_t depth) {
    if (depth > kMaxClassDepth)
        throw new DeserializationException(wxT("Member classes nested too deep"));
    for (ClassFile* member : classFile.innerClasses)
        if (member != nullptr)
            MarkNonSealed(unit, *member, loader, depth + 1);
    if (classFile.majorVersion < 61 || (classFile.accessFlags & (kAccFinal | kAccEnum)) != 0 ||
        classFile.GetPermittedSubclassesAttribute() != nullptr || !classFile.anonymousTypeSignature.empty() ||
        !classFile.localClassName.empty())
        return;
    const ConstantPool& pool = classFile.constantPool;
    bool permitted =
        !classFile.superClassName.empty() && SuperPermits(unit, classFile, classFile.superClassName, loader);
    for (uint32_t i = 0; !permitted && i < classFile.interfaces.GetSize(); ++i)
        permitted = SuperPermits(unit, classFile, pool.GetConstantClassName(classFile.interfaces[i]), loader);
    classFile.nonSealed = permitted;
}


} // namespace

void ClassPasses::MarkNonSealed(ClassFile& unit, Loader* loader) {
    ::MarkNonSealed(unit, unit, loader, 0);
}

void ClassPasses::PrepareMethodReferences(ClassFile& classFile) {
    ConstantPool& pool = classFile.constantPool;
    for (uint32_t i = pool.GetCount(); i > 1; --i) {
        Constant* constant = pool.GetConstant(i - 1);
        if (constant == nullptr ||
            (constant->tag != Constant::kMethodref && constant->tag != Constant::kInterfaceMethodref))
            continue;
        auto* methodref = static_cast<ConstantMethodref*>(constant);
        const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(methodref->nameAndTypeIndex);
        if (nameAndType == nullptr)
            continue;
        const wxString& descriptor = pool.GetConstantUtf8Text(nameAndType->descriptorIndex);
        // Left empty when malformed: the analysis of a method that calls it fails on its own.
        Descriptor::SplitMethod(descriptor, Descriptor::kDescriptor, methodref->parameterSignatures,
                                methodref->returnSignature);
    }
}

namespace {

// The method reference's name, or empty when the index names no method.
wxString MethodName(const ConstantPool& pool, int32_t index) {
    const Constant* constant =
        index > 0 && uint32_t(index) < pool.GetCount() ? pool.GetConstant(index) : nullptr;
    if (constant == nullptr ||
        (constant->tag != Constant::kMethodref && constant->tag != Constant::kInterfaceMethodref))
        return wxString();
    const ConstantNameAndType* nameAndType =
        pool.GetConstantNameAndType(static_cast<const ConstantMethodref*>(constant)->nameAndTypeIndex);
    return nameAndType != nullptr ? pool.GetConstantUtf8Text(nameAndType->nameIndex) : wxString();
}

bool IsThis(const Instruction* node) {
    return node != nullptr && node->opcode == kAload &&
           static_cast<const IndexInstruction*>(node)->index == 0;
}

// super(...) or this(...): invokespecial <init> on local 0.
bool IsConstructorCall(const ConstantPool& pool, const Instruction* node) {
    if (node == nullptr || node->opcode != kInvokespecial)
        return false;
    const auto* call = static_cast<const Invokespecial*>(node);
    return IsThis(call->objectref) && MethodName(pool, call->index) == wxT("<init>");
}

// An enum's constructors pass the name and ordinal that javac adds to each of them on to
// the next: "super(name, ordinal)" goes with them, "this(name, ordinal, x)" becomes "this(x)".
void DropEnumNameAndOrdinal(const ClassFile& classFile, InvokeInstruction& call) {
    const ConstantPool& pool = classFile.constantPool;
    const ConstantMethodref* method = pool.GetConstantMethodref(uint32_t(call.index));
    if (method == nullptr || call.args.GetCount() < 2)
        return;
    const wxString& owner = pool.GetConstantClassName(method->classIndex);
    if (owner != wxT("java/lang/Enum") && owner != classFile.thisClassName)
        return;
    for (uint32_t slot = 1; slot <= 2; ++slot) {
        const Instruction* arg = call.args[slot - 1];
        if (arg == nullptr || (arg->opcode != kAload && arg->opcode != kIload) ||
            static_cast<const IndexInstruction*>(arg)->index != int32_t(slot))
            return;
    }
    delete call.args.RemoveAt(0);
    delete call.args.RemoveAt(0);
}

// Position after the first constructor call of the body, 0 without one.
uint32_t BodyStart(const ConstantPool& pool, const Method& method) {
    for (uint32_t i = 0; i < method.instructions.GetCount(); ++i)
        if (IsConstructorCall(pool, method.instructions[i]))
            return i + 1;
    return 0;
}

// The field reference's name-and-type when it designates a field of this class.
const ConstantNameAndType* OwnFieldReference(const ClassFile& classFile, int32_t index) {
    const ConstantPool& pool = classFile.constantPool;
    const Constant* constant =
        index > 0 && uint32_t(index) < pool.GetCount() ? pool.GetConstant(index) : nullptr;
    if (constant == nullptr || constant->tag != Constant::kFieldref)
        return nullptr;
    const auto* fieldref = static_cast<const ConstantFieldref*>(constant);
    if (pool.GetConstantClassName(fieldref->classIndex) != classFile.thisClassName)
        return nullptr;
    return pool.GetConstantNameAndType(fieldref->nameAndTypeIndex);
}

// The first field from nextField on with the reference's name and type, static or not; on a
// find, nextField moves past it (initial values are taken in declaration order).
Field* NextDeclaredField(ClassFile& classFile, const ConstantNameAndType& reference, bool isStatic,
                         uint32_t& nextField) {
    for (uint32_t i = nextField; i < classFile.fields.GetSize(); ++i) {
        Field* field = classFile.fields[i];
        if (field != nullptr && ((field->accessFlags & kAccStatic) != 0) == isStatic &&
            field->nameIndex == reference.nameIndex && field->descriptorIndex == reference.descriptorIndex) {
            nextField = i + 1;
            return field;
        }
    }
    return nullptr;
}

// this.field = value on a field of this class.
bool IsOwnFieldStoreOnThis(const ClassFile& classFile, const Instruction* node) {
    if (node == nullptr || node->opcode != kPutfield)
        return false;
    const auto* store = static_cast<const PutField*>(node);
    return IsThis(store->objectref) && OwnFieldReference(classFile, store->index) != nullptr;
}

// A value that reads or writes a local variable (or a stack temporary shared with another
// statement) cannot move out of its constructor.
bool UsesLocalVariables(Instruction* value) {
    bool uses = false;
    ForEachNode(value, [&uses](Instruction* node) {
        uint16_t op = node->opcode;
        if (IsThis(node))
            return; // this is as much there in an initialiser

        if ((op >= kIload && op <= kAload) || (op >= kIstore && op <= kAstore) || op == kIinc || op == LOAD ||
            op == STORE || op == PREINC || op == POSTINC || op == EXCEPTIONLOAD || op == RETURNADDRESSLOAD ||
            op == DUPLOAD || op == DUPSTORE)
            uses = true;
    });
    return uses;
}

// First code offset of a statement's tree.
int32_t FirstOffset(Instruction* statement) {
    int32_t first = statement->offset;
    ForEachNode(statement, [&first](Instruction* node) {
        if (node->offset < first)
            first = node->offset;
    });
    return first;
}

// Two statements of two constructors are the same when they came from the same bytes on the
// same source line: javac copies a field initialiser into every constructor that calls super().
bool SameStatement(const Method& a, uint32_t ia, const Method& b, uint32_t ib) {
    Instruction* sa = a.instructions[ia];
    Instruction* sb = b.instructions[ib];
    if (sa->lineNumber != sb->lineNumber || sa->opcode != sb->opcode || ia + 1 >= a.instructions.GetCount() ||
        ib + 1 >= b.instructions.GetCount())
        return false;
    int32_t startA = FirstOffset(sa), endA = FirstOffset(a.instructions[ia + 1]);
    int32_t startB = FirstOffset(sb), endB = FirstOffset(b.instructions[ib + 1]);
    if (startA < 0 || startB < 0 || endA - startA != endB - startB || endA <= startA ||
        uint32_t(endA) > a.code->GetSize() || uint32_t(endB) > b.code->GetSize())
        return false;
    for (int32_t i = 0; i < endA - startA; ++i)
        if ((*a.code)[uint32_t(startA + i)] != (*b.code)[uint32_t(startB + i)])
            return false;
    return true;
}

// A constructor that starts with this(...): javac runs the field initialisers in the one it
// calls, not in it.
bool CallsOwnConstructor(const ClassFile& classFile, const Method& method) {
    const ConstantPool& pool = classFile.constantPool;
    uint32_t start = BodyStart(pool, method);
    if (start == 0)
        return false;
    const auto* call = static_cast<const Invokespecial*>(method.instructions[start - 1]);
    const ConstantMethodref* target = pool.GetConstantMethodref(uint32_t(call->index));
    return target != nullptr && pool.GetConstantClassName(target->classIndex) == classFile.thisClassName;
}

bool IsAnalysed(const Method* method) {
    return method != nullptr && (method->accessFlags & (kAccSynthetic | kAccBridge)) == 0 && method->code != nullptr &&
           !method->failed;
}

} // namespace

void ClassPasses::MoveFieldInitialValues(ClassFile& classFile) {
    const ConstantPool& pool = classFile.constantPool;

    // Static fields: a leading run of assignments, in declaration order.
    // "static { a = 1; b = 2; f(); }" => "static int a = 1; static int b = 2; static { f(); }"
    Method* initializer = classFile.staticInitializer;
    if (IsAnalysed(initializer) && classFile.fields.GetSize() > 0) {
        // An interface cannot have a static block: there every assignment that stands on its
        // own moves, and only what cannot (temporaries the analysis left) stays behind.
        bool isInterface = (classFile.accessFlags & kAccInterface) != 0;
        uint32_t nextField = 0;
        uint32_t position = 0;
        while (position < initializer->instructions.GetCount()) {
            Instruction* statement = initializer->instructions[position];
            bool candidate =
                statement != nullptr && statement->opcode == kPutstatic &&
                (!isInterface || !UsesLocalVariables(static_cast<PutStatic*>(statement)->valueref));
            const ConstantNameAndType* nameAndType =
                candidate ? OwnFieldReference(classFile, static_cast<PutStatic*>(statement)->index) : nullptr;
            if (nameAndType == nullptr) {
                if (!isInterface)
                    break;
                ++position;
                continue;
            }
            auto* store = static_cast<PutStatic*>(statement);
            Field* found = NextDeclaredField(classFile, *nameAndType, true, nextField);
            if (found == nullptr)
                break;
            found->SetInitialValue(new ValueAndLocalVariables(store->valueref, &initializer->localVariables));
            store->valueref = nullptr;
            delete initializer->instructions.RemoveAt(position);
        }
    }

    // Instance fields: the assignments every constructor that calls super() starts with.
    // "C() { super(); this.a = 1; }" => "int a = 1; C() {}"
    List<Method*> constructors(4);
    for (Method* method : classFile.methods) {
        if (method == nullptr || (method->accessFlags & (kAccSynthetic | kAccBridge)) != 0 || method->code == nullptr ||
            pool.GetConstantUtf8Text(method->nameIndex) != wxT("<init>"))
            continue;
        if (method->failed)
            return; // its statements cannot be compared
        if (!CallsOwnConstructor(classFile, *method))
            constructors.Add(method);
    }
    Method* source = nullptr;
    for (uint32_t i = constructors.GetCount(); i > 0 && source == nullptr; --i)
        if (!constructors[i - 1]->instructions.IsEmpty())
            source = constructors[i - 1];
    if (source == nullptr)
        return;
    uint32_t start = BodyStart(pool, *source);
    uint32_t count = 0;
    while (start + count < source->instructions.GetCount()) {
        Instruction* statement = source->instructions[start + count];
        if (statement == nullptr || statement->opcode != kPutfield)
            break;
        auto* store = static_cast<PutField*>(statement);
        if (!IsThis(store->objectref) || OwnFieldReference(classFile, store->index) == nullptr ||
            UsesLocalVariables(store->valueref))
            break;
        ++count;
    }
    // Assignments on the lines of the constructor's own body, from its super() call to its
    // closing brace, stay in it; initialisers of fields declared before or after it move.
    // An anonymous class's constructor is implicit: all of its statements are initialisers.
    if (count > 0 && start > 0 && classFile.anonymousTypeSignature.empty()) {
        uint16_t first = source->instructions[start - 1]->lineNumber;
        uint16_t last = source->LineAtEnd();
        if (last < first)
            last = source->instructions[start + count - 1]->lineNumber;
        if (first != 0) {
            uint32_t kept = 0;
            while (kept < count) {
                uint16_t line = source->instructions[start + kept]->lineNumber;
                if (line >= first && line <= last)
                    break;
                ++kept;
            }
            count = kept;
        }
    }
    for (uint32_t c = constructors.GetCount(); c > 0 && count > 0; --c) {
        Method* other = constructors[c - 1];
        if (other == source)
            continue;
        uint32_t otherStart = BodyStart(pool, *other);
        uint32_t available = other->instructions.GetCount() - otherStart;
        if (count > available)
            count = available;
        for (uint32_t i = 0; i < count; ++i)
            if (!SameStatement(*source, start + i, *other, otherStart + i)) {
                count = i;
                break;
            }
    }
    // Matched in declaration order; the first candidate without a field further on ends it.
    uint32_t nextField = 0;
    uint32_t moved = 0;
    for (; moved < count; ++moved) {
        auto* store = static_cast<PutField*>(source->instructions[start + moved]);
        const ConstantNameAndType* nameAndType = OwnFieldReference(classFile, store->index);
        Field* found = NextDeclaredField(classFile, *nameAndType, false, nextField);
        if (found == nullptr)
            break;
        found->SetInitialValue(new ValueAndLocalVariables(store->valueref, &source->localVariables));
        store->valueref = nullptr;
    }
    for (Method* constructor : constructors) {
        uint32_t at = BodyStart(pool, *constructor);
        for (uint32_t i = 0; i < moved && at < constructor->instructions.GetCount(); ++i)
            delete constructor->instructions.RemoveAt(at);
    }
}

void ClassPasses::TrimMethodBodies(ClassFile& classFile) {
    const ConstantPool& pool = classFile.constantPool;
    for (Method* method : classFile.methods) {
        if (!IsAnalysed(method))
            continue;
        PtrList<Instruction>& body = method->instructions;
        // "super(); ..." => "...": the implicit call goes, one with arguments stays.
        if (pool.GetConstantUtf8Text(method->nameIndex) == wxT("<init>")) {
            uint32_t call = BodyStart(pool, *method);
            if (call > 0 && (classFile.accessFlags & kAccEnum) != 0) {
                // The name and ordinal javac adds have no variable table entries; a bare
                // declaration of them stands before the call that passes them on.
                for (uint32_t i = call - 1; i > 0; --i) {
                    Instruction* node = body[i - 1];
                    if (node != nullptr && node->opcode == FAST_DECLARE &&
                        static_cast<FastDeclaration*>(node)->instruction == nullptr &&
                        (static_cast<FastDeclaration*>(node)->index == 1 ||
                         static_cast<FastDeclaration*>(node)->index == 2)) {
                        delete body.RemoveAt(i - 1);
                        --call;
                    }
                }
            }
            if (call > 0) {
                // A bare declaration before the call (the analysis's variable for a slot
                // only the generated stores read, like an inner class's outer instance
                // without variable tables) declares nothing that must stand there: it moves
                // behind the call, and goes when nothing from the call on names its slot.
                for (uint32_t i = call - 1; i > 0; --i) {
                    Instruction* node = body[i - 1];
                    if (node == nullptr || node->opcode != FAST_DECLARE ||
                        static_cast<FastDeclaration*>(node)->instruction != nullptr)
                        continue;
                    body.RemoveAt(i - 1);
                    --call;
                    const int32_t slot = static_cast<FastDeclaration*>(node)->index;
                    // The stores before the call go (or the method fails): from the call on.
                    bool named = false;
                    for (uint32_t at = call - 1; at < body.GetCount(); ++at)
                        ForEachNodeInStatement(body[at], [&named, slot](Instruction* other) {
                            const uint16_t op = other->opcode;
                            if (op == FAST_DECLARE)
                                named = named || static_cast<FastDeclaration*>(other)->index == slot;
                            else if (((op >= kIload && op <= kAload) || (op >= kIstore && op <= kAstore) ||
                                      op == LOAD || op == STORE || op == kIinc) &&
                                     static_cast<IndexInstruction*>(other)->index == slot)
                                named = true;
                        });
                    if (named)
                        body.Insert(call, node);
                    else
                        delete node;
                }
                // Before the call javac stores only its own fields (this$0, captured
                // values); anything else there feeds the call (a temporary of a "new" in
                // its arguments) and cannot be written in Java before this(...) or
                // super(...): dropping it would leave the call with a dangling operand.
                bool generatedOnly = true;
                for (uint32_t i = 0; i + 1 < call; ++i)
                    if (!IsOwnFieldStoreOnThis(classFile, body[i]))
                        generatedOnly = false;
                if (!generatedOnly) {
                    method->failed = 1;
                    method->failure.kind = FailureKind::kUnsupported;
                    method->failure.pass = wxT("method-trims");
                    method->failure.message = wxT("Statements before this(...) or super(...) that Java can not write there");
                    continue;
                }
                for (uint32_t i = 0; i + 1 < call; ++i)
                    delete body.RemoveAt(0);
                if ((classFile.accessFlags & kAccEnum) != 0)
                    DropEnumNameAndOrdinal(classFile, *static_cast<InvokeInstruction*>(body[0]));
                if (static_cast<InvokeInstruction*>(body[0])->args.IsEmpty())
                    delete body.RemoveAt(0);
            }
        }
        // "...; return;" => "..."
        if (body.IsEmpty() || body.GetLast() == nullptr)
            continue;
        Instruction* last = body.GetLast();
        if (last->opcode == kReturn) {
            delete body.RemoveAt(body.GetCount() - 1);
        } else if (last->opcode == FAST_LABEL) {
            auto* label = static_cast<FastLabel*>(last);
            if (label->instruction != nullptr && label->instruction->opcode == kReturn) {
                delete label->instruction;
                label->instruction = nullptr;
            }
        }
    }
}

void ClassPasses::MoveEnumValues(ClassFile& classFile) {
    // "static final C[] $VALUES = new C[] {new C("A", 0), ...}" => the constants A, ...
    wxString arrayDescriptor = wxT("[") + classFile.thisClassSignature;
    for (uint32_t i = classFile.fields.GetSize(); i > 0; --i) {
        Field* field = classFile.fields[i - 1];
        if (field == nullptr || (field->accessFlags & (kAccSynthetic | kAccEnum)) == 0 ||
            classFile.constantPool.GetConstantUtf8Text(field->descriptorIndex) != arrayDescriptor ||
            field->initialValue == nullptr || field->initialValue->value == nullptr ||
            field->initialValue->value->opcode != INITARRAY)
            continue;
        auto* array = static_cast<InitArrayInstruction*>(field->initialValue->value);
        bool creations = !array->values.IsEmpty();
        for (Instruction* value : array->values)
            creations = creations && value != nullptr && value->opcode == INVOKENEW;
        if (creations) {
            classFile.enumValues.MoveAllFrom(array->values);
            return;
        }
        break;
    }
    // javac creates each constant in a statement of its own, "A = new C("A", 0, ...)", and
    // fills the array from the fields, in the array initialiser or (javac 15 and later) in a
    // synthetic "$values()". The field assignments have become the enum fields' initial
    // values; they are the constants, in declaration order. Unless every enum field has one,
    // the writer keeps to the fields' names.
    uint32_t count = 0;
    for (Field* field : classFile.fields) {
        if (field == nullptr || (field->accessFlags & (kAccEnum | kAccStatic)) != (kAccEnum | kAccStatic))
            continue;
        if (field->initialValue == nullptr || field->initialValue->value == nullptr ||
            field->initialValue->value->opcode != INVOKENEW ||
            static_cast<InvokeNew*>(field->initialValue->value)->args.GetCount() < 2)
            return;
        ++count;
    }
    if (count == 0)
        return;
    for (Field* field : classFile.fields) {
        if (field == nullptr || (field->accessFlags & (kAccEnum | kAccStatic)) != (kAccEnum | kAccStatic))
            continue;
        classFile.enumValues.Add(field->initialValue->value);
        field->initialValue->value = nullptr;
    }
}

namespace {

// The row of the class's own InnerClasses entry, or null.
const Classes* OwnInnerClassRow(const ClassFile& classFile) {
    const AttributeInnerClasses* innerClasses = classFile.GetInnerClassesAttribute();
    if (innerClasses == nullptr)
        return nullptr;
    for (const Classes* row : innerClasses->classes)
        if (row != nullptr &&
            classFile.constantPool.GetConstantClassName(row->innerClassInfoIndex) == classFile.thisClassName)
            return row;
    return nullptr;
}

// The slot a parameter load reads, or -1 for any other node.
int32_t LoadedSlot(const Instruction* node) {
    if (node == nullptr || !((node->opcode >= kIload && node->opcode <= kAload) || node->opcode == LOAD))
        return -1;
    return static_cast<const IndexInstruction*>(node)->index;
}

} // namespace

bool ClassPasses::PrepareAnonymousInitialiser(ClassFile& classFile) {
    const ConstantPool& pool = classFile.constantPool;
    for (Method* method : classFile.methods) {
        if (method == nullptr || pool.GetConstantUtf8Text(method->nameIndex) != wxT("<init>"))
            continue;
        if (method->failed)
            return false;
        PtrList<Instruction>& body = method->instructions;
        if (!body.IsEmpty() && IsConstructorCall(pool, body[0]))
            delete body.RemoveAt(0);
        if (body.IsEmpty())
            return true;
        // "new T() {{ setX(1); }}": javac runs the block's statements in the constructor,
        // after the super call. Its parameters are the creation's; the block cannot name them.
        wxArrayString parameters;
        wxString returned;
        if (!Descriptor::SplitMethod(pool.GetConstantUtf8Text(method->descriptorIndex), Descriptor::kDescriptor,
                                     parameters, returned))
            return false;
        uint32_t parameterSlots = 1;
        for (const wxString& parameter : parameters)
            parameterSlots += Descriptor::SlotCount(parameter);
        for (Instruction* statement : body) {
            if (statement == nullptr || statement->opcode >= FAST_WHILE)
                return false;
            bool readsParameter = false;
            ForEachNode(statement, [&readsParameter, parameterSlots](Instruction* node) {
                int32_t slot = LoadedSlot(node);
                uint16_t op = node->opcode;
                if (slot < 0 && ((op >= kIstore && op <= kAstore) || op == STORE || op == kIinc))
                    slot = static_cast<IndexInstruction*>(node)->index;
                if (slot > 0 && uint32_t(slot) < parameterSlots)
                    readsParameter = true;
            });
            if (readsParameter)
                return false;
        }
        return true;
    }
    return false;
}

void ClassPasses::RecordAnonymousCreation(ClassFile& classFile) {
    classFile.anonymousCreationKnown = false;
    classFile.localClassDeclarable = false;
    classFile.localClassName.clear();
    classFile.anonymousSuperArguments.Clear();
    classFile.capturedFieldNames.Clear();
    classFile.capturedFieldArguments.Clear();
    if (classFile.anonymousTypeSignature.empty())
        return;
    // A local class has a name of its own; only a nameless row is an anonymous class.
    const Classes* row = OwnInnerClassRow(classFile);
    if (row == nullptr)
        return;
    const ConstantPool& pool = classFile.constantPool;
    bool local = row->innerNameIndex != 0;
    if (local) {
        classFile.localClassName = pool.GetConstantUtf8Text(row->innerNameIndex);
        if (classFile.localClassName.empty() ||
            (classFile.localClassName[0] >= wxT('0') && classFile.localClassName[0] <= wxT('9')))
            return;
    }
    Method* constructor = nullptr;
    for (Method* method : classFile.methods) {
        if (method == nullptr || pool.GetConstantUtf8Text(method->nameIndex) != wxT("<init>"))
            continue;
        if (constructor != nullptr)
            return; // an anonymous class has exactly one constructor
        constructor = method;
    }
    if (!IsAnalysed(constructor))
        return;
    // Parameter position by slot.
    wxArrayString parameters;
    wxString returned;
    if (!Descriptor::SplitMethod(pool.GetConstantUtf8Text(constructor->descriptorIndex), Descriptor::kDescriptor,
                                 parameters, returned))
        return;
    List<int32_t> positionOfSlot(8);
    positionOfSlot.Add(-1); // this
    for (uint32_t parameter = 0; parameter < parameters.GetCount(); ++parameter) {
        positionOfSlot.Add(int32_t(parameter));
        if (Descriptor::SlotCount(parameters[parameter]) == 2)
            positionOfSlot.Add(-1);
    }
    auto positionOf = [&positionOfSlot](const Instruction* node) -> int32_t {
        int32_t slot = LoadedSlot(node);
        return slot > 0 && uint32_t(slot) < positionOfSlot.GetCount() ? positionOfSlot[uint32_t(slot)] : -1;
    };
    // "this.val$x = x; super(a, b);" and nothing else: whatever the constructor does more
    // was not written by the source at the creation point.
    PtrList<Instruction>& body = constructor->instructions;
    uint32_t call = BodyStart(pool, *constructor);
    if (call == 0)
        return;
    // The parameters javac adds have no variable table entries, and a bare declaration of
    // one can stand among the stores; the constructor is not written, so it goes.
    for (uint32_t i = call - 1; i > 0; --i) {
        Instruction* node = body[i - 1];
        if (node != nullptr && node->opcode == FAST_DECLARE &&
            static_cast<FastDeclaration*>(node)->instruction == nullptr) {
            delete body.RemoveAt(i - 1);
            --call;
        }
    }
    // A local class's constructor may store its own parameters into fields the source
    // declared; only javac's synthetic fields hold captured values.
    auto isCapture = [&classFile, local](const ConstantNameAndType* nameAndType) {
        if (!local)
            return true;
        for (const Field* field : classFile.fields)
            if (field != nullptr && field->nameIndex == nameAndType->nameIndex &&
                field->descriptorIndex == nameAndType->descriptorIndex)
                return (field->accessFlags & kAccSynthetic) != 0;
        return false;
    };
    for (uint32_t i = 0; i + 1 < call; ++i) {
        if (!IsOwnFieldStoreOnThis(classFile, body[i]))
            return;
        auto* store = static_cast<PutField*>(body[i]);
        int32_t from = positionOf(store->valueref);
        const ConstantNameAndType* nameAndType = OwnFieldReference(classFile, store->index);
        if (from < 0 || nameAndType == nullptr || !isCapture(nameAndType))
            return;
        classFile.capturedFieldNames.Add(nameAndType->nameIndex);
        classFile.capturedFieldArguments.Add(uint32_t(from));
    }
    // Captured values that javac stores after the super call (older releases do so).
    uint32_t after = call;
    while (after < body.GetCount() && IsOwnFieldStoreOnThis(classFile, body[after])) {
        auto* store = static_cast<PutField*>(body[after]);
        int32_t from = positionOf(store->valueref);
        const ConstantNameAndType* nameAndType = OwnFieldReference(classFile, store->index);
        if (from < 0 || nameAndType == nullptr || !isCapture(nameAndType))
            break;
        classFile.capturedFieldNames.Add(nameAndType->nameIndex);
        classFile.capturedFieldArguments.Add(uint32_t(from));
        ++after;
    }
    auto* superCall = static_cast<InvokeInstruction*>(body[call - 1]);
    for (Instruction* argument : superCall->args) {
        int32_t from = positionOf(argument);
        if (from < 0)
            return;
        classFile.anonymousSuperArguments.Add(uint32_t(from));
    }
    // Field initialisers and instance initialiser blocks would follow; they are written in
    // the body, so only statements before the call and the call itself are the constructor's.
    if (after != call) {
        for (uint32_t i = call; i < after; ++i)
            delete body.RemoveAt(call);
    }
    if (!local) {
        classFile.anonymousCreationKnown = true;
        return;
    }
    // A local class is declared once and created by name: only the implicit constructor,
    // whose every parameter javac added, lets each creation drop all of its arguments.
    if (!classFile.anonymousSuperArguments.IsEmpty() ||
        parameters.GetCount() != classFile.capturedFieldArguments.GetCount())
        return;
    for (uint32_t p = 0; p < parameters.GetCount(); ++p)
        if (classFile.capturedFieldArguments.IndexOf(p) < 0)
            return;
    classFile.localClassDeclarable = true;
}
