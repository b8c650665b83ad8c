// Documents written the way the class writer writes them, shared by the printer tests
// and checked there against hand-made expectations.
#pragma once

#include "printer/BasePrinter.h"
#include "tests/printer/PrinterScript.h"

/// A class with line numbers using every kind of layout item: imports, javadoc and an
/// annotation, fields, a method with throws, if/else, an optional-brace if, do-while,
/// try/catch, switch labels, an anonymous class ended by "});", a comment and a
/// non-ASCII literal. className is the internal name of the declared class.
inline void WriteNumberedClass(BasePrinter& printer, const wxString& className = wxS("p/Sample")) {
    PrinterScript s{printer};
    printer.StartOfPackage();
    s.kw("package").t(" p;").end();
    printer.EndOfPackage();
    printer.StartOfImports();
    printer.StartOfImport();
    s.kw("import").t(" ").type("java.util.List", "java/util/List.class").t(";").end();
    printer.EndOfImport();
    printer.EndOfImports();
    printer.StartOfJavadoc();
    s.t("/**");
    printer.NewJavadocLine();
    s.t(" * Sample.");
    printer.NewJavadocLine();
    s.t(" */");
    printer.EndOfJavadoc();
    printer.StartOfAnnotation();
    printer.StartOfAnnotationName();
    s.t("@").type("Deprecated", "java/lang/Deprecated.class");
    printer.EndOfAnnotationName();
    printer.EndOfAnnotation();
    // The type is passed as an internal name with ".class" appended, so the default argument gives
    // "p/Sample.class". The type references in this document have the same shape, which lets a
    // caller pass a className equal to one of their targets.
    printer.StartOfClass(className + wxS(".class"), 52, 0);
    s.kw("public").t(" ").kw("class").t(" Sample");
    printer.StartOfBlock();

    printer.StartOfField();
    s.kw("private").t(" ").type("List", "java/util/List.class").t(" ");
    printer.PrintFieldDeclarationName(0, wxS("items"));
    s.t(";");
    printer.EndOfField();
    printer.StartOfField();
    s.kw("static").t(" ").kw("final").t(" String ");
    printer.PrintFieldDeclarationName(0, wxS("NAME"));
    s.t(" = ");
    // The bytes are UTF-8, hence FromUTF8. The letter e is written as \x65 because a C++ hex
    // escape takes every hex digit that follows: a plain e after \x9F would be read as part of
    // that escape. The literal also holds a real tab character before its closing quote.
    printer.PrintStringLiteral(0, wxString::FromUTF8("\"Gr\xC3\xBC\xC3\x9F\x65\t\""));
    s.t(";");
    printer.EndOfField();

    printer.StartOfMethod();
    s.kw("public").t(" ").kw("int").t(" run(").kw("int").t(" n)");
    printer.StartOfThrows();
    s.kw("throws").t(" ").type("Exception", "java/lang/Exception.class");
    printer.EndOfThrows();
    // Inside the lambda b.p is the buffer's printer, not printer itself. The statements must go
    // through b, since body appends the buffer only after the lambda returns and then closes the
    // block it opened.
    s.body([](PrinterScript& b) {
        b.kw("int", 10).t(" x = ", 10);
        b.p.PrintNumber(10, wxS("0"));
        b.t(";", 10).end();
        b.kw("if", 11).t(" (n > ", 11);
        b.p.PrintNumber(11, wxS("3"));
        b.t(")", 11);
        b.p.StartOfBlock();
        b.t("x = n;", 12).end();
        b.p.EndOfBlock();
        b.kw("else");
        b.p.StartOfBlock();
        b.t("x = -n;", 14).end();
        b.p.EndOfBlock();
        b.kw("if", 16).t(" (x < 0)", 16);
        b.p.StartOfSingleStatementBlock();
        b.kw("return", 16).t(" 0;", 16).end();
        b.p.EndOfSingleStatementBlock();
        b.kw("do");
        b.p.StartOfBlock();
        b.t("x--;", 18).end();
        b.p.EndOfBlock();
        b.kw("while").t(" (x > 10);", 19).end();
        b.kw("try");
        b.p.StartOfBlock();
        b.type("Thread", "java/lang/Thread.class").t(".");
        b.p.PrintStaticMethodName(21, wxS("sleep"));
        b.t("(1);", 21).end();
        b.p.EndOfBlock();
        b.kw("catch").t(" (").type("InterruptedException", "java/lang/InterruptedException.class").t(" e)");
        b.p.StartOfBlock();
        b.p.StartOfComment();
        b.t("// ignored");
        b.p.EndOfComment();
        b.p.EndOfBlock();
        b.kw("switch", 25).t(" (x)", 25);
        b.p.StartOfBlock();
        b.kw("case", 26).t(" 1:", 26);
        // The statements under a case label have no block of their own. The indentation is raised
        // by hand and must be lowered again before the switch block ends.
        b.p.Indent();
        b.t("x++;", 27).end();
        b.p.Unindent();
        b.p.EndOfBlock();
        b.t("items.forEach(", 29).kw("new").t(" Object()", 29);
        b.p.StartOfBlock();
        b.p.StartOfMethod();
        b.kw("public").t(" String toString()");
        b.p.StartOfBlock();
        b.kw("return", 30).t(" ", 30).t("items", 30).t(".");
        b.p.PrintPseudoKeyword(30, wxS("length"));
        b.t(";", 30).end();
        b.p.EndOfBlock();
        b.p.EndOfMethod();
        b.p.EndOfBlock();
        b.t(")").t(";").end();
        b.kw("return", 33).t(" x;", 33).end();
    });
    // The body has already closed its own block, so the EndOfBlock that follows closes the one
    // opened for the class.
    printer.EndOfMethod();
    printer.EndOfBlock();
    printer.EndOfClass();
}
