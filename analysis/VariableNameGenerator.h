// Readable names for local variables and parameters that the class file leaves unnamed.
#pragma once

#include "util/StringToValueMap.h"

#include <wx/string.h>

class ClassFile;

/// Generates names (paramInt, str, i, localList, arrayOfByte, ...) that clash neither with the
/// class's fields nor with the names already given in the current method. One per class.
class VariableNameGenerator {
public:
    /// Registers the names of classFile's fields.
    explicit VariableNameGenerator(const ClassFile& classFile);
    VariableNameGenerator(const VariableNameGenerator&) = delete;
    VariableNameGenerator& operator=(const VariableNameGenerator&) = delete;
    virtual ~VariableNameGenerator() = default;

    /// Forgets the names given in the previous method.
    void ClearLocalNames() {
        localNames.SetBucketCount(kLocalNameBuckets);
        localNames.Clear();
        nextNumbers.Clear();
    }
    /// Makes room for count names in this method, so that a method of tens of thousands of
    /// variables keeps its lookups short; call it before the first name of the method.
    void ExpectLocalNames(uint32_t count) {
        if (localNames.GetCount() == 0 && count > localNames.GetBucketCount())
            localNames.SetBucketCount(count + count / 2);
    }
    /// Keeps name (a variable named by the class file) from being generated in this method.
    void ReserveLocalName(const wxString& name) { localNames.Put(name, 1); }

    /// candidate with a lower-case first letter when it is free and tryPlainFirst, else the
    /// first free candidate + "1", "2", ...; the name taken is registered.
    wxString GenerateName(const wxString& candidate, bool tryPlainFirst);
    /// "param" + the type name, "paramArrayOf" + the element type name for an array.
    wxString GenerateParameterName(const wxString& signature, bool tryPlainFirst);
    /// A name from the descriptor's first character (i, str, localFoo, arrayOfInt, ...).
    wxString GenerateLocalVariableName(const wxString& signature, bool tryPlainFirst);
    /// The first free of i, j, k, l, else i1, i2, ...
    wxString GenerateIntName();

    /// Simple class name of a descriptor Lp/q/Outer$Inner<...>; with an upper-case first letter.
    static wxString GetSimpleClassName(const wxString& descriptor);
    /// Type name used in generated names: Int, Boolean, Array, the simple class name, ...
    static wxString GetTypeName(const wxString& descriptor);

private:
    static constexpr uint32_t kLocalNameBuckets = 128; ///< For the methods of ordinary size

    bool IsTaken(const wxString& name) const {
        return fieldNames.Contains(name) || localNames.Contains(name);
    }

    StringToValueMap<uint8_t> fieldNames;   ///< Names of the class's fields
    StringToValueMap<uint8_t> localNames;   ///< Names given in the current method
    StringToValueMap<uint32_t> nextNumbers; ///< Per base: the number to try first, in this method
};
