// The passes that prepare an analysed unit for its writers, which then only read it.
#pragma once

class ClassFile;

/// Decisions about the text that need the whole unit and change the model, made once
/// before the unit is written, so that writing it any number of times gives the same text.
/// Each runs on the top-level class of an analysed unit whose references are collected.
class WritingPasses {
public:
    /// body variable named like a value its creation captures => the name with a number.
    /// javac names the variables of a class without debug information after their types, so a
    /// method of an anonymous or local class can have a variable of the name under which a
    /// captured value prints where the body reads it; the variable then gets a number ("i2"),
    /// every row of the same name the same one, so that the name means the value. Outer
    /// bodies go first, since a body's captured values print under the names its creator's
    /// variables end up with.
    static void RenameHidingVariables(ClassFile& unit);

    /// local classes => the statement each is declared right before. A local class is
    /// declared once, before the first statement of a list of its outer class's code that
    /// uses it (unless that statement's nested lists hold every use of the list), at the first
    /// such place in the order the code is written; one that only another local class's body
    /// creates, right before that class.
    static void PlaceLocalClassDeclarations(ClassFile& unit);
};
