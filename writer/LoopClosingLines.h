// The line of the jump back at the end of a loop, found for every loop of a method body in
// time linear in the body.
#pragma once

#include "util/List.h"

#include <cstdint>

class Instruction;
class Method;

/// Answers, for loops of one method body, the line javac gave the jump back at the end of the
/// loop when that line stands below all of the loop's code (the closing brace of a for-each
/// loop), else 0. The extents of all loops under the first loop asked about are measured in
/// one walk, so a nest of loops costs its size once rather than once per level.
class LoopClosingLines {
public:
    /// loop is a statement of method's body; the body must not change between calls.
    uint16_t Find(const Method& method, Instruction* loop);

private:
    /// Offsets and lines of the nodes under one compound statement, not counting itself.
    struct Extent {
        const Instruction* statement; ///< The compound statement, not owned
        int32_t lowest;               ///< Lowest offset under it, INT32_MAX when nothing is
        int32_t highest;              ///< Highest offset under it, -1 when nothing is
        uint16_t lastLine;            ///< Highest line of it and of the nodes under it
    };
    /// A goto of the byte code that starts a line and jumps back.
    struct BackJump {
        uint32_t pc;    ///< Offset of the goto, which starts its line
        int64_t target; ///< Offset it jumps to, below pc
        uint16_t line;  ///< The line the row gives it
    };

    void LoadJumps(const Method& method);
    void Measure(Instruction* root);
    const Extent* Lookup(const Instruction* statement) const;

    const Method* method = nullptr; ///< The method the tables describe, not owned
    List<Extent> extents;           ///< Compound statements under the last root measured, by address
    List<BackJump> jumps;           ///< The method's backward gotos that start a line, by pc then row
};
