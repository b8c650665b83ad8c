// Enhanced for loops rebuilt from the iterator and index loops javac compiles them into.
#pragma once

#include "classfile/Instruction.h"
#include "util/List.h"

class ClassFile;
class Method;

/// Rewrites javac's two shapes of the enhanced for loop on a structured method body:
///   for (Iterator it = e.iterator(); it.hasNext(); ) { T x = (T)it.next(); ... }
///     => for (T x : e) { ... }
///   T[] a = e; int n = a.length; for (int i = 0; i < n; i++) { T x = a[i]; ... }
///     => for (T x : e) { ... }
/// (also with the iterator declared before a while loop, and the increment last in the body).
/// Only when the temporaries are read nowhere else; any other loop stays as it is.
class ForEachLoops {
public:
    static void Rewrite(ClassFile& classFile, Method& method);

};
