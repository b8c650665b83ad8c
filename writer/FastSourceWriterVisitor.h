// The expression writer as the statement writer uses it: conditions print bare and
// declarations print with their type.
#pragma once

#include "writer/ByteCodeSourceWriterVisitor.h"
#include "writer/LoopClosingLines.h"

class FastDeclaration;

/// Routes branch nodes to the condition printers (a branch inside structured code is its
/// condition), declarations to the declaration writer, and every other node to the
/// expression writer.
class FastSourceWriterVisitor : public ByteCodeSourceWriterVisitor {
public:
    using ByteCodeSourceWriterVisitor::ByteCodeSourceWriterVisitor;

    uint16_t Visit(Instruction* instruction) override;

    const ReferenceMap& GetReferenceMap() const { return *referenceMap; }

    /// The closing lines of the loops of the body being written.
    LoopClosingLines& GetLoopClosingLines() { return loopClosingLines; }

private:
    /// Type name; or Type name = value (the ";" is the caller's); returns the declaration's line.
    uint16_t VisitDeclaration(FastDeclaration* declaration);

    LoopClosingLines loopClosingLines; ///< Loop extents of the body being written
};
