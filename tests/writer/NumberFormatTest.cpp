// Floating-point literals: the shortest text that reads back to the same bits.
#include "writer/NumberFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

// Comparing bits instead of values tells -0.0 from 0.0, which the == operator calls equal.
uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint64_t Bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A Java literal of this kind must contain a point or an exponent and end in its suffix.
void ExpectJavaShape(const std::string& text, char suffix) {
    EXPECT_EQ(suffix, text.back()) << text;
    EXPECT_TRUE(text.find('.') != std::string::npos || text.find('E') != std::string::npos) << text;
}

} // namespace

TEST(NumberFormat, PrintsTheShortestLiteralOfHardValues) {
    // The cases sit on both sides of the switch to an exponent: 1234567 stays plain but 12345678
    // becomes 1.2345678E7F, and 0.001 stays plain but 0.0001 becomes 1.0E-4F. Java has no literal
    // for infinities and NaN, so they are expected as constant divisions.
    struct FloatCase {
        float value;
        const char* text;
    } floats[] = {
        {1.1f, "1.1F"},
        {0.1f, "0.1F"},
        {1e-45f, "1.0E-45F"},
        {std::numeric_limits<float>::denorm_min(), "1.0E-45F"},
        {std::numeric_limits<float>::max(), "3.4028235E38F"},
        {std::numeric_limits<float>::min(), "1.1754944E-38F"},
        {2.0f, "2.0F"},
        {1e10f, "1.0E10F"},
        {1234567.0f, "1234567.0F"},
        {12345678.0f, "1.2345678E7F"},
        {0.001f, "0.001F"},
        {0.0001f, "1.0E-4F"},
        {-2.5f, "-2.5F"},
        {0.0f, "0.0F"},
        {-0.0f, "-0.0F"},
        {std::numeric_limits<float>::infinity(), "(1.0F / 0.0F)"},
        {-std::numeric_limits<float>::infinity(), "(-1.0F / 0.0F)"},
        {std::numeric_limits<float>::quiet_NaN(), "(0.0F / 0.0F)"},
    };
    for (const FloatCase& c : floats)
        EXPECT_EQ(c.text, Utf8(NumberFormat::FloatText(c.value))) << c.text;

    // A float widened to double keeps the float's value, so 1.1f needs the digits
    // 1.100000023841858 here, where 1.1F is enough for the float.
    struct DoubleCase {
        double value;
        const char* text;
    } doubles[] = {
        {0.1, "0.1D"},
        {0.3, "0.3D"},
        {100.0, "100.0D"},
        {1.0e10, "1.0E10D"},
        {1e-5, "1.0E-5D"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E308D"},
        {std::numeric_limits<double>::denorm_min(), "5.0E-324D"},
        {-0.0, "-0.0D"},
        {static_cast<double>(1.1f), "1.100000023841858D"},
        {std::numeric_limits<double>::infinity(), "(1.0D / 0.0D)"},
        {std::numeric_limits<double>::quiet_NaN(), "(0.0D / 0.0D)"},
    };
    for (const DoubleCase& c : doubles)
        EXPECT_EQ(c.text, Utf8(NumberFormat::DoubleText(c.value))) << c.text;
}

TEST(NumberFormat, EveryFiniteLiteralReadsBackToTheSameBits) {
    // The fixed seed gives the same draws on each run, so a failure can be repeated.
    std::mt19937_64 random(20261222);
    for (int i = 0; i < 20000; ++i) {
        uint64_t draw = random();
        // The float takes the low 32 bits of the draw and the double all 64. Random bits, unlike
        // random values in a range, reach both signs and the whole span of exponents.
        uint32_t floatBits = static_cast<uint32_t>(draw);
        float f;
        std::memcpy(&f, &floatBits, sizeof f);
        double d;
        std::memcpy(&d, &draw, sizeof d);
        // Infinities and NaN are written as divisions, which strtof cannot read back. About one
        // float pattern in 256 is skipped for this, some 78 of the 20000.
        if (std::isfinite(f)) {
            std::string text = Utf8(NumberFormat::FloatText(f));
            ExpectJavaShape(text, 'F');
            // The parser stops at the suffix F, so the literal can be passed whole. Using strtof
            // rounds once, directly to float, as Java does for a float literal.
            EXPECT_EQ(floatBits, Bits(std::strtof(text.c_str(), nullptr))) << text;
        }
        if (std::isfinite(d)) {
            std::string text = Utf8(NumberFormat::DoubleText(d));
            ExpectJavaShape(text, 'D');
            // The suffix D likewise ends the number for strtod, since C knows only E as a decimal
            // exponent.
            EXPECT_EQ(draw, Bits(std::strtod(text.c_str(), nullptr))) << text;
        }
    }
}
