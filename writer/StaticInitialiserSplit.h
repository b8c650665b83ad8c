// Splitting a static initialiser back into the field initialisers and static blocks it came from.
#pragma once

#include "util/List.h"

#include <cstdint>

class ClassFile;
class Field;
class PutStatic;

/// One piece of a class's static initialisation, in the order it runs.
struct StaticPiece {
    Field* field = nullptr;      ///< A field initialiser: the field, else null for a static block
    PutStatic* store = nullptr;  ///< The initialiser's assignment in the static initialiser (not owned)
    uint32_t begin = 0;          ///< A static block: its first statement in the initialiser
    uint32_t end = 0;            ///< A static block: one past its last statement
    uint16_t line = 0;           ///< First source line of the piece's code
};

/// javac gathers a class's static field initialisers and static blocks into one static
/// initialiser, in source order. The analysis gives the fields of its leading assignments their
/// values back; a later assignment "static T f = v;" that stands between static blocks stays in
/// the initialiser's statements. The split finds those assignments that can be written at their
/// field again without changing the program: an assignment of the class's own static field that
/// has no value yet and is declared after the fields that have one, uses no local variable,
/// is the first mention of the field in the initialiser (a simple name before its declaration would not compile), and does not leave a
/// variable of the statements before it to the statements after it. The pieces are written in
/// the order of their lines, so a split is made only when those lines rise in the order the
/// pieces run.
class StaticInitialiserSplit {
public:
    /// The pieces of classFile's static initialiser from its first statement on: static blocks
    /// and the field initialisers between them, in running order. False (pieces empty) when no
    /// assignment can move or the lines do not keep the order.
    static bool Split(ClassFile& classFile, List<StaticPiece>& pieces);
};
