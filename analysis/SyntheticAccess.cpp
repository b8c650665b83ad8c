// Synthetic accessors and access constructors, read from their byte code, and the rewrite of
// their calls.
#include "analysis/SyntheticAccess.h"

#include "util/DepthLimits.h"
#include "classfile/AccessFlags.h"
#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "classfile/Descriptor.h"
#include "loader/Loader.h"
#include "util/Exception.h"

#include <memory>

namespace {

// javac's accessors are a handful of instructions; anything longer is not one of them.
constexpr uint32_t kMaxAccessorCode = 64;

// One decoded instruction; the loads are all given as iload..aload with their slot.
struct Op {
    uint8_t code = 0;
    int32_t operand = 0; ///< Slot of a load, pool index of a member reference
};

// Fails on empty or overlong code, on a cut-off instruction and on any opcode not listed here. ops
// may hold the leading instructions by then, so it is usable only when the result is true.
bool Decode(const AttributeCode::Code& code, List<Op>& ops) {
    uint32_t size = code.GetSize();
    if (size == 0 || size > kMaxAccessorCode)
        return false;
    uint32_t pc = 0;
    while (pc < size) {
        uint8_t op = code[pc];
        Op decoded;
        decoded.code = op;
        // The short loads come in groups of four slots per type. aload_1 is 43 and iload_0 is 26:
        // 17 / 4 = 4 gives iload + 4, which is aload, and 17 % 4 = 1 gives the slot.
        if (op >= kIload0 && op <= kAload3) {
            decoded.code = uint8_t(kIload + (op - kIload0) / 4);
            decoded.operand = (op - kIload0) % 4;
            pc += 1;
        } else if (op >= kIload && op <= kAload) {
            if (pc + 1 >= size)
                return false;
            decoded.operand = code[pc + 1];
            pc += 2;
        } else if ((op >= kGetstatic && op <= kInvokeinterface) || op == kNew) {
            // invokeinterface carries a count and a zero byte after its pool index; the other
            // instructions here end with the index.
            uint32_t length = op == kInvokeinterface ? 5 : 3;
            if (pc + length > size)
                return false;
            // The index is stored high byte first: 0x01 0x2C is 300.
            decoded.operand = (int32_t(code[pc + 1]) << 8) | code[pc + 2];
            pc += length;
        } else if (op == kIconst1 || op == kLconst1 || op == kFconst1 || op == kDconst1 ||
                   op == kDup || op == kDupX1 || op == kDup2 || op == kDup2X1 ||
                   (op >= kIadd && op <= kLxor) || (op >= kI2b && op <= kI2s) ||
                   (op >= kIreturn && op <= kReturn)) {
            // One-byte instructions keep operand 0, which has no meaning for them.
            pc += 1;
        } else {
            // A branch, a constant other than one or a wide load ends up here, and the method is
            // then not treated as an accessor.
            return false;
        }
        ops.Add(decoded);
    }
    return true;
}

// The binary operator of an arithmetic opcode, with its precedence; empty for the negations.
wxString BinaryOperator(uint8_t op, uint8_t* priority) {
    static const wxChar* const kArithmetic[] = {wxS("+"), wxS("-"), wxS("*"), wxS("/"), wxS("%")};
    // Each operator has four opcodes in a row, for int, long, float and double. lmul is 105 and
    // iadd 96, so 9 / 4 = 2 selects "*". The negations follow the remainders and are kept out by
    // the upper bound.
    if (op >= kIadd && op < kIneg) {
        uint32_t which = (op - kIadd) / 4;
        *priority = which < 2 ? kPriorityAdditive : kPriorityMultiplicative;
        return kArithmetic[which];
    }
    switch (op) {
    case kIshl:
    case kLshl:
        *priority = kPriorityShift;
        return wxS("<<");
    case kIshr:
    case kLshr:
        *priority = kPriorityShift;
        return wxS(">>");
    case kIushr:
    case kLushr:
        *priority = kPriorityShift;
        return wxS(">>>");
    case kIand:
    case kLand:
        *priority = kPriorityAnd;
        return wxS("&");
    case kIor:
    case kLor:
        *priority = kPriorityOr;
        return wxS("|");
    case kIxor:
    case kLxor:
        *priority = kPriorityXor;
        return wxS("^");
    default:
        // *priority keeps its old value here, so callers test the text for emptiness before they
        // rely on it.
        return wxString();
    }
}

// The parameter types of a method descriptor, and its return type when returned is given;
// false when it is malformed.
bool SplitDescriptor(const wxString& descriptor, wxArrayString& parameters, wxString* returned) {
    wxString type;
    bool valid = Descriptor::SplitMethod(descriptor, Descriptor::kDescriptor, parameters, type);
    // Written even when the descriptor is malformed; the return value tells whether it may be
    // used.
    if (returned != nullptr)
        *returned = type;
    return valid;
}

// Index of a field or method reference of className.name:descriptor in pool, added (with its
// class, name-and-type and texts) when the pool has none.
uint32_t FindOrAddMemberReference(ConstantPool& pool, uint8_t tag, const wxString& className,
                                  const wxString& name, const wxString& descriptor) {
    // Index 0 of a constant pool is reserved, so the search starts at 1.
    for (uint32_t i = 1; i < pool.GetCount(); ++i) {
        Constant* constant = pool.GetConstant(i);
        if (constant == nullptr || constant->tag != tag)
            continue;
        uint32_t classIndex, nameAndTypeIndex;
        if (tag == Constant::kFieldref) {
            auto* field = static_cast<ConstantFieldref*>(constant);
            classIndex = field->classIndex;
            nameAndTypeIndex = field->nameAndTypeIndex;
        } else {
            // Interface method references derive from ConstantMethodref, so this cast serves both
            // tags. The tag test above has already kept the two kinds apart.
            auto* method = static_cast<ConstantMethodref*>(constant);
            classIndex = method->classIndex;
            nameAndTypeIndex = method->nameAndTypeIndex;
        }
        const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(nameAndTypeIndex);
        // Compared by text and not by index: the wanted member may have been read from another
        // class's pool, where the indexes mean something else.
        if (nameAndType != nullptr && pool.GetConstantClassName(classIndex) == className &&
            pool.GetConstantUtf8Text(nameAndType->nameIndex) == name &&
            pool.GetConstantUtf8Text(nameAndType->descriptorIndex) == descriptor)
            return i;
    }
    // Nothing matched, so the parts are built from the bottom up, because each constant refers to
    // the indexes of the ones before it.
    uint32_t classIndex = pool.FindOrAddClass(pool.FindOrAddUtf8(className));
    uint32_t nameIndex = pool.FindOrAddUtf8(name);
    uint32_t descriptorIndex = pool.FindOrAddUtf8(descriptor);
    uint32_t nameAndTypeIndex = pool.AddConstant(new ConstantNameAndType(nameIndex, descriptorIndex));
    if (tag == Constant::kFieldref)
        return pool.AddConstant(new ConstantFieldref(classIndex, nameAndTypeIndex));
    ConstantMethodref* method = tag == Constant::kInterfaceMethodref
                                    ? new ConstantInterfaceMethodref(classIndex, nameAndTypeIndex)
                                    : new ConstantMethodref(classIndex, nameAndTypeIndex);
    // A method reference also carries its split signatures, which have to be filled in for a
    // constant made here.
    SplitDescriptor(descriptor, method->parameterSignatures, &method->returnSignature);
    return pool.AddConstant(method);
}

// Class, name and descriptor of the member reference at index.
bool ReadMember(const ConstantPool& pool, int32_t index, bool field, SyntheticAccessor& result) {
    // The index comes straight from the byte code, so its range is checked before the pool is
    // asked.
    const Constant* constant =
        index > 0 && uint32_t(index) < pool.GetCount() ? pool.GetConstant(uint32_t(index)) : nullptr;
    if (constant == nullptr)
        return false;
    uint32_t classIndex, nameAndTypeIndex;
    if (field) {
        if (constant->tag != Constant::kFieldref)
            return false;
        classIndex = static_cast<const ConstantFieldref*>(constant)->classIndex;
        nameAndTypeIndex = static_cast<const ConstantFieldref*>(constant)->nameAndTypeIndex;
    } else {
        // Plain and interface method references are both accepted; which one it was is kept in
        // memberTag.
        if (constant->tag != Constant::kMethodref && constant->tag != Constant::kInterfaceMethodref)
            return false;
        classIndex = static_cast<const ConstantMethodref*>(constant)->classIndex;
        nameAndTypeIndex = static_cast<const ConstantMethodref*>(constant)->nameAndTypeIndex;
    }
    const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(nameAndTypeIndex);
    if (nameAndType == nullptr)
        return false;
    // The tag is kept so that a rewritten call can refer to the member with the same kind of
    // constant.
    result.memberTag = constant->tag;
    result.className = pool.GetConstantClassName(classIndex);
    result.name = pool.GetConstantUtf8Text(nameAndType->nameIndex);
    result.descriptor = pool.GetConstantUtf8Text(nameAndType->descriptorIndex);
    // On failure result may be partly filled, so it counts only when this returns true.
    return !result.className.empty() && !result.name.empty() && !result.descriptor.empty();
}

// A call of a StringBuilder or StringBuffer method of that name.
bool IsBuilderCall(const ConstantPool& pool, const Op& op, uint8_t opcode, const wxChar* name) {
    SyntheticAccessor called;
    // The opcode is compared first, so the operand is read as a pool index only for an instruction
    // of the expected kind.
    if (op.code != opcode || !ReadMember(pool, op.operand, false, called) || called.name != name)
        return false;
    return called.className == wxS("java/lang/StringBuilder") ||
           called.className == wxS("java/lang/StringBuffer");
}

// For an access constructor that only calls another constructor of its class with its
// leading parameters, "X(a, b, tag) { this(a, b); }": the number of parameters passed on.
bool ReadForwardedCount(const ClassFile& owner, const Method& constructor, size_t* count) {
    const ConstantPool& pool = owner.constantPool;
    wxArrayString parameters;
    if (constructor.code == nullptr ||
        !SplitDescriptor(pool.GetConstantUtf8Text(constructor.descriptorIndex), parameters, nullptr))
        return false;
    List<Op> ops(16);
    // The shortest case has three instructions: the load of this, the constructor call and the
    // return.
    if (!Decode(*constructor.code, ops) || ops.GetCount() < 3)
        return false;
    uint32_t n = ops.GetCount();
    SyntheticAccessor target;
    wxArrayString passed;
    // For X(a, b, tag) { this(a, b); } there are n = 5 instructions: three loads, the call and the
    // return, so 2 passed parameters + 3 = 5. At least one parameter must be left over, otherwise
    // there is no tag to drop.
    if (ops[n - 1].code != kReturn || ops[n - 2].code != kInvokespecial ||
        !ReadMember(pool, ops[n - 2].operand, false, target) || target.name != wxS("<init>") ||
        target.className != owner.thisClassName || !SplitDescriptor(target.descriptor, passed, nullptr) ||
        passed.GetCount() + 3 != n || passed.GetCount() >= parameters.GetCount())
        return false;
    // Slot 0 is this, and the parameters follow without gaps. With the parameters (long, int, tag)
    // the loads must read slots 0, 1 and 3, because a long takes two slots.
    int32_t slot = 0;
    for (uint32_t i = 0; i + 2 < n; ++i) {
        if (ops[i].code < kIload || ops[i].code > kAload || ops[i].operand != slot)
            return false;
        // Equal types ensure that cutting the descriptor after the passed parameters gives exactly
        // the descriptor of the constructor called.
        if (i > 0 && passed[i - 1] != parameters[i - 1])
            return false;
        slot += i > 0 && (parameters[i - 1] == wxS("J") || parameters[i - 1] == wxS("D")) ? 2 : 1;
    }
    *count = passed.GetCount();
    return true;
}

// The class named by an access tag parameter: javac's tags are numbered like anonymous
// classes, a type no source can name, so a constructor taking one is always synthetic.
bool IsAccessTag(const wxString& parameter) {
    if (!parameter.StartsWith(wxS("L")) || !parameter.EndsWith(wxS(";")))
        return false;
    // The search runs from the end, so for a nested class the last "$" counts.
    int dollar = parameter.Find(wxS('$'), true);
    // At least one character must stand between the "$" and the ";". "LA$;" has its "$" at 2 and a
    // length of 4, so 2 + 2 >= 4 refuses it.
    if (dollar == wxNOT_FOUND || size_t(dollar) + 2 >= parameter.length())
        return false;
    // "LOuter$1;" passes, while "LOuter$1Local;" fails at the "L", since a local class has a name
    // the source can use.
    for (size_t i = size_t(dollar) + 1; i + 1 < parameter.length(); ++i)
        if (parameter[i] < wxS('0') || parameter[i] > wxS('9'))
            return false;
    return true;
}

// Files a class and its nested classes under their names. The first class of a name wins, and
// classes nested beyond the depth limit are skipped without an error.
void IndexTree(StringToValueMap<ClassFile*>& classes, ClassFile* classFile, uint32_t depth) {
    if (classFile == nullptr || depth > kMaxClassDepth)
        return;
    if (!classFile->thisClassName.empty() && !classes.Contains(classFile->thisClassName))
        classes.Put(classFile->thisClassName, classFile);
    for (ClassFile* member : classFile->innerClasses)
        IndexTree(classes, member, depth + 1);
}

} // namespace

