// Resolution of invokedynamic call sites against the pool and the BootstrapMethods attribute.
#include "analysis/InvokeDynamic.h"

#include "classfile/ClassFile.h"
#include "classfile/ConstantPool.h"
#include "classfile/Descriptor.h"
#include "util/Exception.h"

namespace {

// Exceptions are thrown as pointers here, so a handler catches by pointer and owns the object, as
// Analysis::Run does when it wraps one in a unique_ptr.
[[noreturn]] void Invalid() {
    throw new DeserializationException(wxS("Invalid constant pool entry."));
}

// Classification only probes; the typed pool getters raise on a wrong kind.
bool HasTag(const ConstantPool& pool, uint32_t index, uint8_t tag) {
    // The class file format reserves index 0, so it never names an entry.
    if (index == 0 || index >= pool.GetCount())
        return false;
    Constant* constant = pool.GetConstant(index);
    return constant != nullptr && constant->tag == tag;
}

// Both kinds count because a bootstrap or lambda implementation may be declared in an interface.
bool IsMethodReference(const ConstantPool& pool, uint32_t index) {
    return HasTag(pool, index, Constant::kMethodref) || HasTag(pool, index, Constant::kInterfaceMethodref);
}

} // namespace

// Works from the call site to its name and descriptor, then to the bootstrap row and the method
// behind its handle. The classification comes last, so a failure on the way leaves kind as it was.
void InvokeDynamic::Resolve(ClassFile& classFile) {
    ConstantPool& pool = classFile.constantPool;
    ConstantInvokeDynamic* site = pool.GetConstantInvokeDynamic(uint32_t(index));
    if (site == nullptr || site->tag != Constant::kInvokeDynamic)
        Invalid();
    ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(site->nameAndTypeIndex);
    if (nameAndType == nullptr)
        Invalid();
    name = pool.GetConstantUtf8Text(nameAndType->nameIndex);
    descriptor = pool.GetConstantUtf8Text(nameAndType->descriptorIndex);
    if (!Descriptor::SplitMethod(descriptor, Descriptor::kDescriptor, parameterSignatures, returnSignature))
        throw new DeserializationException(wxS("Invalid invokedynamic descriptor: ") + descriptor);

    AttributeBootstrapMethods* table = classFile.GetBootstrapMethodsAttribute();
    // Rows count from zero: with two rows, indexes 0 and 1 pass and 2 raises. An empty row is
    // treated like one past the end.
    if (table == nullptr || site->bootstrapMethodAttrIndex >= table->bootstrapMethods.GetSize() ||
        table->bootstrapMethods[site->bootstrapMethodAttrIndex] == nullptr)
        throw new OutOfBoundException(wxS("Index out of bounds"));
    BootstrapMethod* row = table->bootstrapMethods[site->bootstrapMethodAttrIndex];
    bootstrapHandleIndex = row->methodHandleIndex;
    // The copied values are still unchecked pool indexes, which is why the classification below
    // tests their tags before using them.
    staticArguments.SetSize(row->arguments.GetSize());
    for (uint32_t i = 0; i < row->arguments.GetSize(); ++i)
        staticArguments[i] = row->arguments[i];

    ConstantMethodHandle* handle = pool.GetConstantMethodHandle(bootstrapHandleIndex);
    if (handle == nullptr || !IsMethodReference(pool, handle->referenceIndex))
        Invalid();
    ConstantMethodref* method = pool.GetConstantMethodref(handle->referenceIndex);
    if (method == nullptr)
        Invalid();
    bootstrapClassName = pool.GetConstantClassName(method->classIndex);
    ConstantNameAndType* methodName = pool.GetConstantNameAndType(method->nameAndTypeIndex);
    if (methodName == nullptr)
        Invalid();
    bootstrapName = pool.GetConstantUtf8Text(methodName->nameIndex);

    // An unfamiliar bootstrap, or a known one with unexpected static arguments, is no error: it
    // keeps this kind.
    kind = kOtherCallSite;
    if (bootstrapClassName == wxS("java/lang/invoke/StringConcatFactory")) {
        if (bootstrapName == wxS("makeConcatWithConstants") && staticArguments.GetSize() >= 1 &&
            HasTag(pool, staticArguments[0], Constant::kString))
            kind = kConcat;
        else if (bootstrapName == wxS("makeConcat"))
            kind = kConcatPlain;
    } else if (bootstrapClassName == wxS("java/lang/invoke/LambdaMetafactory") &&
               (bootstrapName == wxS("metafactory") || bootstrapName == wxS("altMetafactory")) &&
               staticArguments.GetSize() >= 3 && HasTag(pool, staticArguments[1], Constant::kMethodHandle) &&
               HasTag(pool, staticArguments[2], Constant::kMethodType)) {
        // Static argument 0 is the erased method type, 1 the implementation handle and 2 the
        // instantiated method type; altMetafactory may append more.
        ConstantMethodHandle* implementation = pool.GetConstantMethodHandle(staticArguments[1]);
        if (IsMethodReference(pool, implementation->referenceIndex))
            kind = kLambda;
    }
}

