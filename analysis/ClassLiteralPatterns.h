// Class literals that compilers for old targets (before ldc could load a class) wrote as a
// lookup cached in a synthetic static field.
#pragma once

#include <wx/string.h>

#include <cstdint>

class ClassFile;

/// The lookup starting at offset (a getstatic of the cache field), in either form:
///   javac:   getstatic F; ifnonnull A; ldc "x.Y"; invokestatic class$; dup; putstatic F;
///            goto B; A: getstatic F; B:
///   Eclipse: getstatic F; dup; ifnonnull B; pop; ldc "x.Y"; invokestatic Class.forName;
///            dup; putstatic F; goto B; (handler: ...; athrow) B:
/// Returns the index of a Class constant of x/Y (appended to the pool when missing) and
/// sets *end to B; the cache field is marked synthetic. 0 when the code does not match.
uint32_t MatchClassLiteralLookup(ClassFile* classFile, const uint8_t* code, uint32_t codeLength,
                                 uint32_t offset, uint32_t* end);

/// Whether fieldref names a static Class field of this class that caches a class literal
/// (class$... or array$...).
bool IsClassLiteralCache(ClassFile* classFile, uint32_t fieldref);

/// Marks the cache field of fieldref synthetic, so that the class writer hides it.
void HideClassLiteralCache(ClassFile* classFile, uint32_t fieldref);

/// Whether methodref is java/lang/Class.forName(String).
bool IsClassForName(ClassFile* classFile, uint32_t methodref);

/// The text of a String constant, or null when index is no String constant.
const wxString* StringConstantText(ClassFile* classFile, uint32_t index);

/// The Class constant of a class named in the dotted form Class.forName takes, appended to
/// the pool when missing.
uint32_t ClassLiteralConstant(ClassFile* classFile, const wxString& dottedName);
