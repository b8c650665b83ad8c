// Generic types of values: type parameters, substitution of type arguments and the walk from a
// receiver's class to the class that declares a method.
#include "analysis/GenericLocalTypes.h"

#include "classfile/ClassHierarchy.h"

namespace {

// Limit for the mutual recursion of Type, Argument and Class, so that a signature with endless
// nesting fails to parse instead of exhausting the stack. An array dimension costs one level, a
// nested type argument two.
constexpr int kMaxNesting = 64;

// Gives 0 past the end, which matches no signature character, so the parsing code can look ahead
// without testing the length each time.
wxChar At(const wxString& text, size_t position) {
    return position < text.length() ? static_cast<wxChar>(text[position].GetValue()) : 0;
}

/// Reads one type (or, with argument, one type argument) of text at position, appending it to
/// out with the type variables replaced; false when it does not parse or a variable cannot be
/// replaced. place: 0 a type that must be one (a wildcard argument gives its upper bound), 1
/// a type argument (a wildcard stands as it is), 2 the bound of a wildcard (none can stand).
class Rewriter {
public:
    // With names null the type variables are copied as they stand and the object is a plain
    // parser. Otherwise names and arguments run in parallel. All three are kept by reference or
    // pointer and must outlive the object.
    Rewriter(const wxString& text, const wxArrayString* names, const wxArrayString* arguments)
        : text(text), names(names), arguments(arguments) {}

    // On success position is just after the type. On failure position and out may have moved part
    // of the way, so the caller has to drop both.
    bool Type(size_t& position, wxString& out, int place, int depth) {
        if (depth > kMaxNesting)
            return false;
        wxChar c = At(text, position);
        switch (c) {
        case wxT('B'):
        case wxT('C'):
        case wxT('D'):
        case wxT('F'):
        case wxT('I'):
        case wxT('J'):
        case wxT('S'):
        case wxT('Z'):
        // void is accepted because ReturnOf reads return types through this method too.
        case wxT('V'):
            out += c;
            ++position;
            return true;
        case wxT('['):
            out += c;
            ++position;
            // An array component cannot be a wildcard, so place 1 becomes 0 for it; the 2 of a
            // wildcard bound is passed down unchanged.
            return Type(position, out, place == 1 ? 0 : place, depth + 1);
        case wxT('T'):
            return Variable(position, out, place);
        case wxT('L'):
            return Class(position, out, depth);
        default:
            return false;
        }
    }

    bool Argument(size_t& position, wxString& out, int depth) {
        wxChar c = At(text, position);
        // The unbounded wildcard is complete in itself; no type follows it.
        if (c == wxT('*')) {
            out += c;
            ++position;
            return true;
        }
        if (c == wxT('+') || c == wxT('-')) {
            out += c;
            ++position;
            // Place 2 refuses another wildcard as the bound: replacing E in +TE; by +Lx/Y; would
            // give ++Lx/Y;, which is no type.
            return Type(position, out, 2, depth + 1);
        }
        return Type(position, out, 1, depth + 1);
    }

    wxArrayString variables; ///< The type variables met, each once

private:
    bool Variable(size_t& position, wxString& out, int place) {
        size_t end = text.find(wxT(';'), position);
        // Reads a variable such as TE; and refuses T; with its empty name.
        if (end == wxString::npos || end == position + 1)
            return false;
        wxString name = text.Mid(position + 1, end - position - 1);
        position = end + 1;
        // Noted before any replacement, so that CollectTypeVariables can use a reader without
        // names just to learn which variables occur.
        if (variables.Index(name) == wxNOT_FOUND)
            variables.Add(name);
        if (names == nullptr) {
            out += wxT('T') + name + wxT(';');
            return true;
        }
        int index = names->Index(name);
        // A variable with no argument fails the whole type; leaving it in would give a type that
        // means nothing outside its class.
        if (index == wxNOT_FOUND || size_t(index) >= arguments->GetCount())
            return false;
        const wxString& argument = (*arguments)[size_t(index)];
        // With E standing for +Lx/Y;, a return type TE; becomes Lx/Y;. For * and - no upper bound
        // is written in the argument, so the same return type cannot be given.
        wxChar first = At(argument, 0);
        if (first == wxT('*') || first == wxT('+') || first == wxT('-')) {
            // Map<E, ?>.entrySet() is a Set<Entry<E, capture>>, which no Set<Entry<E, ?>>
            // holds: a wildcard stands only among the outermost type arguments.
            if (place == 1 && level == 1)
                out += argument;
            else if (place == 0 && first == wxT('+'))
                out += argument.Mid(1);
            else
                return false;
            return true;
        }
        // The argument goes in unread: variables inside it belong to the receiver's context and
        // must not be replaced again.
        out += argument;
        return true;
    }

