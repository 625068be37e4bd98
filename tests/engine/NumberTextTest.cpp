// Numbers as text read and written as the C locale does, whatever the process locale (the suite
// also runs under ru_RU.UTF-8, where strtod and printf use a decimal comma).
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/NumberText.h"
#include "tests/TestSupport.h"

namespace {

using engine::formatFixed;
using engine::formatNumber;
using engine::formatSignificant;
using engine::parseNumber;
using engine::readNumberPrefix;

/// strtod as the C locale has it, to hold the prefix reader to.
std::pair<double, size_t> strtodInC(const std::string& text) {
    // Must stay alive until strtod has returned, since the C number format applies only during its
    // lifetime.
    const engine::CLocaleNumbers cNumbers;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The length counts every character consumed, leading white space included, and is 0 when no
    // number was found.
    return {value, size_t(end - text.c_str())};
}

// Compares value and length with strtod itself instead of a written table. The texts include
// numbers that break off: "2e" is 2 with length 1, since an exponent without digits is not part of
// it, "0x" is 0 with length 1, and "1,5" stops at the comma.
TEST(NumberTextTest, ThePrefixReadsWhatStrtodReadsInTheCLocale) {
    const char* const texts[] = {
        "0.25",
        "-0.5",
        "+3",
        "12abc",
        "  \t\n7.5",
        "1e3",
        "1.5E-2",
        "2e",
        "2e+",
        ".5",
        "5.",
        "-.5e1",
        "1,5",
        "0x10",
        "0X1.8p1",
        "0x",
        "0xg",
        "-0x.8",
        "inf",
        "-Infinity",
        "nan",
        "NAN(123)",
        "in",
        "+-1",
        "-+1",
        "--1",
        "",
        " ",
        "x",
        "%",
        "1e400",
        "-1e400",
        "1e-400",
        "0.000000001e-320",
        "123456789012345678901234567890",
        "4.9e-324",
        "1.7976931348623157e308",
        "1e99999999999999999999",
    };
    for (const std::string text : texts) {
        SCOPED_TRACE("\"" + text + "\"");
        const auto [expected, expectedLength] = strtodInC(text);
        // Starts at a value that no text yields. For texts without a number strtod gives 0, so the
        // reader must store 0 there as well.
        double value = -1;
        const engine::NumberPrefix prefix = readNumberPrefix(text, value);
        EXPECT_EQ(prefix.length, expectedLength);
        // NaN is unequal even to itself, so it needs its own check.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(value));
        else
            EXPECT_EQ(value, expected);
    }
}

// The flag depends on the value as a whole, not on the exponent alone: 0.001e310 is 1e307 and
// fits, while 1000e-400 is 1e-397 and becomes 0. A written "inf" is infinite without being out of
// range.
TEST(NumberTextTest, OutOfRangeIsFlagged) {
    struct Case {
        const char* text;
        double value;
        bool outOfRange;
    } cases[] = {
        {"1e400", std::numeric_limits<double>::infinity(), true},
        {"-1e400", -std::numeric_limits<double>::infinity(), true},
        {"1e-400", 0.0, true},
        {"1000e-400", 0.0, true},
        {"0.001e310", 1e307, false},
        {"inf", std::numeric_limits<double>::infinity(), false},
        {"1e308", 1e308, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 0;
        EXPECT_EQ(readNumberPrefix(c.text, value).outOfRange, c.outOfRange);
        EXPECT_EQ(value, c.value);
    }
}

// Stricter than the prefix reader: white space on either side, trailing text, infinities, NaN and
// values too large or too small are all refused.
TEST(NumberTextTest, AWholeNumberIsOneFiniteNumberAndNothingElse) {
    struct Case {
        const char* text;
        bool accepted;
        double value;
    } cases[] = {
        {"0.25", true, 0.25}, {"-2", true, -2},  {"1e-3", true, 0.001}, {"+4.5", true, 4.5},
        {"0,25", false, 0},   {"", false, 0},    {" 1", false, 0},      {"1 ", false, 0},
        {"1.5s", false, 0},   {"inf", false, 0}, {"nan", false, 0},     {"1e999", false, 0},
        {"1e-999", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // 99 is no case's value, so it reveals a write to the output on refusal.
        double value = 99;
        EXPECT_EQ(parseNumber(c.text, value), c.accepted);
        EXPECT_EQ(value, c.accepted ? c.value : 99);  // untouched when refused
    }
}

TEST(NumberTextTest, FormatsAsPrintfDoesInTheCLocale) {
    const double values[] = {0.0,  -0.0,   0.1,   1.0 / 3.0,           2.5, -1234.5678, 1e21,
                             1e-7, 5e-324, 1e308, 123456789012345678.0};
    for (double value : values) {
        SCOPED_TRACE(value);
        // Covers the snprintf calls that give the expected text. It is made anew for each value
        // and ends with the loop body.
        const engine::CLocaleNumbers cNumbers;
        // The longest text is 1e308 with six decimals: 309 digits, the point and 6 more, 316
        // characters in all.
        char text[400];
        std::snprintf(text, sizeof text, "%.17g", value);
        EXPECT_EQ(formatSignificant(value, 17), text);
        std::snprintf(text, sizeof text, "%g", value);
        // %g and %f without a precision both use 6, hence the 6 passed here and to formatFixed
        // below.
        EXPECT_EQ(formatSignificant(value, 6), text);
        std::snprintf(text, sizeof text, "%.3f", value);
        EXPECT_EQ(formatFixed(value, 3), text);
        std::snprintf(text, sizeof text, "%f", value);
        EXPECT_EQ(formatFixed(value, 6), text);
        // The shortest form reads back exactly.
        double back = 0;
        EXPECT_TRUE(parseNumber(formatNumber(value), back));
        // -0.0 and 0.0 compare equal here, so the sign of zero is held only by the text
        // comparisons above.
        EXPECT_EQ(back, value);
    }
    // These run outside the scope, in the process locale, and must write a point all the same.
    EXPECT_EQ(formatNumber(0.1), "0.1");
    EXPECT_EQ(formatNumber(2.0f), "2");
    // 301 digits before the point, the point itself and two decimals make 304.
    EXPECT_EQ(formatFixed(1e300, 2).size(), 304u);  // beyond any small buffer
}

TEST(NumberTextTest, PrintfInsideTheScopeWritesAPoint) {
    char text[32];
    {
        const engine::CLocaleNumbers cNumbers;
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        EXPECT_STREQ(text, "1.5");
    }
    // Outside it the process locale is back (a comma in the suite's ru_RU run).
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    // Asks the locale for its decimal point instead of assuming one, so the test holds in every
    // locale the suite is run under.
    const std::string decimalPoint = std::localeconv()->decimal_point;
    EXPECT_EQ(std::string(text), "1" + decimalPoint + "5");
}

TEST(NumberTextTest, LogLinesWriteAPointInEveryLocale) {
    testing_support::LogCapture log;
    // Both numbers are exact in binary, so the expected line depends on the format alone and not
    // on rounding.
    engine::log("waited %.1f s for %g of a turn", 2.5, 0.25);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "waited 2.5 s for 0.25 of a turn");
}

}  // namespace