// Just the tree of root is indexed here; other classes are read by FindClass when a call needs
// them. Without a loader the lookup stays within this tree.
SyntheticAccess::SyntheticAccess(ClassFile* root, Loader* loader) : loader(loader) {
    IndexTree(classes, root, 0);
}

SyntheticAccess::~SyntheticAccess() = default;

// Decodes the method and compares the whole instruction sequence with the known accessor shapes,
// one after the other. Each shape fixes the exact number of instructions, so a method that does
// anything more is refused. result is meaningful only when this returns true.
bool SyntheticAccess::ReadAccessor(const ClassFile& owner, const Method& accessor,
                                   SyntheticAccessor& result) {
    const ConstantPool& pool = owner.constantPool;
    // Both flags are required, not either of them, and the name must match as well, so an ordinary
    // static method is not mistaken for an accessor.
    if ((accessor.accessFlags & (kAccStatic | kAccSynthetic)) != (kAccStatic | kAccSynthetic) || accessor.code == nullptr ||
        !pool.GetConstantUtf8Text(accessor.nameIndex).StartsWith(wxS("access$")))
        return false;
    wxArrayString parameters;
    if (!SplitDescriptor(pool.GetConstantUtf8Text(accessor.descriptorIndex), parameters, nullptr))
        return false;
    // The first local slot of each parameter. A static method has no this, so counting starts at
    // 0: for (JI)V the slots are 0 and 2.
    List<int32_t> slots(8);
    int32_t nextSlot = 0;
    for (const wxString& parameter : parameters) {
        slots.Add(nextSlot);
        nextSlot += int32_t(Descriptor::SlotCount(parameter));
    }
    List<Op> ops(16);
    if (!Decode(*accessor.code, ops))
        return false;
    uint32_t n = ops.GetCount();
    uint32_t params = slots.GetCount();
    result = SyntheticAccessor();
    result.parameterCount = params;

    // Gives -1 past the end, so the shapes below can look ahead without length checks. ops itself
    // is indexed directly, so the tests built on this look at the opcode first.
    auto code = [&](uint32_t k) -> int { return k < n ? ops[k].code : -1; };
    auto isLoadOf = [&](uint32_t k, uint32_t parameter) {
        return code(k) >= kIload && code(k) <= kAload && parameter < params &&
               ops[k].operand == slots[parameter];
    };
    auto isValueReturn = [&](uint32_t k) { return code(k) >= kIreturn && code(k) <= kAreturn; };
    auto isDup = [&](uint32_t k) { return code(k) == kDup || code(k) == kDup2; };
    auto isDupX1 = [&](uint32_t k) { return code(k) == kDupX1 || code(k) == kDup2X1; };
    auto isOne = [&](uint32_t k) {
        return code(k) == kIconst1 || code(k) == kLconst1 || code(k) == kFconst1 ||
               code(k) == kDconst1;
    };
    // +1 or -1 for an add or subtract opcode, 0 otherwise.
    auto step = [&](uint32_t k) {
        // The four add opcodes are followed by the four subtract opcodes: iadd is 96 and gives 1,
        // isub is 100 and gives -1.
        int c = code(k);
        return c >= kIadd && c < kIadd + 4 ? 1 : c >= kIadd + 4 && c < kIadd + 8 ? -1 : 0;
    };
    // An increment of a byte, char or short field is narrowed before it is stored. This returns
    // the index after such a cast, or k itself when there is none, so one pattern covers both.
    auto skipCast = [&](uint32_t k) { return code(k) >= kI2b && code(k) <= kI2s ? k + 1 : k; };
    // The store at k writes the field read at read and the value is returned: the whole rest.
    auto storesBackAndReturns = [&](uint32_t k, int storeCode, uint32_t read) {
        // The read and the write must use the same pool index, and the return must be the last
        // instruction.
        return code(k) == storeCode && ops[k].operand == ops[read].operand && isValueReturn(k + 1) &&
               n == k + 2;
    };

    // A creation with the parameters passed on in order: "return new X(a, b);".
    bool creates = n == params + 4 && code(0) == kNew && code(1) == kDup;
    // For two parameters the sequence is new, dup, two loads, invokespecial and areturn: 2 + 4 = 6
    // instructions, with the loads starting at index 2.
    for (uint32_t k = 0; creates && k < params; ++k)
        creates = isLoadOf(k + 2, k);
    if (creates && code(params + 2) == kInvokespecial && code(params + 3) == kAreturn) {
        // The class created by new must also be the class whose constructor runs.
        if (!ReadMember(pool, ops[params + 2].operand, false, result) || result.name != wxS("<init>") ||
            pool.GetConstantClassName(uint32_t(ops[0].operand)) != result.className)
            return false;
        result.kind = SyntheticAccessor::kCreate;
        return true;
    }
    // A call with the parameters passed on in order: "return o.m(a, b);".
    bool allLoads = n == params + 2;
    // The sequence is one load per parameter, the call and the return. The order of the loads is
    // checked because the rewrite passes the arguments on by position.
    for (uint32_t k = 0; allLoads && k < params; ++k)
        allLoads = isLoadOf(k, k);
    if (allLoads && code(params) >= kInvokevirtual && code(params) <= kInvokeinterface &&
        (isValueReturn(params + 1) || code(params + 1) == kReturn)) {
        uint8_t invoke = uint8_t(code(params));
        // A constructor call or other special name is not a method the source could call this way.
        if (!ReadMember(pool, ops[params].operand, false, result) || result.name.StartsWith(wxS("<")))
            return false;
        wxArrayString called;
        // For an instance method the accessor's first parameter is the receiver, so m(int, int)
        // needs three parameters, and a static one needs two.
        if (!SplitDescriptor(result.descriptor, called, nullptr) ||
            called.GetCount() + (invoke == kInvokestatic ? 0 : 1) != params)
            return false;
        // invokespecial of a method of another class is Outer.super.m(), which a call on
        // the outer instance would not be.
        if (invoke == kInvokespecial && result.className != owner.thisClassName)
            return false;
        result.kind = SyntheticAccessor::kInvoke;
        result.invokeOpcode = invoke;
        result.staticMember = invoke == kInvokestatic;
        return true;
    }

    // "return o.f += v;" of a String, through a StringBuilder:
    //   new SB; dup; SB(); [o; dup_x1; getfield f | getstatic f]; append; v; append; toString;
    //   [dup_x1; putfield f | dup; putstatic f]; areturn
    if (code(0) == kNew && code(1) == kDup &&
        IsBuilderCall(pool, ops[2], kInvokespecial, wxS("<init>"))) {
        bool onStatic = code(3) == kGetstatic;
        // Index of the field read. An instance accessor has the load of o and a dup_x1 before it,
        // which moves it from 3 to 5. Eight instructions follow from the read on, giving 11 in all
        // for a static field and 13 for an instance field. v is then parameter 0 or 1.
        uint32_t read = onStatic ? 3 : 5;
        uint32_t value = onStatic ? 0 : 1;
        if (n != read + 8 || params != value + 1 ||
            (!onStatic && !(isLoadOf(3, 0) && isDupX1(4) && code(5) == kGetfield)) ||
            !IsBuilderCall(pool, ops[read + 1], kInvokevirtual, wxS("append")) ||
            !isLoadOf(read + 2, value) ||
            !IsBuilderCall(pool, ops[read + 3], kInvokevirtual, wxS("append")) ||
            !IsBuilderCall(pool, ops[read + 4], kInvokevirtual, wxS("toString")) ||
            !(onStatic ? isDup(read + 5) : isDupX1(read + 5)) ||
            !storesBackAndReturns(read + 6, onStatic ? kPutstatic : kPutfield, read) ||
            !ReadMember(pool, ops[read].operand, true, result) ||
            result.descriptor != wxS("Ljava/lang/String;"))
            return false;
        // The builder chain is turned back into the "+" it stands for, so the call is later
        // written as f += v.
        result.kind = SyntheticAccessor::kCompound;
        result.staticMember = onStatic;
        result.operator_ = wxS("+");
        result.priority = kPriorityAdditive;
        return true;
    }
    if (code(0) == kGetstatic) {
        // The member is read once, since every shape that starts with getstatic is about this
        // field.
        if (!ReadMember(pool, ops[0].operand, true, result))
            return false;
        result.staticMember = true;
        if (n == 2 && isValueReturn(1) && params == 0) { // "return f;"
            result.kind = SyntheticAccessor::kGet;
            return true;
        }
        // The old value is duplicated before the one is added, so it is what remains on the stack
        // to be returned. That makes it a post-increment.
        if (params == 0 && isDup(1) && isOne(2) && step(3) != 0 &&
            storesBackAndReturns(skipCast(4), kPutstatic, 0)) { // "return f++;"
            result.kind = SyntheticAccessor::kPostIncrement;
            result.count = step(3);
            return true;
        }
        // Here the sum is duplicated, after any cast, so the new value is returned.
        if (params == 0 && isOne(1) && step(2) != 0 && isDup(skipCast(3)) &&
            storesBackAndReturns(skipCast(3) + 1, kPutstatic, 0)) { // "return ++f;"
            result.kind = SyntheticAccessor::kPreIncrement;
            result.count = step(2);
            return true;
        }
        // Past the end code() gives -1, which becomes 255 as a byte and yields no operator, so a
        // short method falls through.
        if (params == 1 && isLoadOf(1, 0) && !BinaryOperator(uint8_t(code(2)), &result.priority).empty() &&
            isDup(skipCast(3)) &&
            storesBackAndReturns(skipCast(3) + 1, kPutstatic, 0)) { // "return f += v;"
            result.kind = SyntheticAccessor::kCompound;
            result.operator_ = BinaryOperator(uint8_t(code(2)), &result.priority);
            return true;
        }
        return false;
    }
    // The remaining shapes begin with the first parameter, which is either the object or the value
    // for a static field.
    if (!isLoadOf(0, 0))
        return false;
    // A static setter, with or without a result. The dup is present when the stored value is also
    // returned.
    if (params == 1 && (code(1) == kPutstatic || (isDup(1) && code(2) == kPutstatic))) {
        bool returns = code(1) != kPutstatic;
        uint32_t store = returns ? 2 : 1;
        if (!ReadMember(pool, ops[store].operand, true, result))
            return false;
        // With a result the sequence is load, dup, putstatic and a value return, 4 instructions;
        // without one it is load, putstatic and return, 3.
        if (returns ? !(isValueReturn(3) && n == 4) : !(code(2) == kReturn && n == 3))
            return false;
        result.kind = SyntheticAccessor::kPut; // "return f = v;"
        result.staticMember = true;
        result.returnsValue = returns;
        return true;
    }
    if (code(1) == kGetfield) {
        if (n != 3 || !isValueReturn(2) || params != 1 || !ReadMember(pool, ops[1].operand, true, result))
            return false;
        result.kind = SyntheticAccessor::kGet; // "return o.f;"
        return true;
    }
    // An instance setter loads o and then v. dup_x1 puts a copy of v below o, which is still there
    // after putfield has taken both.
    if (params == 2 && isLoadOf(1, 1)) {
        bool returns = code(2) != kPutfield;
        uint32_t store = returns ? 3 : 2;
        if ((returns && !isDupX1(2)) || code(store) != kPutfield ||
            !ReadMember(pool, ops[store].operand, true, result))
            return false;
        // The sequence has 5 instructions when the value is returned and 4 when it is not.
        if (returns ? !(isValueReturn(4) && n == 5) : !(code(3) == kReturn && n == 4))
            return false;
        result.kind = SyntheticAccessor::kPut; // "return o.f = v;"
        result.returnsValue = returns;
        return true;
    }
    // The remaining shapes need o twice, once to read the field and once to write it, so they
    // start with load, dup, getfield.
    if (!isDup(1) || code(2) != kGetfield || !ReadMember(pool, ops[2].operand, true, result))
        return false;
    // dup_x1 saves the old value below the object before the addition, so the old value is
    // returned. The field read to compare with stands at index 2.
    if (params == 1 && isDupX1(3) && isOne(4) && step(5) != 0 &&
        storesBackAndReturns(skipCast(6), kPutfield, 2)) { // "return o.f++;"
        result.kind = SyntheticAccessor::kPostIncrement;
        result.count = step(5);
        return true;
    }
    // The copy is made after the addition and the cast, so the new value is returned.
    if (params == 1 && isOne(3) && step(4) != 0 && isDupX1(skipCast(5)) &&
        storesBackAndReturns(skipCast(5) + 1, kPutfield, 2)) { // "return ++o.f;"
        result.kind = SyntheticAccessor::kPreIncrement;
        result.count = step(4);
        return true;
    }
    // Parameter 1 is the right operand. The result must be duplicated below the object, stored in
    // the field just read and returned.
    if (params == 2 && isLoadOf(3, 1) && !BinaryOperator(uint8_t(code(4)), &result.priority).empty() &&
        isDupX1(skipCast(5)) && storesBackAndReturns(skipCast(5) + 1, kPutfield, 2)) { // "return o.f += v;"
        result.kind = SyntheticAccessor::kCompound;
        result.operator_ = BinaryOperator(uint8_t(code(4)), &result.priority);
        return true;
    }
    return false;
}

