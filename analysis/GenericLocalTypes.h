// Generic types of the values a method computes, from the signatures of what produces them.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>

class ClassHierarchy;

/// Type signatures ("Ljava/util/List<TE;>;", "TE;") as the local-variable analysis needs them
/// to give a variable without a table the generic type of the values stored in it. Every
/// query answers empty (or false) for a signature it cannot read whole: the variable then
/// keeps its erased type.
class GenericLocalTypes {
public:
    /// Superclasses and interfaces followed up from a receiver's class to the one that
    /// declares a method.
    static constexpr uint32_t kMaxHops = 64;

    /// The formal type parameters at the start of a class or method signature: their names
    /// and first bounds (a class or interface bound, "Ljava/lang/Object;" when none is given).
    /// False when the signature has none or they do not parse.
    static bool GetTypeParameters(const wxString& signature, wxArrayString& names, wxArrayString& bounds);

    /// type with each type variable names[i] replaced by arguments[i]. A wildcard argument
    /// stands as it is among type arguments; where a type must stand, ? extends X gives X.
    /// Empty when type names a variable that names does not hold, or a wildcard cannot stand.
    static wxString Substitute(const wxString& type, const wxArrayString& names,
                               const wxArrayString& arguments);

    /// The class and type arguments of a class type signature ("Ljava/util/Map<TK;TV;>;");
    /// false for other types and for member types of parameterised classes.
    static bool SplitClassType(const wxString& type, wxString& className, wxArrayString& arguments);

    /// Appends the names of the type variables that type mentions; false when it does not parse.
    static bool CollectTypeVariables(const wxString& type, wxArrayString& names);

    /// The generic type of the value the method name with descriptor returns when called on
    /// a receiver of type receiver, found in its class or the supertypes the class signatures
    /// name, with their type arguments substituted. Empty when a class on the way is not
    /// known, the receiver is raw, or the result holds the method's own type variables.
    static wxString GetReturnTypeOn(ClassHierarchy& hierarchy, const wxString& receiver, const wxString& name,
                                    const wxString& descriptor);

    /// The generic return type of a static method, when it has no type variables of its own
    /// in it.
    static wxString GetStaticReturnType(ClassHierarchy& hierarchy, const wxString& owner, const wxString& name,
                                        const wxString& descriptor);
};
