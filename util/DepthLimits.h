// The nesting bounds of every recursive walk over class-file data and the decompiler's trees.
// Past its bound a walk raises the program's exception, so hostile input fails cleanly
// instead of overflowing the stack. Each bound is set well above what a compiler emits.
#pragma once

#include <cstdint>

/// Operand nesting of instruction trees; deeper trees make the walk raise (or, for the
/// signature queries, answer empty). Long concatenations in generated code reach a few
/// hundred; the walks use small frames.
constexpr int kMaxExpressionDepth = 2000;

/// Deepest nest of statements (blocks in blocks) the structurer builds; deeper code fails with
/// "statements nested too deeply" and is listed as byte code. Printing a nest of 800 took under
/// 1 MB of stack in an optimised build and 3 MB under AddressSanitizer, so a nest at the bound
/// fits the 8 MB stack of a main thread or a worker.
constexpr int kMaxStatementNesting = 1000;

/// Bound of the walks over finished statements. A label counts as a level of its own there,
/// which the structurer does not see; a walk that reaches the bound raises instead.
constexpr int kMaxStatementWalkDepth = kMaxStatementNesting + kMaxStatementNesting / 4;

/// Generic signatures: type arguments inside type arguments ("List<Map<K, List<V>>>").
constexpr uint32_t kMaxSignatureDepth = 200;

/// Annotation element values: arrays and nested annotations inside element values; their
/// frames are small and the format allows deep nesting.
constexpr uint32_t kMaxElementValueDepth = 256;

/// Attributes inside attributes (Code holds its own attributes, Record components theirs):
/// the format nests two levels; a deeper chain is hostile.
constexpr uint32_t kMaxAttributeDepth = 8;

/// Member classes inside member classes (loading, analysing, writing, listing, following
/// outer classes for synthetic accessors); real sources nest a handful.
constexpr uint32_t kMaxClassDepth = 64;

/// Conditions combined with && and || inside each other while branches are joined.
constexpr int kMaxConditionDepth = 512;

/// Lambda bodies written inside lambda bodies.
constexpr int kMaxLambdaDepth = 64;

/// Anonymous and local classes written inline inside each other; each level writes a
/// whole class, so the bound is low.
constexpr uint32_t kMaxAnonymousDepth = 16;

/// Super classes and interfaces followed up a class hierarchy.
constexpr uint32_t kMaxHierarchyDepth = 64;

/// Sub-folders entered while scanning a folder tree (a link cycle must not run forever).
constexpr int kMaxScanDepth = 64;