ClassFile* SyntheticAccess::FindClass(const wxString& name) {
    if (ClassFile* found = classes.Get(name))
        return found;
    // Names that failed before are not tried again, and the limit keeps the number of classes held
    // in memory bounded. Callers must handle null by leaving the call alone.
    if (loader == nullptr || missing.Contains(name) || loaded.GetCount() >= kMaxLoadedClasses)
        return nullptr;
    std::unique_ptr<ClassFile> classFile(new ClassFile());
    try {
        wxInputStream* stream = loader->Load(name + wxS(".class"));
        if (stream == nullptr) {
            // Failures are remembered, so the loader is asked once for a class it does not have.
            missing.Put(name, true);
            return nullptr;
        }
        ClassFileUtil::ReadClassFile(stream, *classFile);
    } catch (Exception* e) {
        // A class that cannot be read leaves its calls as they are.
        std::unique_ptr<Exception> owned(e);
        missing.Put(name, true);
        return nullptr;
    }
    // A file that turns out to hold another class must not be filed under the name asked for.
    if (classFile->thisClassName != name) {
        missing.Put(name, true);
        return nullptr;
    }
    // Released only after every check, so each early exit above frees the class.
    ClassFile* result = classFile.release();
    loaded.Add(result);
    classes.Put(name, result);
    return result;
}