    // Copies the name and any type argument lists up to the semicolon. A dot is copied like a
    // letter, so inner classes such as Lx/A<TT;>.B; pass through.
    bool Class(size_t& position, wxString& out, int depth) {
        out += wxT('L');
        ++position;
        for (;;) {
            wxChar c = At(text, position);
            // None of these can stand in a class name, and 0 is the end of the text: the type was
            // never closed.
            if (c == 0 || c == wxT('[') || c == wxT(':') || c == wxT('>'))
                return false;
            if (c == wxT(';')) {
                out += c;
                ++position;
                return true;
            }
            if (c == wxT('<')) {
                out += c;
                ++position;
                // Counts lists, not recursion: in Set<Entry<K, V>> the Entry is read at level 1, K
                // and V at level 2, where a wildcard is refused.
                ++level;
                while (At(text, position) != wxT('>')) {
                    if (At(text, position) == 0 || !Argument(position, out, depth + 1))
                        return false;
                }
                --level;
                out += wxT('>');
                ++position;
                // The type does not end with its arguments: a semicolon or an inner class may
                // follow.
                continue;
            }
            out += c;
            ++position;
        }
    }

    const wxString& text;
    int level = 0; ///< Type argument lists open at the position
    const wxArrayString* names;
    const wxArrayString* arguments;
};

/// Reads the formal type parameters at the start of signature, leaving position after them.
bool ReadTypeParameters(const wxString& signature, size_t& position, wxArrayString& names, wxArrayString& bounds) {
    if (At(signature, 0) != wxT('<'))
        return false;
    // Used for the bounds only, which may mention the variables being declared and so are copied
    // without replacement.
    Rewriter reader(signature, nullptr, nullptr);
    position = 1;
    while (At(signature, position) != wxT('>')) {
        size_t colon = signature.find(wxT(':'), position);
        if (colon == wxString::npos || colon == position)
            return false;
        names.Add(signature.Mid(position, colon - position));
        position = colon;
        wxString first;
        while (At(signature, position) == wxT(':')) {
            ++position;
            // An empty class bound before an interface bound, as in
            // T::Ljava/lang/Comparable<TT;>;. The next round starts at the second colon.
            if (At(signature, position) == wxT(':'))
                continue;
            wxString bound;
            if (!reader.Type(position, bound, 0, 0))
                return false;
            // Later bounds are parsed only to get past them; the leftmost is the one erasure uses.
            // Names and bounds thus stay parallel, one bound to a name.
            if (first.IsEmpty())
                first = bound;
        }
        bounds.Add(first.IsEmpty() ? wxString(wxT("Ljava/lang/Object;")) : first);
    }
    ++position;
    return true;
}

/// The supertypes a class signature names after its type parameters.
bool GetSupertypes(const wxString& signature, wxArrayString& supertypes) {
    size_t position = 0;
    wxArrayString names;
    wxArrayString bounds;
    // Without type parameters position stays 0 and the supertypes start at once.
    if (At(signature, 0) == wxT('<') && !ReadTypeParameters(signature, position, names, bounds))
        return false;
    Rewriter reader(signature, nullptr, nullptr);
    // The superclass comes first, then the interfaces, an order GetReturnTypeOn depends on.
    // Ljava/lang/Object;Ljava/util/List<TE;>; gives two entries.
    while (position < signature.length()) {
        wxString type;
        if (!reader.Type(position, type, 0, 0))
            return false;
        supertypes.Add(type);
    }
    return true;
}

/// The return type of a method signature or descriptor.
wxString ReturnOf(const wxString& signature) {
    size_t close = signature.find(wxT(')'));
    if (close == wxString::npos)
        return wxString();
    size_t position = close + 1;
    Rewriter reader(signature, nullptr, nullptr);
    wxString type;
    if (!reader.Type(position, type, 0, 0))
        return wxString();
    // Anything after the type is left alone, since a method signature may go on with thrown types:
    // ()TT;^Lx/E; gives TT;.
    return type;
}

/// The return type of the method's signature with the type variables of its class replaced;
/// the descriptor's when the method has no signature.
wxString ReturnWithArguments(const wxString& methodSignature, const wxString& descriptor,
                             const wxArrayString& names, const wxArrayString& arguments) {
    // A descriptor is erased already and holds no variables to replace.
    if (methodSignature.IsEmpty())
        return ReturnOf(descriptor);
    wxString result = ReturnOf(methodSignature);
    if (result.IsEmpty())
        return wxString();
    wxArrayString own;
    wxArrayString bounds;
    if (At(methodSignature, 0) == wxT('<') && !GenericLocalTypes::GetTypeParameters(methodSignature, own, bounds))
        return wxString();
    wxArrayString mentioned;
    if (!GenericLocalTypes::CollectTypeVariables(result, mentioned))
        return wxString();
    // A variable of the method itself depends on the single call, which is not known here. It may
    // also share its name with one of the class, and replacing by name would then give the wrong
    // type.
    for (const wxString& variable : mentioned)
        if (own.Index(variable) != wxNOT_FOUND)
            return wxString();
    if (mentioned.IsEmpty())
        return result;
    return GenericLocalTypes::Substitute(result, names, arguments);
}

} // namespace

