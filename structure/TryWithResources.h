// try-with-resources statements rebuilt from the code javac compiles them into.
#pragma once

#include "classfile/Instruction.h"
#include "util/List.h"

class ClassFile;
class Method;

/// Rewrites javac's (11 and later) expansion of try-with-resources on a structured body:
///   R r = e; try { ...; r.close(); } catch (Throwable t) {
///       try { r.close(); } catch (Throwable u) { t.addSuppressed(u); } throw t; }
///     => try (R r = e) { ... }
/// with "if (r != null)" around the closes of a resource that may be null, closes before
/// every return, break and continue of the body, several resources (nested expansions) and
/// the catches and finally block of the source's own (a try around the expansion). Anything
/// else stays as it is.
class TryWithResources {
public:
    static void Rewrite(ClassFile& classFile, Method& method);

};