// Reads an accessor on its first use and answers later calls from the cache. A null result means
// that calls of this method stay as they are.
const SyntheticAccessor* SyntheticAccess::FindAccessor(const wxString& className, const wxString& name,
                                                       const wxString& descriptor) {
    wxString key = className + wxS(".") + name + descriptor;
    // The entry is looked up rather than its value, because a cached null, for a method that is no
    // accessor, must differ from a method not asked for yet.
    if (auto* entry = accessors.GetEntry(key))
        return entry->value;
    // Once the cache is full, accessors not yet in it are no longer read, and their calls stay
    // unchanged.
    if (accessors.GetCount() >= kMaxCachedAccessors)
        return nullptr;
    SyntheticAccessor* result = nullptr;
    ClassFile* owner = FindClass(className);
    if (owner != nullptr) {
        const ConstantPool& pool = owner->constantPool;
        // A broken owner leaves the calls as they are; it is not the class being written.
        try {
            for (Method* method : owner->methods) {
                if (method == nullptr || pool.GetConstantUtf8Text(method->nameIndex) != name ||
                    pool.GetConstantUtf8Text(method->descriptorIndex) != descriptor)
                    continue;
                std::unique_ptr<SyntheticAccessor> read(new SyntheticAccessor());
                if (ReadAccessor(*owner, *method, *read))
                    result = read.release();
                // Name and descriptor identify one method of a class, so the search ends here even
                // when the method is not a readable accessor.
                break;
            }
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
            delete result;
            result = nullptr;
        }
    }
    // Null is stored too, which saves reading the same method again at its next call.
    accessors.Put(key, result);
    return result;
}

