// Descriptor and signature splitting, strict on malformed text.
#include "classfile/Descriptor.h"

#include "util/DepthLimits.h"

namespace {

wxChar At(const wxString& text, size_t position) {
    return position < text.length() ? static_cast<wxChar>(text[position].GetValue()) : 0;
}

bool IsBaseType(wxChar c) {
    switch (c) {
    case wxT('B'):
    case wxT('C'):
    case wxT('D'):
    case wxT('F'):
    case wxT('I'):
    case wxT('J'):
    case wxT('S'):
    case wxT('Z'):
        return true;
    default:
        return false;
    }
}

// The end of an identifier of a signature (a class name segment, a type variable or
// parameter name): it stops at the grammar's delimiters and may not be empty.
size_t SkipIdentifier(const wxString& text, size_t position) {
    size_t end = position;
    for (wxChar c = At(text, end); c != 0; c = At(text, ++end)) {
        if (c == wxT(';') || c == wxT('<') || c == wxT('>') || c == wxT('.') || c == wxT('/') ||
            c == wxT('[') || c == wxT(':'))
            break;
    }
    return end;
}

size_t SkipType(const wxString& text, size_t position, Descriptor::Form form, uint32_t depth);

// A class type without its "L": in descriptor form a binary name up to ";"; in signature
// form package segments, simple names with optional type arguments and "." suffixes.
size_t SkipClassType(const wxString& text, size_t position, Descriptor::Form form, uint32_t depth) {
    size_t p = position;
    if (form == Descriptor::kDescriptor) {
        // A binary name: segments split by "/", none empty, without "." or "[".
        size_t segment = p;
        for (wxChar c = At(text, p); c != wxT(';'); c = At(text, ++p)) {
            if (c == 0 || c == wxT('.') || c == wxT('['))
                return position;
            if (c == wxT('/')) {
                if (p == segment)
                    return position;
                segment = p + 1;
            }
        }
        return p == segment ? position : p + 1;
    }
    for (;;) {
        size_t end = SkipIdentifier(text, p);
        if (end == p)
            return position;
        p = end;
        wxChar c = At(text, p);
        if (c == wxT('/')) {
            ++p;
            continue;
        }
        if (c == wxT('<')) {
            ++p;
            if (At(text, p) == wxT('>'))
                return position; // at least one type argument
            while (At(text, p) != wxT('>')) {
                wxChar argument = At(text, p);
                if (argument == wxT('*')) {
                    ++p;
                    continue;
                }
                if (argument == wxT('+') || argument == wxT('-'))
                    ++p;
                wxChar start = At(text, p);
                if (start != wxT('L') && start != wxT('T') && start != wxT('['))
                    return position;
                size_t next = SkipType(text, p, form, depth + 1);
                if (next == p)
                    return position;
                p = next;
            }
            ++p;
            c = At(text, p);
        }
        if (c == wxT(';'))
            return p + 1;
        if (c != wxT('.'))
            return position;
        ++p; // an inner class of a parameterised type: "Outer<TT;>.Inner"
    }
}

size_t SkipType(const wxString& text, size_t position, Descriptor::Form form, uint32_t depth) {
    if (depth > kMaxSignatureDepth)
        return position;
    size_t p = position;
    // 255 dimensions at most, and the element type must follow.
    while (At(text, p) == wxT('[') && p - position <= 255)
        ++p;
    if (p - position > 255)
        return position;
    wxChar c = At(text, p);
    if (IsBaseType(c))
        return p + 1;
    if (c == wxT('L')) {
        size_t end = SkipClassType(text, p + 1, form, depth);
        return end == p + 1 ? position : end;
    }
    if (c == wxT('T') && form == Descriptor::kSignature) {
        size_t end = SkipIdentifier(text, p + 1);
        return end > p + 1 && At(text, end) == wxT(';') ? end + 1 : position;
    }
    return position;
}

// The end of formal type parameters "<T:Ljava/lang/Object;U::Ljava/lang/Runnable;>", or
// position when they are malformed.
size_t SkipTypeParameters(const wxString& text, size_t position) {
    size_t p = position + 1;
    if (At(text, p) == wxT('>'))
        return position;
    while (At(text, p) != wxT('>')) {
        size_t end = SkipIdentifier(text, p);
        if (end == p || At(text, end) != wxT(':'))
            return position;
        p = end + 1;
        // The class bound may be empty (an interface bound follows); each interface bound
        // starts with another ":".
        wxChar c = At(text, p);
        if (c == wxT('L') || c == wxT('T') || c == wxT('[')) {
            size_t next = SkipType(text, p, Descriptor::kSignature, 1);
            if (next == p)
                return position;
            p = next;
        }
        while (At(text, p) == wxT(':')) {
            ++p;
            wxChar bound = At(text, p);
            if (bound != wxT('L') && bound != wxT('T') && bound != wxT('['))
                return position;
            size_t next = SkipType(text, p, Descriptor::kSignature, 1);
            if (next == p)
                return position;
            p = next;
        }
    }
    return p + 1;
}

} // namespace

size_t Descriptor::SkipFieldType(const wxString& text, size_t position, Form form, bool allowVoid) {
    if (allowVoid && At(text, position) == wxT('V'))
        return position + 1;
    return SkipType(text, position, form, 0);
}

bool Descriptor::IsFieldType(const wxString& text, Form form) {
    return !text.empty() && SkipFieldType(text, 0, form) == text.length();
}

bool Descriptor::SplitMethod(const wxString& text, Form form, wxArrayString& parameters, wxString& returned) {
    parameters.Clear();
    returned.clear();
    size_t p = 0;
    if (form == kSignature && At(text, 0) == wxT('<')) {
        p = SkipTypeParameters(text, 0);
        if (p == 0)
            return false;
    }
    if (At(text, p) != wxT('('))
        return false;
    ++p;
    wxArrayString found;
    while (At(text, p) != wxT(')')) {
        size_t end = SkipFieldType(text, p, form);
        if (end == p)
            return false;
        found.Add(text.Mid(p, end - p));
        p = end;
    }
    ++p;
    size_t end = SkipFieldType(text, p, form, true);
    if (end == p)
        return false;
    wxString result = text.Mid(p, end - p);
    p = end;
    if (form == kSignature) {
        while (At(text, p) == wxT('^')) {
            ++p;
            wxChar c = At(text, p);
            size_t next = c == wxT('L') || c == wxT('T') ? SkipFieldType(text, p, form) : p;
            if (next == p)
                return false;
            p = next;
        }
    }
    if (p != text.length())
        return false;
    parameters = found;
    returned = result;
    return true;
}

unsigned Descriptor::SlotCount(const wxString& fieldType) {
    return fieldType == wxT("J") || fieldType == wxT("D") ? 2 : 1;
}
