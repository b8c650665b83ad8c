// Java literals for floating-point constants.
#include "writer/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

// Lays out the shortest scientific rendering ("-1.25e+07", "5e-324") of a value the way
// Java prints it: plain decimals from 10^-3 up to 10^7, otherwise a mantissa with one digit
// before the point and an "E" exponent; there is always a point, so the text never reads
// as an int.
wxString JavaDecimal(const char* scientific, size_t length) {
    wxString text = wxString::FromAscii(scientific, length);
    bool negative = text.StartsWith(wxT("-"));
    if (negative)
        text.Remove(0, 1);
    int e = text.Find(wxT('e'));
    long exponent = 0;
    if (e != wxNOT_FOUND) {
        text.Mid(size_t(e) + 1).ToLong(&exponent);
        text.Truncate(size_t(e));
    }
    wxString digits;
    for (wxUniChar c : text)
        if (c != wxT('.'))
            digits += c;
    while (digits.length() > 1 && digits.Last() == wxT('0'))
        digits.RemoveLast();
    wxString result;
    if (digits == wxT("0")) {
        result = wxT("0.0");
    } else if (exponent >= -3 && exponent < 7) {
        size_t point = size_t(exponent + 1);
        if (exponent < 0)
            result = wxT("0.") + wxString(wxT('0'), size_t(-exponent - 1)) + digits;
        else if (digits.length() > point)
            result = digits.Left(point) + wxT(".") + digits.Mid(point);
        else
            result = digits + wxString(wxT('0'), point - digits.length()) + wxT(".0");
    } else {
        result = digits.Left(1) + wxT(".") + (digits.length() > 1 ? digits.Mid(1) : wxString(wxT("0"))) +
                 wxString::Format(wxT("E%ld"), exponent);
    }
    return negative ? wxT("-") + result : result;
}

// The shortest digits that read back to exactly this value; to_chars does not depend on
// the locale, which the toolkit may have set to one with a decimal comma.
template <typename T> wxString ShortestDecimal(T value) {
    char buffer[64];
    std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (result.ec != std::errc())
        return wxT("0.0");
    return JavaDecimal(buffer, size_t(result.ptr - buffer));
}

void WriteQuotient(BasePrinter& printer, uint16_t line, const wxString& numerator, const wxString& zero) {
    printer.Print(line, wxT("("));
    printer.PrintNumber(line, numerator);
    printer.Print(line, wxT(" / "));
    printer.PrintNumber(line, zero);
    printer.Print(line, wxT(")"));
}

} // namespace

wxString NumberFormat::FloatText(float value) {
    if (std::isinf(value))
        return value > 0 ? wxT("(1.0F / 0.0F)") : wxT("(-1.0F / 0.0F)");
    // Every NaN reads as 0.0F / 0.0F: Java source cannot spell other payloads.
    if (std::isnan(value))
        return wxT("(0.0F / 0.0F)");
    return ShortestDecimal(value) + wxT("F");
}

wxString NumberFormat::DoubleText(double value) {
    if (std::isinf(value))
        return value > 0 ? wxT("(1.0D / 0.0D)") : wxT("(-1.0D / 0.0D)");
    if (std::isnan(value))
        return wxT("(0.0D / 0.0D)");
    return ShortestDecimal(value) + wxT("D");
}

void NumberFormat::WriteFloat(BasePrinter& printer, uint16_t line, float value) {
    if (std::isinf(value))
        WriteQuotient(printer, line, value > 0 ? wxT("1.0F") : wxT("-1.0F"), wxT("0.0F"));
    else if (std::isnan(value))
        WriteQuotient(printer, line, wxT("0.0F"), wxT("0.0F"));
    else
        printer.PrintNumber(line, FloatText(value));
}

void NumberFormat::WriteDouble(BasePrinter& printer, uint16_t line, double value) {
    if (std::isinf(value))
        WriteQuotient(printer, line, value > 0 ? wxT("1.0D") : wxT("-1.0D"), wxT("0.0D"));
    else if (std::isnan(value))
        WriteQuotient(printer, line, wxT("0.0D"), wxT("0.0D"));
    else
        printer.PrintNumber(line, DoubleText(value));
}
