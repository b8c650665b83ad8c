// Class literals that old compilers looked up in a try statement of their own.
#pragma once

#include "classfile/Instruction.h"
#include "util/List.h"

class ClassFile;

/// Rewrites, from the end of statements, each cached class-literal lookup of the form
///   if (class$x$Y != null) goto B;
///   try { d = Class.forName("x.Y"); class$x$Y = d; } catch (ClassNotFoundException) { throw ...; }
///   B: ... d ...
/// into the class literal x.Y.class in place of d, the test and the try removed; the cache
/// field is marked synthetic. Anything else stays as it is.
void RewriteTryClassLiterals(PtrList<Instruction>& statements, ClassFile* classFile);
