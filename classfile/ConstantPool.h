// A class file's constant pool with its lookup indices and the well-known entries the
// decompiler compares against.
#pragma once

#include "classfile/Constant.h"
#include "util/Arena.h"
#include "util/List.h"
#include "util/NumericToValueMap.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>

/// The constant pool. Position i of `constants` holds the entry with index i; position 0
/// and the position after each long or double hold null. Indices are the file's u16 values.
///
/// The typed accessors check the entry's kind, so a reference to the wrong kind of constant
/// in a hostile file raises DeserializationException ("Invalid constant pool entry.")
/// instead of being reinterpreted; index 0 ("none") gives null; an index past the end
/// raises OutOfBoundException ("Index out of bounds").
class ConstantPool {
public:
    ConstantPool() = default;
    ConstantPool(const ConstantPool&) = delete;
    ConstantPool& operator=(const ConstantPool&) = delete;
    /// Destroys every entry: those made by New in the arena, the others with delete.
    virtual ~ConstantPool();

    /// Number of slots, the null ones included.
    uint32_t GetCount() const { return constants.GetCount(); }

    /// The entry at index, possibly null.
    Constant* GetConstant(uint32_t index) const { return constants.Get(index); }

    ConstantUtf8* GetConstantUtf8(uint32_t index) const;
    ConstantInteger* GetConstantInteger(uint32_t index) const;
    ConstantFloat* GetConstantFloat(uint32_t index) const;
    ConstantLong* GetConstantLong(uint32_t index) const;
    ConstantDouble* GetConstantDouble(uint32_t index) const;
    ConstantClass* GetConstantClass(uint32_t index) const;
    ConstantString* GetConstantString(uint32_t index) const;
    ConstantFieldref* GetConstantFieldref(uint32_t index) const;
    /// A Methodref or an InterfaceMethodref.
    ConstantMethodref* GetConstantMethodref(uint32_t index) const;
    ConstantInterfaceMethodref* GetConstantInterfaceMethodref(uint32_t index) const;
    ConstantNameAndType* GetConstantNameAndType(uint32_t index) const;
    /// Class name, name and descriptor of the method or interface method reference at index;
    /// false, leaving the texts alone, when index names no such reference.
    bool GetMethodReference(int32_t index, wxString& className, wxString& name, wxString& descriptor) const;
    /// An integer, float, long, double or string.
    ConstantValue* GetConstantValue(uint32_t index) const;
    ConstantMethodHandle* GetConstantMethodHandle(uint32_t index) const;
    ConstantMethodType* GetConstantMethodType(uint32_t index) const;
    /// A Dynamic or an InvokeDynamic.
    ConstantDynamic* GetConstantDynamic(uint32_t index) const;
    ConstantInvokeDynamic* GetConstantInvokeDynamic(uint32_t index) const;
    ConstantModule* GetConstantModule(uint32_t index) const;
    ConstantPackage* GetConstantPackage(uint32_t index) const;

    /// The text of the ConstantUtf8 at index; the shared empty string for 0.
    const wxString& GetConstantUtf8Text(uint32_t index) const;

    /// The name of the ConstantClass at index: empty for 0 and for a class whose name
    /// index is 0.
    const wxString& GetConstantClassName(uint32_t index) const;

    /// A new entry of type T in the pool's arena, to be handed to AddConstant: the entries of a
    /// class share a few blocks of memory instead of one allocation each.
    template <typename T, typename... Args> T* New(Args&&... args) {
        return arena.New<T>(std::forward<Args>(args)...);
    }
    /// Sizes the arena's first block for about count entries.
    void ExpectEntries(uint32_t count) {
        arena.Expect(size_t(count) * kEntryBytes);
        if (utf8Count == 0)
            ReserveUtf8Slots(count);
    }

    /// Appends constant (null allowed, the pool takes ownership: made by New, or by new)
    /// and returns its index.
    /// UTF-8 entries and class entries are also indexed; later entries win.
    uint32_t AddConstant(Constant* constant);

    /// Index of the last ConstantUtf8 with that text, 0 when there is none.
    uint32_t FindUtf8(const wxString& text) const;

    /// Index of a ConstantUtf8 with that text, appended when there is none.
    uint32_t FindOrAddUtf8(const wxString& text);

    /// Index of a ConstantClass naming nameIndex, appended when there is none.
    uint32_t FindOrAddClass(uint32_t nameIndex);

    /// Interns the well-known entries, appending the missing ones in a fixed order.
    void InternWellKnownEntries();

