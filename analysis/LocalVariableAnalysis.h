// Local variables of a method: ranges, types inferred from the accesses, int constant types,
// catch variables and generated names.
#pragma once

#include "classfile/Instruction.h"
#include "util/List.h"

#include <wx/string.h>

#include <cstdint>

class ClassFile;
class ClassHierarchy;
class LocalVariables;
class Method;
class VariableNameGenerator;

/// Types that may hold a value of the type whose descriptor starts with c.
uint16_t GetTypesBitFieldFromSignature(wxChar c);
/// Types of variables whose values may be given where the type starting with c is expected.
uint16_t GetTypesBitFieldForVariable(wxChar c);
/// The descriptor that settles an int-like type set.
wxString GetSignatureFromTypesBitField(uint16_t types);

/// Gives every local slot access of method a variable with a type and a name, types int
/// constants from their use and assigns slots to caught exceptions. typedInstructions is the
/// list the builder collected (null for a method without code). UTF-8 constants are appended
/// to the pool for every generated name and type. hierarchy, when given, types a variable
/// that holds several classes by their common supertype. Raises the program's exceptions.
void AnalyzeLocalVariables(ClassFile* classFile, Method* method, VariableNameGenerator* nameGenerator,
                           List<Instruction*>* typedInstructions, ClassHierarchy* hierarchy = nullptr);
