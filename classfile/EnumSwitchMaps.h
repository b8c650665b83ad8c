// The case numbers javac gives enum constants in its synthetic switch-map classes.
#pragma once

#include "classfile/Attribute.h"
#include "util/NumericToValueMap.h"
#include "util/StringToValueMap.h"

#include <wx/string.h>

#include <cstdint>

class ClassFile;
class Loader;

/// One "$SwitchMap$pkg$E" array: the case number javac gave each constant of E.
class EnumSwitchMap {
public:
    EnumSwitchMap() = default;
    EnumSwitchMap(const EnumSwitchMap&) = delete;
    EnumSwitchMap& operator=(const EnumSwitchMap&) = delete;
    virtual ~EnumSwitchMap() = default;

    /// The constant javac numbered key, or empty.
    wxString GetConstantName(int32_t key) const { return names.Contains(key) ? names.Get(key) : wxString(); }
    uint32_t GetCount() const { return names.GetCount(); }

    NumericToValueMap<int32_t, wxString> names{16}; ///< Case number to constant name
    wxString enumClassName;                         ///< Internal name of the enum
    bool ambiguous = false; ///< Numbers given twice, constants of two enums: the map is not used
};

/// javac compiles "switch (e) { case A: }" as "switch (Outer$1.$SwitchMap$pkg$E[e.ordinal()])"
/// and fills the array in the static initialiser of the synthetic class Outer$1:
///   $SwitchMap$pkg$E[E.A.ordinal()] = 1;   (each in a try block catching NoSuchFieldError)
/// This reads those initialisers through the loader of the class being decompiled, each map
/// class at most once, and a bounded number of them per decompilation.
class EnumSwitchMaps {
public:
    /// loader is not owned and must outlive this object.
    explicit EnumSwitchMaps(Loader& loader) : loader(loader) {}
    EnumSwitchMaps(const EnumSwitchMaps&) = delete;
    EnumSwitchMaps& operator=(const EnumSwitchMaps&) = delete;
    virtual ~EnumSwitchMaps() = default;

    /// The map that the static field fieldName of the class className holds; null when the
    /// class cannot be loaded or read, or its initialiser fills no such map unambiguously.
    /// Owned by this object.
    const EnumSwitchMap* Find(const wxString& className, const wxString& fieldName);

    /// Reads the maps that classFile's static initialiser fills into this object's cache, as
    /// the maps of classFile's own class. Malformed code leaves the maps out.
    void ReadMaps(const ClassFile& classFile);

    /// Map classes loaded by one decompilation at most: a hostile class could name many.
    static constexpr uint32_t kMaxClasses = 64;

private:
    /// The maps one method's code fills: javac's static initialiser (tableMethod empty) or
    /// ecj's table method of that name.
    void ScanCode(const ClassFile& classFile, const AttributeCode::Code& code, const wxString& tableMethod);

    Loader& loader;
    StringToPtrMap<EnumSwitchMap> maps;  ///< Owned, keyed by class name + "." + field name
    StringToValueMap<bool> classesTried; ///< Map classes already read or found missing
    uint32_t loads = 0;                  ///< Classes loaded so far
};