// Returns the node that replaces the call, or null with the call's arguments untouched. On success
// the arguments have moved to the new node, and the caller must delete the call and put the result
// in its place.
Instruction* SyntheticAccess::RewriteAccessorCall(ClassFile& classFile, InvokeInstruction* call) {
    ConstantPool& pool = classFile.constantPool;
    ConstantMethodref* reference = pool.GetConstantMethodref(uint32_t(call->index));
    if (reference == nullptr || reference->tag != Constant::kMethodref)
        return nullptr;
    const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(reference->nameAndTypeIndex);
    if (nameAndType == nullptr ||
        !pool.GetConstantUtf8Text(nameAndType->nameIndex).StartsWith(wxS("access$")))
        return nullptr;
    const SyntheticAccessor* accessor = FindAccessor(pool.GetConstantClassName(reference->classIndex),
                                                     pool.GetConstantUtf8Text(nameAndType->nameIndex),
                                                     pool.GetConstantUtf8Text(nameAndType->descriptorIndex));
    // The arguments are taken by position below, so their number must agree with the accessor's
    // parameters.
    if (accessor == nullptr || accessor->parameterCount != call->args.GetCount())
        return nullptr;
    // Checked before anything is moved, so that no half-emptied call is left behind.
    for (Instruction* arg : call->args)
        if (arg == nullptr)
            return nullptr;
    uint16_t line = call->lineNumber;
    int32_t offset = call->offset;
    // The accessor was read with its owner's pool; the new node needs an index that is valid in
    // the pool of the calling class.
    uint32_t member = FindOrAddMemberReference(pool, accessor->memberTag, accessor->className, accessor->name,
                                               accessor->descriptor);
    // The call's arguments move into the new node; the call is deleted empty.
    PtrList<Instruction>& args = call->args;
    // Removes the first remaining argument, so the order of the calls to take() is the order of
    // the parameters: the object first, then the value.
    auto take = [&args]() { return args.RemoveAt(0); };
    auto read = [&]() -> Instruction* {
        if (accessor->staticMember)
            return new GetStatic(line, offset, int32_t(member));
        return new GetField(line, offset, int32_t(member), take());
    };
    switch (accessor->kind) {
    case SyntheticAccessor::kGet:
        return read();
    case SyntheticAccessor::kPut: {
        // A static field has no object, so there the first argument is already the value.
        Instruction* object = accessor->staticMember ? nullptr : take();
        Instruction* value = take();
        // The target keeps only its place when the assignment is a value.
        Instruction* target =
            accessor->staticMember
                ? static_cast<Instruction*>(
                      new PutStatic(line, offset, int32_t(member), accessor->returnsValue ? nullptr : value))
                : new PutField(line, offset, int32_t(member), object,
                               accessor->returnsValue ? nullptr : value);
        // Without a result the put is itself the statement. With one, as in x = (o.f = v), an
        // assignment expression is built around it.
        if (!accessor->returnsValue)
            return target;
        return new AssignmentInstruction(line, offset, kPriorityAssignment, wxS("="), target, value);
    }
    case SyntheticAccessor::kPreIncrement:
        return new IncInstruction(PREINC, line, offset, read(), accessor->count);
    case SyntheticAccessor::kPostIncrement:
        return new IncInstruction(POSTINC, line, offset, read(), accessor->count);
    case SyntheticAccessor::kCompound: {
        // Built in a statement of its own because both read() and take() remove arguments, and C++
        // does not fix the order in which function arguments are evaluated. The object has to be
        // taken before the value.
        Instruction* target = read();
        return new AssignmentInstruction(line, offset, kPriorityAssignment, accessor->operator_ + wxS("="),
                                         target, take());
    }
    case SyntheticAccessor::kCreate: {
        auto* creation =
            new InvokeNew(line, offset, int32_t(pool.FindOrAddClass(pool.FindOrAddUtf8(accessor->className))),
                          int32_t(member));
        // Nothing was taken before, so the accessor's arguments become the constructor's arguments
        // in the same order.
        creation->args.MoveAllFrom(args);
        return creation;
    }
    case SyntheticAccessor::kInvoke: {
        InvokeInstruction* invoke;
        switch (accessor->invokeOpcode) {
        case kInvokestatic:
            invoke = new Invokestatic(line, offset, int32_t(member));
            break;
        case kInvokeinterface:
            invoke = new Invokeinterface(line, offset, int32_t(member));
            break;
        default:
            // A private method is called with invokespecial; on another object than this
            // the source's call is a plain one.
            invoke = new Invokevirtual(line, offset, int32_t(member));
            break;
        }
        // The first argument is the receiver; those left over are the arguments of the real
        // method.
        if (accessor->invokeOpcode != kInvokestatic)
            static_cast<InvokeNoStaticInstruction*>(invoke)->objectref = take();
        invoke->args.MoveAllFrom(args);
        return invoke;
    }
    }
    return nullptr;
}

