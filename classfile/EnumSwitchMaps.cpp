// Reading javac's enum switch maps from the static initialisers of their synthetic classes.
#include "classfile/EnumSwitchMaps.h"

#include "classfile/AccessFlags.h"
#include "classfile/Opcodes.h"
#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "classfile/Method.h"
#include "loader/Loader.h"
#include "util/Exception.h"

#include <memory>

namespace {

// Recovers which enum constant each case number of a compiled enum switch stands for. Find loads
// the class holding the array at most once and passes it to ReadMaps, which picks the methods that
// may fill such an array; ScanCode then matches their bytecode against one fixed store pattern.
// Matches collect in maps under class name, "." and field or method name, and Find answers from
// there. A caller that already holds a parsed class can call ReadMaps directly, and its results
// land in the same cache.
constexpr uint8_t kOpIconstM1 = 2;
constexpr uint8_t kOpIconst5 = 8;
constexpr uint8_t kOpBipush = 16;
constexpr uint8_t kOpSipush = 17;
constexpr uint8_t kOpLdc = 18;
constexpr uint8_t kOpLdcW = 19;
constexpr uint8_t kOpIastore = 79;
constexpr uint8_t kOpGetstatic = 178;
constexpr uint8_t kOpInvokevirtual = 182;

// One decoded instruction of the scan window.
struct Step {
    uint8_t opcode = 0;
    uint32_t operand = 0; ///< Pool index or the value of bipush/sipush, as the opcode has it
};

// Big-endian, as class files are: bytes 0x01 0x2C give 300. The caller must have checked that at +
// 1 lies inside the code.
uint32_t U2(const AttributeCode::Code& code, uint32_t at) {
    return (uint32_t(code[at]) << 8) | code[at + 1];
}

// The int an int-constant step pushes; false for any other step.
bool PushedInt(const ConstantPool& pool, const Step& step, int32_t& value) {
    // The iconst opcodes are consecutive with iconst_0 at 3, so opcode 6 pushes 3 and opcode 2
    // pushes -1.
    if (step.opcode >= kOpIconstM1 && step.opcode <= kOpIconst5) {
        value = int32_t(step.opcode) - 3;
        return true;
    }
    // The operand was read unsigned, so narrowing restores the sign: byte 0xFE becomes -2, not
    // 254.
    if (step.opcode == kOpBipush) {
        value = int8_t(uint8_t(step.operand));
        return true;
    }
    if (step.opcode == kOpSipush) {
        value = int16_t(uint16_t(step.operand));
        return true;
    }
    if (step.opcode == kOpLdc || step.opcode == kOpLdcW) {
        const Constant* constant = step.operand < pool.GetCount() ? pool.GetConstant(step.operand) : nullptr;
        if (constant == nullptr || constant->tag != Constant::kInteger)
            return false;
        value = static_cast<const ConstantInteger*>(constant)->value;
        return true;
    }
    return false;
}

// Name and class of a field reference.
bool FieldName(const ConstantPool& pool, uint32_t index, wxString& className, wxString& name) {
    const ConstantFieldref* fieldref = pool.GetConstantFieldref(index);
    if (fieldref == nullptr)
        return false;
    const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(fieldref->nameAndTypeIndex);
    if (nameAndType == nullptr)
        return false;
    className = pool.GetConstantClassName(fieldref->classIndex);
    name = pool.GetConstantUtf8Text(nameAndType->nameIndex);
    return true;
}

// A name a case label can hold: letters, digits, "_" and "$", not starting with a digit.
bool IsIdentifier(const wxString& name) {
    if (name.empty() || (name[0] >= wxS('0') && name[0] <= wxS('9')))
        return false;
    // Characters above 0x7F all pass, so names in other scripts are kept.
    for (wxUniChar c : name)
        if (!((c >= wxS('a') && c <= wxS('z')) || (c >= wxS('A') && c <= wxS('Z')) ||
              (c >= wxS('0') && c <= wxS('9')) || c == wxS('_') || c == wxS('$') || c.GetValue() > 0x7F))
            return false;
    return true;
}

// The call must name the enum whose constant was just loaded; an ordinal() call on another class
// does not complete the pattern.
bool IsOrdinalCall(const ConstantPool& pool, uint32_t index, const wxString& enumClassName) {
    const ConstantMethodref* methodref = pool.GetConstantMethodref(index);
    if (methodref == nullptr || pool.GetConstantClassName(methodref->classIndex) != enumClassName)
        return false;
    const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(methodref->nameAndTypeIndex);
    return nameAndType != nullptr && pool.GetConstantUtf8Text(nameAndType->nameIndex) == wxS("ordinal") &&
           pool.GetConstantUtf8Text(nameAndType->descriptorIndex) == wxS("()I");
}

} // namespace