bool GenericLocalTypes::GetTypeParameters(const wxString& signature, wxArrayString& names, wxArrayString& bounds) {
    // Fails for a signature that does not begin with type parameters, so callers test for the
    // opening bracket first.
    size_t position = 0;
    return ReadTypeParameters(signature, position, names, bounds);
}

wxString GenericLocalTypes::Substitute(const wxString& type, const wxArrayString& names,
                                       const wxArrayString& arguments) {
    Rewriter rewriter(type, &names, &arguments);
    size_t position = 0;
    wxString out;
    // Text left over after one type is an error as well. An empty result means failure throughout;
    // with E as Ljava/lang/String;, Ljava/util/List<TE;>; becomes
    // Ljava/util/List<Ljava/lang/String;>;.
    if (!rewriter.Type(position, out, 0, 0) || position != type.length())
        return wxString();
    return out;
}

bool GenericLocalTypes::SplitClassType(const wxString& type, wxString& className, wxArrayString& arguments) {
    // The test for L also stops an empty string before Last() looks at it.
    if (At(type, 0) != wxT('L') || type.Last() != wxT(';'))
        return false;
    size_t open = type.find(wxT('<'));
    if (open == wxString::npos) {
        // A dot joins an inner class to its outer type, which a single class name could not
        // express here.
        if (type.find(wxT('.')) != wxString::npos)
            return false;
        // Drops the L and the semicolon: Lx/Y; has length 5, and three characters from 1 give x/Y.
        className = type.Mid(1, type.length() - 2);
        return true;
    }
    // Only Lname<...>; : the arguments close right before the end.
    if (type.length() < open + 3 || At(type, type.length() - 2) != wxT('>'))
        return false;
    className = type.Mid(1, open - 1);
    Rewriter reader(type, nullptr, nullptr);
    size_t position = open + 1;
    while (At(type, position) != wxT('>')) {
        wxString argument;
        if (At(type, position) == 0 || !reader.Argument(position, argument, 0))
            return false;
        arguments.Add(argument);
    }
    // The first closing bracket must be the one before the final semicolon. In Lx/A<TT;>.B<TU;>;
    // it comes earlier, so that type is refused.
    return position == type.length() - 2 && !arguments.IsEmpty();
}

bool GenericLocalTypes::CollectTypeVariables(const wxString& type, wxArrayString& names) {
    Rewriter reader(type, nullptr, nullptr);
    size_t position = 0;
    wxString ignored;
    if (!reader.Type(position, ignored, 0, 0) || position != type.length())
        return false;
    // Names already collected are kept and not added twice, so one array can serve several calls.
    for (const wxString& name : reader.variables)
        if (names.Index(name) == wxNOT_FOUND)
            names.Add(name);
    return true;
}

