// The records a method's exception table is condensed into: one per try or synchronized
// statement, with its catches and its finally handler.
#pragma once

#include "classfile/Attribute.h"
#include "util/List.h"

#include <cstdint>

/// The first table entry of a handler, with the number of entries that share the handler.
class FastAggregatedCodeException : public CodeException {
public:
    FastAggregatedCodeException(const CodeException& entry) : CodeException(entry) {}
    virtual ~FastAggregatedCodeException() = default;

    int32_t nbrFinally = 1;         ///< Table entries pointing at this handler
    uint32_t coveredEnd = endPc;    ///< The largest end of the entries pointing at this handler
    List<uint32_t> otherCatchTypes; ///< Further caught types of the handler (catch (A | B e))
};

/// One catch of a try statement.
class FastCodeExceptionCatch {
public:
    FastCodeExceptionCatch(uint32_t type, int32_t fromOffset) : type(type), fromOffset(fromOffset) {}

    uint32_t type;             ///< ConstantClass of the caught type
    int32_t fromOffset;        ///< Handler offset
    int32_t toOffset = -1;     ///< Offset just after the handler's code, -1 until known
    List<uint32_t> otherTypes; ///< ConstantClass of the further types of a multi-catch
};

/// Finally type: how the compiler laid out a try statement's finally code.
enum FinallyType : uint8_t {
    kFinallyUnknown = 0,
    kFinallyNone = 1, ///< try-catch only
    kFinallySynchronized = 5,
};

/// One try (or synchronized) statement.
class FastCodeException {
public:
    FastCodeException(int32_t tryFromOffset, int32_t tryToOffset)
        : tryFromOffset(tryFromOffset), tryToOffset(tryToOffset) {}
    virtual ~FastCodeException() = default;

    int32_t tryFromOffset;                   ///< First offset of the try block
    int32_t tryToOffset;                     ///< First offset after it
    PtrList<FastCodeExceptionCatch> catches; ///< Sorted by handler offset
    int32_t finallyFromOffset = 0;           ///< Handler of any type, 0 without one
    int32_t nbrFinally = 0;                  ///< Table entries pointing at the finally handler
    int32_t afterOffset = -1;                ///< Where the following code begins, -1 until known
    uint8_t type = kFinallyUnknown;          ///< Finally type, 0 until classified
    int32_t coveredToOffset = -1;            ///< Largest end of the ranges its catches cover
};
