// Java literals for floating-point constants, shared by the declaration and expression
// writers.
#pragma once

#include "printer/BasePrinter.h"

#include <cstdint>

/// Prints float and double values the way Java source must spell them: finite values as
/// decimal literals that read back to the same bits, infinities and NaN as quotients.
class NumberFormat {
public:
    /// The literal as one text: the shortest decimal that reads back to the same bits
    /// ("1.1F", "1.0E10D"), or the quotient that stands for an infinity or NaN.
    static wxString FloatText(float value);
    static wxString DoubleText(double value);
    static void WriteFloat(BasePrinter& printer, uint16_t line, float value);
    static void WriteDouble(BasePrinter& printer, uint16_t line, double value);
};
