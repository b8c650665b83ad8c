// The byte code of a whole class as text, each line knowing its source line.
#pragma once

#include "util/Array.h"
#include "util/List.h"

#include <wx/string.h>

#include <cstdint>

class ClassFile;
class Method;

/// The listing shown beside a class's source: for the class and each member class loaded
/// with it, every method's instructions in the form of the error listing ("offset:
/// mnemonic operands"), with the constants that form leaves as indices resolved in a
/// trailing comment the way javap -c shows them, and its exception table.
class ByteCodeListing {
public:
    ByteCodeListing() : sourceLines(256) {}

    /// Lists classFile and its member classes. A method whose code runs past its end is
    /// listed up to there, followed by a line saying so.
    void Build(const ClassFile& classFile);

    const wxString& GetText() const { return text; }
    uint32_t GetLineCount() const { return lineCount; }
    /// The source line of listing line (0-based) from the line-number table, 0 for none.
    uint16_t GetSourceLine(uint32_t line) const { return line < lineCount ? sourceLines[line] : 0; }
    /// Appends to out every listing line of an instruction of sourceLine.
    void FindLines(uint16_t sourceLine, List<uint32_t>& out) const;

    /// The source line of the instruction at pc from the method's line-number table.
    static uint16_t SourceLineOf(const Method& method, uint32_t pc);
    /// The javap-style comment on a constant-pool index an instruction names ("String abc",
    /// "Method a/B.m:()V"); empty for an index that names nothing.
    static wxString DescribeConstant(const ClassFile& classFile, uint32_t index);

private:
    void AddLine(const wxString& line, uint16_t sourceLine);
    void ListClass(const ClassFile& classFile, uint32_t depth);
    void ListMethod(const ClassFile& classFile, const Method& method);

    wxString text;
    Array<uint16_t> sourceLines; ///< Per listing line, the first lineCount valid
    uint32_t lineCount = 0;
};