void EnumSwitchMaps::ReadMaps(const ClassFile& classFile) {
    if (classFile.staticInitializer != nullptr && classFile.staticInitializer->code != nullptr)
        ScanCode(classFile, *classFile.staticInitializer->code, wxString());
    // The Eclipse compiler fills its map in a static method of the switching class instead:
    //   int[] $SWITCH_TABLE$pkg$E() { ... a[E.A.ordinal()] = 1; ... }
    const ConstantPool& pool = classFile.constantPool;
    for (const Method* method : classFile.methods) {
        if (method == nullptr || method->code == nullptr || (method->accessFlags & kAccStatic) == 0)
            continue;
        const wxString& name = pool.GetConstantUtf8Text(method->nameIndex);
        if (name.StartsWith(wxS("$SWITCH_TABLE$")) &&
            pool.GetConstantUtf8Text(method->descriptorIndex) == wxS("()[I"))
            ScanCode(classFile, *method->code, name);
    }
}

// Slides a four-instruction window over the code and tests it at each iastore. Pairs recorded
// before an early return stay in maps.
void EnumSwitchMaps::ScanCode(const ClassFile& classFile, const AttributeCode::Code& code,
                              const wxString& tableMethod) {
    const ConstantPool& pool = classFile.constantPool;
    uint32_t size = code.GetSize();
    // The last four instructions before each iastore:
    //   getstatic MAP; getstatic E.NAME; invokevirtual E.ordinal()I; <int>; iastore
    // or, in a table method, the local array instead of getstatic MAP.
    Step window[4];
    uint32_t filled = 0;
    uint32_t pc = 0;
    while (pc < size) {
        uint8_t opcode = code[pc];
        int16_t operands = OpcodeOperandLengths[opcode];
        // The size test keeps the operand reads below inside the code when the last instruction is
        // cut short.
        if (operands < 0 || pc + 1 + uint32_t(operands) > size)
            return; // switches, wide and illegal codes are no part of a map's initialiser
        Step step;
        step.opcode = opcode;
        if (operands == 1)
            step.operand = code[pc + 1];
        else if (operands >= 2)
            step.operand = U2(code, pc + 1);
        pc += 1 + uint32_t(operands);

        // javac reaches the array through a static field, a table method through a local: aload
        // with an index, or one of aload_0 to aload_3.
        bool arrayFirst = tableMethod.empty()
                              ? window[0].opcode == kOpGetstatic
                              : window[0].opcode == kAload ||
                                    (window[0].opcode >= kAload0 && window[0].opcode <= kAload0 + 3);
        if (opcode == kOpIastore && filled == 4 && arrayFirst && window[1].opcode == kOpGetstatic &&
            window[2].opcode == kOpInvokevirtual) {
            int32_t key = 0;
            wxString mapClass, mapName, enumClass, constantName;
            bool named = tableMethod.empty() ? FieldName(pool, window[0].operand, mapClass, mapName) &&
                                                   mapName.StartsWith(wxS("$SwitchMap$"))
                                             : true;
            // A table method's array has no field name, so the method name takes its place in the
            // key, and Find must be given that name as fieldName.
            if (!tableMethod.empty()) {
                mapClass = classFile.thisClassName;
                mapName = tableMethod;
            }
            // The store must go to an array of the class being read, so one class cannot add
            // entries to another's map.
            if (named && PushedInt(pool, window[3], key) && mapClass == classFile.thisClassName &&
                FieldName(pool, window[1].operand, enumClass, constantName) && IsIdentifier(constantName) &&
                IsOrdinalCall(pool, window[2].operand, enumClass)) {
                wxString mapKey = mapClass + wxS(".") + mapName;
                EnumSwitchMap* map = maps.Get(mapKey);
                if (map == nullptr) {
                    map = new EnumSwitchMap();
                    map->enumClassName = enumClass;
                    maps.Put(mapKey, map);
                }
                // Repeating the same pair is harmless, so a class may be read twice. Case 1 given
                // to A and then to B, or a constant of a second enum, marks the map for good, and
                // Find then withholds all of it.
                if ((map->names.Contains(key) && map->names.Get(key) != constantName) ||
                    map->enumClassName != enumClass)
                    map->ambiguous = true;
                map->names.Put(key, constantName);
            }
        }
        if (filled == 4) {
            for (uint32_t i = 0; i + 1 < 4; ++i)
                window[i] = window[i + 1];
            window[3] = step;
        } else {
            window[filled++] = step;
        }
    }
}

const EnumSwitchMap* EnumSwitchMaps::Find(const wxString& className, const wxString& fieldName) {
    if (!classesTried.Contains(className)) {
        // Marked before loading, so a class that is missing, unreadable or over the limit is not
        // tried again. Failed loads count towards the limit too.
        classesTried.Put(className, true);
        if (loads < kMaxClasses) {
            ++loads;
            try {
                wxInputStream* stream = loader.Load(className + wxS(".class"));
                if (stream != nullptr) {
                    ClassFile mapClass;
                    ClassFileUtil::ReadClassFile(stream, mapClass);
                    // The class must bear the requested name, since ReadMaps files its results
                    // under thisClassName.
                    if (mapClass.thisClassName == className)
                        ReadMaps(mapClass);
                }
            } catch (Exception* e) {
                // An unreadable map class leaves the switch on its case numbers.
                std::unique_ptr<Exception> owned(e);
            }
        }
    }
    // Looked up even when nothing was loaded just now: an earlier Find or a direct ReadMaps call
    // may have filled the map.
    const EnumSwitchMap* map = maps.Get(className + wxS(".") + fieldName);
    return map != nullptr && !map->ambiguous && map->GetCount() > 0 ? map : nullptr;
}
