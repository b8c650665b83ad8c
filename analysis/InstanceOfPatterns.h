// Type-test patterns (o instanceof T t) rebuilt from the store javac places in the middle of
// a condition.
#pragma once

class ClassFile;
class Method;

/// In the flat statement list of a class file of version 16 or later, a type test whose
/// success stores the cast value before the condition goes on becomes a pattern:
///   if (!(o instanceof T)) goto F; t = (T) o; if (c(t)) ...  =>  if (!(o instanceof T t)) goto F; ...
/// and the temporary javac holds a tested expression in is folded back into the test:
///   x = e; if (!(x instanceof T)) goto F; t = (T) x;  =>  if (!(e instanceof T t)) goto F;
/// The pattern declares its variable. A test followed by any other statement keeps its store
/// (if (o instanceof T) { T t = (T) o; ... } states the same).
void MakeInstanceOfPatterns(ClassFile* classFile, Method* method);