// All the tests come before the first change, so every early return leaves the statements, typed
// and args untouched.
void InvokeDynamic::FoldReceiverNullCheck(ConstantPool& pool, PtrList<Instruction>& statements,
                                          List<Instruction*>& typed) {
    uint32_t count = statements.GetCount();
    if (kind != kLambda || args.IsEmpty() || args[0] == nullptr || args[0]->opcode != DUPLOAD || count < 2)
        return;
    DupStore* store = static_cast<DupLoad*>(args[0])->dupStore;
    Instruction* check = statements[count - 1];
    if (store == nullptr || statements[count - 2] != store || check == nullptr || check->opcode != kPop)
        return;
    Instruction* call = static_cast<Pop*>(check)->objectref;
    if (call == nullptr || (call->opcode != kInvokestatic && call->opcode != kInvokevirtual))
        return;
    auto* invoke = static_cast<InvokeInstruction*>(call);
    // The value under test is the sole argument of the static call or the receiver of the virtual
    // one. requireNonNull with a message has two arguments and is not folded.
    Instruction* checked =
        call->opcode == kInvokestatic
            ? (invoke->args.GetCount() == 1 ? invoke->args[0] : nullptr)
            : (invoke->args.IsEmpty() ? static_cast<InvokeNoStaticInstruction*>(call)->objectref : nullptr);
    // Comparing the DupStore pointers proves that the check and the call site read the same
    // duplicated value.
    if (checked == nullptr || checked->opcode != DUPLOAD || static_cast<DupLoad*>(checked)->dupStore != store)
        return;
    if (!IsMethodReference(pool, uint32_t(invoke->index)))
        return;
    ConstantMethodref* method = pool.GetConstantMethodref(uint32_t(invoke->index));
    ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(method->nameAndTypeIndex);
    if (nameAndType == nullptr)
        return;
    wxString owner = pool.GetConstantClassName(method->classIndex);
    wxString checkName = pool.GetConstantUtf8Text(nameAndType->nameIndex);
    // The owner is not compared for getClass: the pool may name the receiver's own class there,
    // and no class can override that final method.
    bool nullCheck = call->opcode == kInvokestatic
                         ? owner == wxS("java/util/Objects") && checkName == wxS("requireNonNull")
                         : checkName == wxS("getClass");
    if (!nullCheck)
        return;

    // The entries must leave typed before the nodes are deleted, or the later analysis would
    // follow dangling pointers. The receiver's own nodes stay listed because they live on in
    // args[0].
    Instruction* removed[5] = {check, call, checked, store, args[0]};
    for (uint32_t i = typed.GetCount(); i > 0; --i)
        for (Instruction* node : removed)
            if (typed[i - 1] == node) {
                // Walking backwards keeps the unvisited positions valid after a removal. The break
                // is needed because typed[i - 1] is now another entry, or past the end.
                typed.RemoveAt(i - 1);
                break;
            }
    Instruction* value = store->objectref;
    // Detaching the value keeps it from being deleted along with its store.
    store->objectref = nullptr;
    // The last statement goes first so that count - 2 still names the store: of five statements,
    // index 4 is removed, then 3.
    delete statements.RemoveAt(count - 1);
    delete statements.RemoveAt(count - 2);
    delete args[0];
    args[0] = value;
}