// Turns a call such as X(a, null) of an access constructor into X(a), in place. Whenever the tag
// cannot be established, the call is left as it is, since null may also be an argument written in
// the source.
void SyntheticAccess::DropAccessTag(ClassFile& classFile, InvokeInstruction* call) {
    ConstantPool& pool = classFile.constantPool;
    ConstantMethodref* reference = pool.GetConstantMethodref(uint32_t(call->index));
    // The tag is passed as a literal null in last place, so any other last argument rules out an
    // access constructor.
    if (reference == nullptr || reference->tag != Constant::kMethodref || call->args.IsEmpty() ||
        call->args.GetLast() == nullptr || call->args.GetLast()->opcode != kAconstNull)
        return;
    const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(reference->nameAndTypeIndex);
    if (nameAndType == nullptr || pool.GetConstantUtf8Text(nameAndType->nameIndex) != wxS("<init>"))
        return;
    const wxString& descriptor = pool.GetConstantUtf8Text(nameAndType->descriptorIndex);
    wxArrayString parameters;
    wxString returned;
    // Equal counts ensure that the last parameter type belongs to the last argument.
    if (!SplitDescriptor(descriptor, parameters, &returned) || parameters.GetCount() != call->args.GetCount())
        return;
    wxString className = pool.GetConstantClassName(reference->classIndex);
    // Rebuilds the descriptor with its leading parameters: for "(ILOuter$1;)V" a count of 1 gives
    // "(I)V".
    auto withParameters = [&parameters, &returned](size_t count) {
        wxString text = wxS("(");
        for (size_t i = 0; i < count; ++i)
            text += parameters[i];
        return text + wxS(")") + returned;
    };
    // The tag is a class of the same nest: javac's Outer$1, or the class itself for ecj,
    // which adds as many such parameters as it needs to tell its constructors apart.
    wxString tag = parameters.Last();
    // For Outer$Inner this is Outer, so a tag "LOuter$1;" is recognized by its start "LOuter$".
    wxString topLevel = className.BeforeFirst(wxS('$'));
    bool sameNest = tag == wxS("L") + className + wxS(";") || tag.StartsWith(wxS("L") + topLevel + wxS("$"));
    // The class is looked up only for a tag of the same nest, so other constructor calls ending in
    // null do not cause classes to be loaded here.
    ClassFile* owner = sameNest ? FindClass(className) : nullptr;
    // One tag is assumed at first; when the constructor can be read, its real count replaces this.
    size_t kept = parameters.GetCount() - 1;
    if (owner != nullptr) {
        // The constructor called must be synthetic, and pass its leading parameters on to
        // the real one: "X(a, b, tag) { this(a, b); }".
        try {
            const Method* called = nullptr;
            for (const Method* method : owner->methods)
                if (method != nullptr &&
                    owner->constantPool.GetConstantUtf8Text(method->nameIndex) == wxS("<init>") &&
                    owner->constantPool.GetConstantUtf8Text(method->descriptorIndex) == descriptor)
                    called = method;
            // A constructor that is not synthetic was written in the source, and its null argument
            // has to stay.
            if (called == nullptr || (called->accessFlags & kAccSynthetic) == 0 ||
                !ReadForwardedCount(*owner, *called, &kept))
                return;
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
            return;
        }
        // Each argument to be dropped must be a literal null, since anything else could have an
        // effect that would be lost.
        for (size_t i = kept; i < call->args.GetCount(); ++i)
            if (call->args[i] == nullptr || call->args[i]->opcode != kAconstNull)
                return;
    } else if (!IsAccessTag(tag)) {
        // Without the class to read, only a tag whose type ends in a number is convincing enough.
        return;
    }
    // The call is pointed at the shorter constructor first, then the arguments it does not take
    // are deleted from the end. Both must use the same count, or arguments and descriptor would
    // disagree.
    call->index = int32_t(
        FindOrAddMemberReference(pool, Constant::kMethodref, className, wxS("<init>"), withParameters(kept)));
    while (call->args.GetCount() > kept)
        delete call->args.RemoveAt(call->args.GetCount() - 1);
}