    // Well-known entries: ConstantUtf8 indices, except the four class indices.
    uint32_t GetInstanceConstructorIndex() const { return instanceConstructorIndex; } ///< "<init>"
    uint32_t GetDeprecatedSignatureIndex() const {
        return deprecatedSignatureIndex;
    }                                                                 ///< "Ljava/lang/Deprecated;"
    uint32_t GetToStringIndex() const { return toStringIndex; }       ///< "toString"
    uint32_t GetValueOfIndex() const { return valueOfIndex; }         ///< "valueOf"
    uint32_t GetAppendIndex() const { return appendIndex; }           ///< "append"
    uint32_t GetObjectClassIndex() const { return objectClassIndex; } ///< java/lang/Object
    uint32_t GetStringClassIndex() const { return stringClassIndex; } ///< java/lang/String
    uint32_t GetStringBufferClassIndex() const { return stringBufferClassIndex; } ///< java/lang/StringBuffer
    uint32_t GetStringBuilderClassIndex() const {
        return stringBuilderClassIndex;
    } ///< java/lang/StringBuilder
    uint32_t GetThisLocalVariableNameIndex() const { return thisLocalVariableNameIndex; } ///< "this"
    uint32_t GetAnnotationDefaultAttributeNameIndex() const { return annotationDefaultAttributeNameIndex; }
    uint32_t GetCodeAttributeNameIndex() const { return codeAttributeNameIndex; }
    uint32_t GetConstantValueAttributeNameIndex() const { return constantValueAttributeNameIndex; }
    uint32_t GetDeprecatedAttributeNameIndex() const { return deprecatedAttributeNameIndex; }
    uint32_t GetEnclosingMethodAttributeNameIndex() const { return enclosingMethodAttributeNameIndex; }
    uint32_t GetExceptionsAttributeNameIndex() const { return exceptionsAttributeNameIndex; }
    uint32_t GetInnerClassesAttributeNameIndex() const { return innerClassesAttributeNameIndex; }
    uint32_t GetLineNumberTableAttributeNameIndex() const { return lineNumberTableAttributeNameIndex; }
    uint32_t GetLocalVariableTableAttributeNameIndex() const { return localVariableTableAttributeNameIndex; }
    uint32_t GetRuntimeInvisibleAnnotationsAttributeNameIndex() const {
        return runtimeInvisibleAnnotationsAttributeNameIndex;
    }
    uint32_t GetRuntimeVisibleAnnotationsAttributeNameIndex() const {
        return runtimeVisibleAnnotationsAttributeNameIndex;
    }
    uint32_t GetRuntimeInvisibleParameterAnnotationsAttributeNameIndex() const {
        return runtimeInvisibleParameterAnnotationsAttributeNameIndex;
    }
    uint32_t GetRuntimeVisibleParameterAnnotationsAttributeNameIndex() const {
        return runtimeVisibleParameterAnnotationsAttributeNameIndex;
    }
    uint32_t GetSignatureAttributeNameIndex() const { return signatureAttributeNameIndex; }
    uint32_t GetSourceFileAttributeNameIndex() const { return sourceFileAttributeNameIndex; }
    uint32_t GetSyntheticAttributeNameIndex() const { return syntheticAttributeNameIndex; }

    List<Constant*> constants;                        ///< Owned entries by index, holes null
    NumericToValueMap<uint32_t, uint32_t> classIndex; ///< Name index -> ConstantClass index

private:
    Constant* GetChecked(uint32_t index, uint8_t tag) const;

    /// One slot of the text index: a ConstantUtf8's index (0 for a free slot) and the hash
    /// of its text. The texts stay in the entries: the index copies none of them.
    struct Utf8Slot {
        uint32_t index;
        uint32_t hash;
    };
    static uint32_t HashText(const wxString& text);
    /// Makes room for count texts without growing.
    void ReserveUtf8Slots(uint32_t count);
    /// Indexes the ConstantUtf8 at index; of equal texts the later one is found.
    void IndexUtf8(uint32_t index);

    std::unique_ptr<Utf8Slot[]> utf8Slots; ///< Open addressing, a power of two of slots
    uint32_t utf8SlotMask = 0;             ///< Slot count - 1, or 0 before the first text
    uint32_t utf8Count = 0;                ///< Distinct texts indexed

    static constexpr size_t kEntryBytes = 48; ///< About the size of an average entry
    Arena arena; ///< Holds the entries made by New; the destructor ends them before it goes

    uint32_t instanceConstructorIndex = 0;
    uint32_t deprecatedSignatureIndex = 0;
    uint32_t toStringIndex = 0;
    uint32_t valueOfIndex = 0;
    uint32_t appendIndex = 0;
    uint32_t objectClassIndex = 0;
    uint32_t stringClassIndex = 0;
    uint32_t stringBufferClassIndex = 0;
    uint32_t stringBuilderClassIndex = 0;
    uint32_t thisLocalVariableNameIndex = 0;
    uint32_t annotationDefaultAttributeNameIndex = 0;
    uint32_t codeAttributeNameIndex = 0;
    uint32_t constantValueAttributeNameIndex = 0;
    uint32_t deprecatedAttributeNameIndex = 0;
    uint32_t enclosingMethodAttributeNameIndex = 0;
    uint32_t exceptionsAttributeNameIndex = 0;
    uint32_t innerClassesAttributeNameIndex = 0;
    uint32_t lineNumberTableAttributeNameIndex = 0;
    uint32_t localVariableTableAttributeNameIndex = 0;
    uint32_t runtimeInvisibleAnnotationsAttributeNameIndex = 0;
    uint32_t runtimeVisibleAnnotationsAttributeNameIndex = 0;
    uint32_t runtimeInvisibleParameterAnnotationsAttributeNameIndex = 0;
    uint32_t runtimeVisibleParameterAnnotationsAttributeNameIndex = 0;
    uint32_t signatureAttributeNameIndex = 0;
    uint32_t sourceFileAttributeNameIndex = 0;
    uint32_t syntheticAttributeNameIndex = 0;
};
