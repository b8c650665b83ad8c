// What the search keeps of one class file: names, constants and the references its code makes.
#pragma once

#include "util/Array.h"
#include "util/List.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>

/// A field or method declared by the class.
struct MemberSummary {
    wxString name;
    wxString descriptor;
    uint16_t accessFlags = 0;
    uint16_t firstLine = 0; ///< Smallest line of the method's line-number table, 0 for none
    bool isField = false;
};

/// Where in the code something is used: the method (index in members) and the source line.
struct UseSite {
    uint32_t member; ///< Index of the using method in ClassSummary::members
    uint16_t line;   ///< 0 when the method has no line numbers
};

/// A field, method or class constant the code refers to, with every place that does.
/// For a class reference name and descriptor are empty.
struct ReferenceSummary {
    wxString owner; ///< Internal name of the class the reference names (not yet resolved)
    wxString name;
    wxString descriptor;
    bool isField = false;
    List<UseSite> sites;
};

/// A string constant loaded by the code (sites) or held by a field's ConstantValue
/// (fieldIndex, with no sites).
struct ConstantSummary {
    wxString text;
    int32_t field = -1; ///< Index in members of the field whose value it is, -1 for none
    List<UseSite> sites;
};

/// The searchable part of one class file.
class ClassSummary {
public:
    ClassSummary() : members(8), references(16), constants(4) {}
    ClassSummary(const ClassSummary&) = delete;
    ClassSummary& operator=(const ClassSummary&) = delete;

    /// The member declared with name and descriptor, -1 when none is.
    int32_t FindMember(const wxString& name, const wxString& descriptor) const;

    wxString location;        ///< Loader location the class was read from
    wxString entry;           ///< Its own class-file path ("a/B$C.class")
    wxString name;            ///< Internal name ("a/B$C")
    wxString superName;       ///< Internal name of the super class, empty for none
    wxArrayString interfaces; ///< Internal names
    uint16_t accessFlags = 0;
    PtrList<MemberSummary> members;
    PtrList<ReferenceSummary> references;
    PtrList<ConstantSummary> constants;
};