wxString GenericLocalTypes::GetReturnTypeOn(ClassHierarchy& hierarchy, const wxString& receiver,
                                            const wxString& name, const wxString& descriptor) {
    // current is the receiver seen as one of its supertypes, with real arguments. For a class
    // x/Names extending ArrayList<String>, get moves current from Lx/Names; to
    // Ljava/util/ArrayList<Ljava/lang/String;>;, where E is String.
    wxString current = receiver;
    wxString key = name + descriptor;
    // The limit also ends the walk when a damaged hierarchy runs in a circle.
    for (uint32_t hop = 0; hop < kMaxHops; ++hop) {
        wxString className;
        wxArrayString arguments;
        if (!SplitClassType(current, className, arguments))
            return wxString();
        const ClassHierarchy::TypeInfo* info = hierarchy.Find(className);
        // Without the method list, a missing method could not be told from one that was not read.
        if (info == nullptr || !info->methodsRead)
            return wxString();
        wxArrayString names;
        wxArrayString bounds;
        if (!info->signature.IsEmpty() && At(info->signature, 0) == wxT('<') &&
            !GetTypeParameters(info->signature, names, bounds))
            return wxString();
        // A raw receiver of a generic class has erased members.
        if (names.GetCount() != arguments.GetCount())
            return wxString();
        // The key includes the descriptor, so overloads are kept apart.
        if (info->methods.Index(key) != wxNOT_FOUND)
            return ReturnWithArguments(info->GetMethodSignature(name, descriptor), descriptor, names, arguments);
        // The superclass first, then the interfaces: the first that declares the method.
        wxArrayString supertypes;
        // The signature names the supertypes with their type arguments; the plain names serve only
        // when there is none.
        if (!info->signature.IsEmpty()) {
            if (!GetSupertypes(info->signature, supertypes))
                return wxString();
        } else {
            if (!info->superName.IsEmpty())
                supertypes.Add(wxT("L") + info->superName + wxT(";"));
            for (const wxString& interface : info->interfaces)
                supertypes.Add(wxT("L") + interface + wxT(";"));
        }
        wxString next;
        for (const wxString& supertype : supertypes) {
            wxString superClass;
            wxArrayString ignored;
            if (!SplitClassType(supertype, superClass, ignored))
                return wxString();
            const ClassHierarchy::TypeInfo* super = hierarchy.Find(superClass);
            // An unknown supertype ends the search, since it might declare the method ahead of the
            // types after it.
            if (super == nullptr)
                return wxString();
            wxArrayString ancestors;
            hierarchy.CollectSupertypes(superClass, ancestors);
            bool declares = false;
            for (const wxString& ancestor : ancestors) {
                const ClassHierarchy::TypeInfo* declaring = hierarchy.Find(ancestor);
                if (declaring != nullptr && declaring->methods.Index(key) != wxNOT_FOUND) {
                    declares = true;
                    break;
                }
            }
            if (declares) {
                // The supertype is written with this class's variables. For Box<T> extends
                // ArrayList<T> and a receiver Box<String>, ArrayList<T> must become
                // ArrayList<String> before the next hop.
                next = names.IsEmpty() ? supertype : Substitute(supertype, names, arguments);
                break;
            }
        }
        // Empty when no supertype declares the method, and also when the substitution failed.
        if (next.IsEmpty())
            return wxString();
        current = next;
    }
    return wxString();
}

wxString GenericLocalTypes::GetStaticReturnType(ClassHierarchy& hierarchy, const wxString& owner,
                                                const wxString& name, const wxString& descriptor) {
    const ClassHierarchy::TypeInfo* info = hierarchy.Find(owner);
    // Only owner itself is searched; a static method inherited from a superclass gives an empty
    // result.
    if (info == nullptr || !info->methodsRead || info->methods.Index(name + descriptor) == wxNOT_FOUND)
        return wxString();
    wxString signature = info->GetMethodSignature(name, descriptor);
    // With no names to replace, a return type that mentions any variable comes back empty: <T>
    // List<T> of() gives nothing, while a List<String> is returned whole.
    wxString result = ReturnWithArguments(signature, descriptor, wxArrayString(), wxArrayString());
    // A static method sees no type variable of its class.
    wxArrayString mentioned;
    if (result.IsEmpty() || !CollectTypeVariables(result, mentioned) || !mentioned.IsEmpty())
        return wxString();
    return result;
}
