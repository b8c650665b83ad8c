// Helpers for the writer tests: decompiling fixtures and printing through the export
// printer into text.
#pragma once

#include "classfile/ClassFileTestSupport.h"
#include "pipeline/Decompiler.h"
#include "loader/DirectoryLoader.h"
#include "loader/JdkImageLoader.h"
#include "printer/JarSourcePrinter.h"
#include "support/RecompileSupport.h"
#include "support/TestSupport.h"
#include "writer/ClassWriter.h"
#include "writer/ReferenceMap.h"
#include "writer/ReferenceWriter.h"

#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace writer_testing {

using testing_support::Utf8;

/// The text of a memory stream.
inline std::string Text(wxMemoryOutputStream& stream) {
    std::string text(stream.GetLength(), '\0');
    if (!text.empty())
        stream.CopyTo(&text[0], text.size());
    return text;
}

/// What the export printer makes of the calls f makes between Start and End.
inline std::string PrintWith(const std::function<void(Printer&)>& f) {
    wxMemoryOutputStream stream;
    JarSourcePrinter printer(stream);
    printer.Start();
    f(printer);
    printer.End();
    return Text(stream);
}

/// The source of entryPath as the export writes it; an exception of the family fails the
/// test with its message.
inline std::string DecompileEntry(Loader& loader, const std::string& entryPath, bool placeLines = false) {
    wxMemoryOutputStream stream;
    JarSourcePrinter printer(stream);
    printer.SetLinePlacement(placeLines);
    // With the platform's classes, as the program decompiles.
    std::unique_ptr<JdkImageLoader> platform = JdkImageLoader::OpenPlatformImage();
    classfile_testing::ReadOutcome outcome = classfile_testing::Catch([&] {
        Decompiler::DecompileClass(loader, printer, wxString::FromUTF8(entryPath), nullptr, nullptr,
                                   platform.get());
    });
    if (!outcome.exception.empty())
        return "<" + outcome.exception + ": " + outcome.message + ">";
    return Text(stream);
}

/// The source of a compiled fixture class ("fixtures/writer/Declarations.class").
/// With placeLines, every statement placed on its source line, as saved sources are.
inline std::string DecompileFixture(const std::string& variant, const std::string& entryPath,
                                    bool placeLines = false) {
    DirectoryLoader loader(wxString::FromUTF8(std::string(VORLEK_FIXTURE_DIR) + "/" + variant));
    return DecompileEntry(loader, entryPath, placeLines);
}

/// Loads a class with its members, analyses it and collects its references, as the
/// pipeline does before writing; the test may change the model before writing it.
struct PreparedClass {
    ClassFile classFile;
    ReferenceMap referenceMap;

    std::string Write() {
        wxMemoryOutputStream stream;
        JarSourcePrinter printer(stream);
        ClassWriter::WriteClass(referenceMap, printer, classFile);
        return Text(stream);
    }
};

inline std::unique_ptr<PreparedClass> Prepare(Loader& loader, const std::string& entryPath) {
    auto prepared = std::make_unique<PreparedClass>();
    ClassFileUtil::LoadClassFile(loader, wxString::FromUTF8(entryPath), prepared->classFile);
    Decompiler::AnalyseClass(prepared->referenceMap, prepared->classFile);
    return prepared;
}

/// text without spaces and line breaks, for comparing the shape of statements whatever the
/// layout.
inline std::string Squeezed(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n')
            out += c;
    return out;
}

/// Checks that the fixture's -g source holds each of shapes (squeezed) and that in every
/// variant no method is shown as byte code and the source recompiles against the fixtures.
inline void ExpectShapesAndRecompiles(const std::string& entry, const std::string& source,
                                      std::initializer_list<const char*> shapes,
                                      std::initializer_list<const char*> variants) {
    std::string text = DecompileFixture("g", entry);
    std::string squeezed = Squeezed(text);
    for (const char* shape : shapes)
        EXPECT_NE(std::string::npos, squeezed.find(shape)) << shape << "\n" << text;
    for (const char* variant : variants) {
        SCOPED_TRACE(variant);
        std::string output = DecompileFixture(variant, entry);
        EXPECT_EQ(std::string::npos, output.find("// Byte code:")) << output;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(variant, source, output, log)) << log << "\n"
                                                                                             << output;
    }
}

} // namespace writer_testing
