// Generic type queries: type variables, return types and erasures of signatures.
#include "writer/GenericTypes.h"

#include "classfile/ClassFile.h"
#include "classfile/Descriptor.h"
#include "classfile/Field.h"
#include "classfile/Method.h"
#include "util/Exception.h"
#include "writer/ReferenceWriter.h"

#include <memory>

namespace {

// Answers questions about type signatures by scanning their text, without building a tree of
// types. Type tests and erasure step over leading "[" first and decide on the character after
// them, so an array follows the rules of its element type. Erasing a class type only strips its
// arguments, while a type variable is replaced by its bound, found among the type parameters of
// the method or class, and the result is erased in turn. Reading past the end yields 0, which
// matches no signature character, so the scans stop on truncated text.
wxChar At(const wxString& text, size_t position) {
    return position < text.length() ? static_cast<wxChar>(text[position].GetValue()) : 0;
}

size_t SkipDimensions(const wxString& type) {
    size_t position = 0;
    while (At(type, position) == wxT('['))
        ++position;
    return position;
}

// The end of the type at position, or position itself when no type starts there (also for
// a signature too deeply nested to walk).
uint32_t SkipType(const wxString& signature, uint32_t position) {
    try {
        return ReferenceWriter::WalkTypeSignature(nullptr, signature, position);
    } catch (Exception* e) {
        // Exceptions arrive here as pointers, so the handler takes ownership and frees this one on
        // return.
        std::unique_ptr<Exception> owned(e);
        return position;
    }
}

// The first bound of the type parameter name in formal type parameters ("<K:...;V:...>") at
// the start of signature; empty when they do not declare it.
wxString FindBound(const wxString& signature, const wxString& name) {
    if (At(signature, 0) != wxT('<'))
        return wxString();
    uint32_t length = uint32_t(signature.length());
    uint32_t position = 1;
    while (position < length && At(signature, position) != wxT('>')) {
        uint32_t start = position;
        while (position < length && At(signature, position) != wxT(':'))
            ++position;
        wxString parameter = signature.Mid(start, position - start);
        wxString first;
        while (At(signature, position) == wxT(':')) {
            ++position;
            // In "<T::Ljava/lang/Comparable<TT;>;>" the first colon is followed by a second, so
            // the loop goes round once more and takes Comparable as the first bound.
            if (At(signature, position) == wxT(':'))
                continue; // no class bound: the interface bounds follow
            uint32_t end = SkipType(signature, position);
            // An unchanged position is how SkipType reports failure; the start of the next
            // parameter is then unknown, so the search gives up.
            if (end == position)
                return wxString();
            // Only the first bound is kept, but the later ones still have to be walked to reach
            // the next parameter's name.
            if (first.empty())
                first = signature.Mid(position, end - position);
            position = end;
        }
        if (parameter == name)
            return first.empty() ? wxString(wxT("Ljava/lang/Object;")) : first;
        if (position == start)
            break;
    }
    return wxString();
}

// A class type without its type arguments; nested classes of parameterised types
// ("Lp/Outer<TT;>.Inner;") join with "$" as in their binary name.
wxString EraseClassType(const wxString& type, size_t position) {
    wxString erased;
    int depth = 0;
    for (; position < type.length(); ++position) {
        wxChar c = At(type, position);
        if (c == wxT('<'))
            ++depth;
        else if (c == wxT('>'))
            --depth;
        else if (depth == 0) {
            // Text inside type arguments is dropped, including its semicolons, so only a semicolon
            // at depth 0 ends the type: "Lp/Outer<TT;>.Inner;" gives "Lp/Outer$Inner;".
            erased += c == wxT('.') ? wxT('$') : c;
            if (c == wxT(';'))
                break;
        }
    }
    return erased;
}

} // namespace

bool GenericTypes::IsTypeVariable(const wxString& type) {
    return At(type, SkipDimensions(type)) == wxT('T');
}

bool GenericTypes::IsGeneric(const wxString& type) {
    size_t position = SkipDimensions(type);
    wxChar c = At(type, position);
    return c == wxT('T') || (c == wxT('L') && type.find(wxT('<')) != wxString::npos);
}

namespace {

// A method signature, or a descriptor (whose binary names may hold characters a signature's
// identifiers may not).
bool SplitMethod(const wxString& methodSignature, wxArrayString& parameters, wxString& returned) {
    return Descriptor::SplitMethod(methodSignature, Descriptor::kSignature, parameters, returned) ||
           Descriptor::SplitMethod(methodSignature, Descriptor::kDescriptor, parameters, returned);
}

} // namespace

wxString GenericTypes::GetReturnType(const wxString& methodSignature) {
    wxArrayString parameters;
    wxString returned;
    SplitMethod(methodSignature, parameters, returned);
    return returned;
}

bool GenericTypes::GetParameterTypes(const wxString& methodSignature, wxArrayString& types) {
    wxArrayString parameters;
    wxString returned;
    // The split fills local arrays first, so the caller's types stay untouched when parsing fails.
    if (!SplitMethod(methodSignature, parameters, returned))
        return false;
    for (const wxString& parameter : parameters)
        types.Add(parameter);
    return true;
}

wxString GenericTypes::GetMethodSignature(const ClassFile& classFile, const Method& method) {
    const auto* signature =
        static_cast<const AttributeSignature*>(method.FindAttribute(Attribute::kSignature));
    // The attribute holds only an index, so classFile has to be the class whose constant pool the
    // method was read with.
    return signature != nullptr ? classFile.constantPool.GetConstantUtf8Text(signature->signatureIndex)
                                : wxString();
}

wxString GenericTypes::GetFieldType(const ClassFile& classFile, const Field& field) {
    const auto* signature =
        static_cast<const AttributeSignature*>(field.FindAttribute(Attribute::kSignature));
    // Unlike a method without the attribute, which gives an empty text, a field falls back to its
    // descriptor.
    return classFile.constantPool.GetConstantUtf8Text(signature != nullptr ? signature->signatureIndex
                                                                           : field.descriptorIndex);
}

wxString GenericTypes::GetErasure(const wxString& type, const wxString& methodSignature,
                                  const wxString& classSignature) {
    wxString current = type;
    wxString dimensions;
    // The limit ends a cycle such as "<T:TU;U:TT;>", which would otherwise be followed forever;
    // such a variable erases to Object.
    for (uint32_t hops = 0; hops <= kMaxBoundHops; ++hops) {
        size_t position = SkipDimensions(current);
        // Dimensions are collected over all hops, because current is replaced by the bound: "[TT;"
        // with T bound to Number becomes "[Ljava/lang/Number;".
        dimensions += current.Left(position);
        wxChar c = At(current, position);
        if (c == wxT('L')) {
            wxString erased = EraseClassType(current, position);
            if (!erased.EndsWith(wxT(";")))
                break; // unterminated
            return dimensions + erased;
        }
        // Anything else, such as the "I" of "[I", is its own erasure and comes back unchanged.
        if (c != wxT('T'))
            return dimensions + current.Mid(position);
        int end = current.find(wxT(';'), position);
        if (end == wxNOT_FOUND)
            break;
        wxString name = current.Mid(position + 1, size_t(end) - position - 1);
        // The method comes first because its type parameter hides one of the same name in the
        // class.
        wxString bound = FindBound(methodSignature, name);
        if (bound.empty())
            bound = FindBound(classSignature, name);
        if (bound.empty())
            break;
        // The bound may itself be a variable: with "<T:TU;U:Ljava/lang/Number;>", T leads to "TU;"
        // and the next pass to Number.
        current = bound;
    }
    return dimensions + wxT("Ljava/lang/Object;");
}
