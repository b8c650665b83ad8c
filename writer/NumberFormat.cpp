// Java literals for floating-point constants.
#include "writer/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Drops trailing zeros of a fixed-point rendering but keeps one digit after the point.
// An exponent part ("e-30") is kept after the trimmed mantissa.
wxString TrimFraction(const char* text) {
    wxString result = wxString::FromAscii(text);
    wxString exponent;
    int e = result.Find(wxT('e'));
    if (e != wxNOT_FOUND) {
        exponent = result.Mid(e);
        result = result.Left(e);
    }
    int point = result.Find(wxT('.'));
    if (point == wxNOT_FOUND)
        return result + wxT(".0") + exponent;
    size_t end = result.length();
    while (end > static_cast<size_t>(point) + 2 && result[end - 1] == wxT('0'))
        --end;
    return result.Left(end) + exponent;
}

void WriteQuotient(BasePrinter& printer, uint16_t line, const wxChar* numerator, const wxChar* zero) {
    printer.Print(line, wxT("("));
    printer.PrintNumber(line, numerator);
    printer.Print(line, wxT(" / "));
    printer.PrintNumber(line, zero);
    printer.Print(line, wxT(")"));
}

} // namespace

void NumberFormat::WriteFloat(BasePrinter& printer, uint16_t line, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (bits == 0x7F7FFFFFu) {
        printer.PrintNumber(line, wxT("3.4028235e+38F"));
    } else if (bits == 0x00000001u) {
        printer.PrintNumber(line, wxT("1.4e-45F"));
    } else if (std::isinf(value)) {
        WriteQuotient(printer, line, value > 0 ? wxT("1.0F") : wxT("-1.0F"), wxT("0.0F"));
    } else if (std::isnan(value)) {
        // Every NaN reads as 0.0F / 0.0F: Java source cannot spell other payloads.
        WriteQuotient(printer, line, wxT("0.0F"), wxT("0.0F"));
    } else {
        char text[128];
        std::snprintf(text, sizeof text, "%.20f", static_cast<double>(value));
        // Twenty fraction digits lose tiny values (1e-30F would read 0.0F): those take the
        // exponent form, which reads back to the same bits.
        if (std::strtof(text, nullptr) != value)
            std::snprintf(text, sizeof text, "%.9e", static_cast<double>(value));
        printer.PrintNumber(line, TrimFraction(text) + wxT("F"));
    }
}

void NumberFormat::WriteDouble(BasePrinter& printer, uint16_t line, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (bits == 0x7FEFFFFFFFFFFFFFull) {
        printer.PrintNumber(line, wxT("1.7976931348623157e+308D"));
    } else if (bits == 0x0000000000000001ull) {
        printer.PrintNumber(line, wxT("4.9e-324D"));
    } else if (std::isinf(value)) {
        WriteQuotient(printer, line, value > 0 ? wxT("1.0D") : wxT("-1.0D"), wxT("0.0D"));
    } else if (std::isnan(value)) {
        WriteQuotient(printer, line, wxT("0.0D"), wxT("0.0D"));
    } else {
        // The largest finite double has 309 integer digits; 50 fraction digits follow.
        char text[512];
        std::snprintf(text, sizeof text, "%.50Lf", static_cast<long double>(value));
        if (std::strtod(text, nullptr) != value)
            std::snprintf(text, sizeof text, "%.17e", value);
        printer.PrintNumber(line, TrimFraction(text) + wxT("D"));
    }
}
