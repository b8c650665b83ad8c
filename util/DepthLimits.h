// The nesting bounds of every recursive walk over class-file data and the decompiler's trees.
// Past its bound a walk raises the program's exception, so hostile input fails cleanly
// instead of overflowing the stack. Each bound is set well above what a compiler emits.
#pragma once

#include <cstdint>

/// Expression trees: operands of operands. Long string concatenations and chains of
/// arithmetic in generated code reach a few hundred; the walks use small frames.
constexpr int kMaxExpressionDepth = 2000;

/// Statement blocks nested in a method body (if, loops, try, switch, synchronized); javac
/// itself gives up long before this.
constexpr int kMaxStatementNesting = 1000;

/// Recursive walks over statement trees: a nested block can count twice on the way (a
/// labelled statement around a loop, a try around its finally), hence the margin.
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