namespace {

// The statements after a null check of an outer instance in which the checked value is
// looked for: javac creates the object right after the check.
constexpr uint32_t kOuterInstanceReach = 8;

// True for javac's null check of a duplicated value, requireNonNull(d) or d.getClass().
bool IsNullCheckOf(const ConstantPool& pool, Instruction* statement, const DupStore* store) {
    // The check stands as a statement that throws its result away, so a pop around the call is
    // required.
    if (statement == nullptr || statement->opcode != kPop ||
        static_cast<Pop*>(statement)->objectref == nullptr)
        return false;
    Instruction* check = static_cast<Pop*>(statement)->objectref;
    if (check->opcode != kInvokestatic && check->opcode != kInvokevirtual)
        return false;
    auto* call = static_cast<InvokeInstruction*>(check);
    // requireNonNull must have the value as its single argument, which leaves out the overload
    // with a message. getClass has it as the receiver and takes no arguments.
    Instruction* checked =
        check->opcode == kInvokestatic
            ? (call->args.GetCount() == 1 ? call->args[0] : nullptr)
            : (call->args.IsEmpty() ? static_cast<InvokeNoStaticInstruction*>(call)->objectref : nullptr);
    // A load of another duplicated value checks something else.
    if (checked == nullptr || checked->opcode != DUPLOAD || static_cast<DupLoad*>(checked)->dupStore != store)
        return false;
    ConstantMethodref* reference = pool.GetConstantMethodref(uint32_t(call->index));
    const ConstantNameAndType* nameAndType =
        reference != nullptr ? pool.GetConstantNameAndType(reference->nameAndTypeIndex) : nullptr;
    if (nameAndType == nullptr)
        return false;
    const wxString& className = pool.GetConstantClassName(reference->classIndex);
    const wxString& name = pool.GetConstantUtf8Text(nameAndType->nameIndex);
    // For getClass the name is enough: without arguments it can only be the final method of
    // Object, whatever class the reference names.
    return check->opcode == kInvokestatic
               ? className == wxS("java/util/Objects") && name == wxS("requireNonNull")
               : name == wxS("getClass");
}

// The argument slot that passes store's value as the enclosing instance of a constructor
// call (the first argument of an <init>) in statement, or null.
Instruction** OuterInstanceSlot(const ConstantPool& pool, Instruction** statement, const DupStore* store) {
    // Walks the operand tree with its own stack instead of recursion, so deep expressions do not
    // use up the call stack. It holds slots, not nodes, because the caller needs a place to write
    // to.
    List<Instruction**> work(16);
    List<Instruction**> slots(8);
    work.Add(statement);
    while (!work.IsEmpty()) {
        Instruction* node = *work.RemoveAt(work.GetCount() - 1);
        if (node == nullptr)
            continue;
        if (node->opcode == kInvokespecial) {
            auto* call = static_cast<InvokeInstruction*>(node);
            ConstantMethodref* reference = pool.GetConstantMethodref(uint32_t(call->index));
            const ConstantNameAndType* nameAndType =
                reference != nullptr ? pool.GetConstantNameAndType(reference->nameAndTypeIndex) : nullptr;
            // Only the first argument counts, as that is where the enclosing instance is passed to
            // an inner class constructor.
            if (nameAndType != nullptr && pool.GetConstantUtf8Text(nameAndType->nameIndex) == wxS("<init>") &&
                !call->args.IsEmpty() && call->args[0] != nullptr && call->args[0]->opcode == DUPLOAD &&
                static_cast<DupLoad*>(call->args[0])->dupStore == store)
                return &call->args[0];
        }
        slots.Clear();
        node->CollectOperandSlots(slots);
        for (Instruction** operand : slots)
            work.Add(operand);
    }
    return nullptr;
}

// "d = o; requireNonNull(d); ... new Inner(d, a)" => "... new Inner(o, a)": the check is
// what o.new Inner(a) means in the source.
void DropOuterInstanceChecks(const ConstantPool& pool, PtrList<Instruction>& list) {
    uint32_t i = 0;
    // The pattern needs at least three statements: the store, the check and the one that creates
    // the object.
    while (i + 2 < list.GetCount()) {
        auto* store =
            list[i] != nullptr && list[i]->opcode == DUPSTORE ? static_cast<DupStore*>(list[i]) : nullptr;
        Instruction** slot = nullptr;
        // With the store at 0 and the check at 1, statements 2 to 9 are searched, and the first
        // match ends the search.
        if (store != nullptr && store->objectref != nullptr && IsNullCheckOf(pool, list[i + 1], store))
            for (uint32_t j = i + 2;
                 j < list.GetCount() && j < i + 2 + kOuterInstanceReach && slot == nullptr; ++j)
                slot = OuterInstanceSlot(pool, &list[j], store);
        // Without a matching creation the check may come from the source, so both statements stay.
        if (slot == nullptr) {
            ++i;
            continue;
        }
        // Both statements go; the next one then stands at i.
        delete *slot;
        *slot = store->objectref;
        // The value has moved into the constructor call, so the store must not free it.
        store->objectref = nullptr;
        // The later entry is removed first, so that i still names the store.
        delete list.RemoveAt(i + 1);
        delete list.RemoveAt(i);
    }
}

} // namespace

