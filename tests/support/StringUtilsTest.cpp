/*
 * Pins down the edge cases of the StringUtils helpers: splitting and joining, replacing, numbered
 * fields, prefixes, trimming and number conversion. Inputs that share a shape sit in tables and
 * the rest are single expectations. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "Support/data/StringUtils.h"

using Pieces = std::vector<std::string>;

// One empty piece at the end is dropped, while empty pieces at the start or inside are kept:
// "a,b,,c," gives four pieces and "/" gives a single empty one. Joining therefore does not restore
// a trailing separator, as "a/" splits to just "a". An empty separator returns the whole text as
// one piece.
TEST(StringUtilsTest, SplitKeepsInnerEmptyPiecesButNotATrailingOne) {
    struct Case {
        const char* name;
        std::string text, separator;
        Pieces expected;
    } cases[] = {
        {"double separator", "a//b", "/", {"a", "", "b"}}, {"leading separator", "/a", "/", {"", "a"}},
        {"trailing separator", "a/", "/", {"a"}},          {"empty text", "", "/", {}},
        {"commas", "a,b,,c,", ",", {"a", "b", "", "c"}},   {"only a separator", "/", "/", {""}},
        {"long separator", "a::b::", "::", {"a", "b"}},    {"no separator", "abc", "/", {"abc"}},
        {"empty separator", "abc", "", {"abc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StringUtils::split(c.text, c.separator), c.expected);
    }
    EXPECT_EQ(StringUtils::join({"a", "", "b"}, "/"), "a//b");
    EXPECT_EQ(StringUtils::join({}, "/"), "");
    EXPECT_EQ(StringUtils::join({"x"}, ", "), "x");
}

// The search goes on after the inserted text. With "a" replaced by "aa", rescanning would find a
// new match in each replacement and not end. Matches are taken from the left without overlap, so
// "aaaa" with "aa" to "b" gives "bb". An empty pattern changes nothing.
TEST(StringUtilsTest, ReplaceAllNeverRescansReplacements) {
    struct Case {
        const char* name;
        std::string text, from, to, expected;
    } cases[] = {
        {"growing replacement", "aaa", "a", "aa", "aaaaaa"},
        {"empty from", "abc", "", "x", "abc"},
        {"to empty", "a-b-c", "-", "", "abc"},
        {"overlapping", "aaaa", "aa", "b", "bb"},
        {"absent", "abc", "z", "y", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // replaceAll edits its argument, so it gets a copy of the constant case.
        std::string text = c.text;
        StringUtils::replaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.expected);
    }
}

// The number in a field picks the value, whatever the order in the text. A value fills one field
// only, so the second %1 stays as text, and so does a field that has no value.
TEST(StringUtilsTest, FormatStringReplacesTheFirstFieldOfEachNumber) {
    EXPECT_EQ(StringUtils::formatString("%1 and %2", {"x", "y"}), "x and y");
    EXPECT_EQ(StringUtils::formatString("%1 %1", {"x"}), "x %1");
    EXPECT_EQ(StringUtils::formatString("%2 before %1", {"a", "b"}), "b before a");
    EXPECT_EQ(StringUtils::formatString("no fields", {"a"}), "no fields");
    EXPECT_EQ(StringUtils::formatString("%1", {}), "%1");
}

// An empty prefix is refused even for an empty text, unlike the standard starts_with. isNumber
// takes digits alone: a sign, a point or an empty text fails.
TEST(StringUtilsTest, PredicatesAndTrimming) {
    EXPECT_TRUE(StringUtils::startsWith("http://x", "http"));
    EXPECT_FALSE(StringUtils::startsWith("", ""));
    EXPECT_FALSE(StringUtils::startsWith("abc", ""));
    EXPECT_FALSE(StringUtils::startsWith("ab", "abc"));
    EXPECT_FALSE(StringUtils::startsWith("abc", "b"));

    EXPECT_TRUE(StringUtils::isNumber("0123"));
    EXPECT_FALSE(StringUtils::isNumber(""));
    EXPECT_FALSE(StringUtils::isNumber("-1"));
    EXPECT_FALSE(StringUtils::isNumber("1.5"));

    // Both copies are taken before ltrim runs. These three trim in place, while trimConst below
    // returns its result.
    std::string left = " \t a b \n", right = left, both = left;
    StringUtils::ltrim(left);
    StringUtils::rtrim(right);
    StringUtils::trim(both);
    EXPECT_EQ(left, "a b \n");
    EXPECT_EQ(right, " \t a b");
    EXPECT_EQ(both, "a b");
    EXPECT_EQ(StringUtils::trimConst("\r\n\v\f "), "");
}

// Reading skips leading spaces and stops at the first character that does not fit, so "  17abc"
// gives 17. Text without a number gives 0, but a number too big for the type gives the largest
// value. A negative number read as unsigned wraps: -5 becomes 2^64 - 5.
TEST(StringUtilsTest, NumbersReadAndWriteLikeStreams) {
    struct Case {
        const char* name;
        std::string text;
        int asInt;
        uint64_t asUnsigned;
    } cases[] = {
        {"plain", "42", 42, 42},
        {"leading spaces and tail", "  17abc", 17, 17},
        {"negative", "-5", -5, static_cast<uint64_t>(-5)},
        {"no number", "abc", 0, 0},
        {"empty", "", 0, 0},
        {"beyond int", "5000000000", 2147483647, 5000000000ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StringUtils::toNumber<int>(c.text), c.asInt);
        EXPECT_EQ(StringUtils::toNumber<uint64_t>(c.text), c.asUnsigned);
    }
    EXPECT_EQ(StringUtils::toString(-12), "-12");
    EXPECT_EQ(StringUtils::toString(uint64_t{18446744073709551615ull}), "18446744073709551615");
}