// Removes the null checks first, as that shortens the statement list. The walk that follows keeps
// pointers into the list, so it replaces nodes in their slots and neither adds nor removes
// statements.
void SyntheticAccess::Rewrite(ClassFile& classFile, Method& method) {
    DropOuterInstanceChecks(classFile.constantPool, method.instructions);
    List<Instruction**> work(32);
    List<Instruction**> slots(8);
    for (uint32_t i = 0; i < method.instructions.GetCount(); ++i)
        work.Add(&method.instructions[i]);
    while (!work.IsEmpty()) {
        Instruction** slot = work.RemoveAt(work.GetCount() - 1);
        Instruction* node = *slot;
        if (node == nullptr)
            continue;
        // "(o.f = v);" is no statement: a discarded assignment or increment stands alone.
        if (node->opcode == kPop && static_cast<Pop*>(node)->objectref != nullptr &&
            static_cast<Pop*>(node)->objectref->opcode == kInvokestatic) {
            auto* pop = static_cast<Pop*>(node);
            if (Instruction* replacement =
                    RewriteAccessorCall(classFile, static_cast<InvokeInstruction*>(pop->objectref))) {
                // Its arguments already belong to the replacement, so just the empty call is
                // freed.
                delete pop->objectref;
                pop->objectref = replacement;
                // Other replacements, such as a field read whose value is unused, stay inside the
                // pop.
                if (replacement->opcode == ASSIGNMENT || replacement->opcode == PREINC ||
                    replacement->opcode == POSTINC) {
                    // Detached first, since deleting the pop would otherwise free the replacement
                    // too.
                    pop->objectref = nullptr;
                    delete pop;
                    *slot = node = replacement;
                }
            }
        } else if (node->opcode == kInvokestatic) {
            if (Instruction* replacement =
                    RewriteAccessorCall(classFile, static_cast<InvokeInstruction*>(node))) {
                delete node;
                *slot = node = replacement;
            }
        } else if (node->opcode == kInvokespecial) {
            // Changed in place, so the node and its slot stay valid for the walk.
            DropAccessTag(classFile, static_cast<InvokeInstruction*>(node));
        }
        // Operands are collected after the rewrite, from the node that now stands in the slot.
        // Arguments moved into a replacement are visited this way, so an accessor call inside
        // another one's arguments is rewritten too.
        slots.Clear();
        node->CollectOperandSlots(slots);
        for (Instruction** operand : slots)
            work.Add(operand);
    }
}
