// Colour texts as palettes and layouts write them, read both ways.
#include <gtest/gtest.h>

#include <string>

#include "UI/GuiUtils.h"

namespace {

// The expected colours are written red, green, blue, alpha in both columns; just the order assumed
// for the text differs.
struct ColorCase {
    const char* name;
    std::string text;
    engine::Rgba8 rgba;  // read with getColorRGBAFromString
    engine::Rgba8 argb;  // read with getColorARGBFromString
};

// Result for a text whose number of parts or digits fits no known form.
constexpr engine::Rgba8 WHITE{255, 255, 255, 255};

class ColorText : public testing::TestWithParam<ColorCase> {};

TEST_P(ColorText, ReadsBothOrders) {
    const ColorCase& c = GetParam();
    EXPECT_EQ(GuiUtils::getColorRGBAFromString(c.text), c.rgba) << c.text;
    EXPECT_EQ(GuiUtils::getColorARGBFromString(c.text), c.argb) << c.text;
}

// With four parts the first is alpha in the ARGB reading, so "255, 128, 0, 64" gives red 128,
// green 0, blue 64, alpha 255. Decimals keep their low eight bits: 300 becomes 44, -1 becomes 255,
// 256 becomes 0. Hex reading stops at the first non-digit: "ff80zz" is read as 00ff80, hence {0,
// 255, 128}. "orange" has the six characters of a hex colour but no leading hex digit, so it is
// black, whereas "#ff8000" has seven characters and is white.
INSTANTIATE_TEST_SUITE_P(
    Texts, ColorText,
    testing::Values(ColorCase{"ThreeDecimals", "255,128,0", {255, 128, 0, 255}, {255, 128, 0, 255}},
                    ColorCase{
                        "FourDecimalsWithSpaces", "255, 128, 0, 64", {255, 128, 0, 64}, {128, 0, 64, 255}},
                    ColorCase{"FourDecimalsAlphaFirst", "64,255,128,0", {64, 255, 128, 0}, {255, 128, 0, 64}},
                    ColorCase{"FiveDecimals", "1,2,3,4,5", {1, 2, 3, 4}, WHITE},  // ARGB wants exactly 3 or 4
                    ColorCase{"TwoDecimals", "12,34", WHITE, WHITE},
                    ColorCase{"LowEightBitsCount", "300,-1,256", {44, 255, 0, 255}, {44, 255, 0, 255}},
                    ColorCase{"NumberThenJunk", "12px,7.9,x", {12, 7, 0, 255}, {12, 7, 0, 255}},
                    ColorCase{"EmptyParts", ",,", {0, 0, 0, 255}, {0, 0, 0, 255}},
                    ColorCase{"HexSixDigits", "ff8000", {255, 128, 0, 255}, {255, 128, 0, 255}},
                    ColorCase{"HexUpperCase", "FF8000", {255, 128, 0, 255}, {255, 128, 0, 255}},
                    ColorCase{"HexEightDigits", "ff800040", {255, 128, 0, 64}, {128, 0, 64, 255}},
                    ColorCase{"HexEightDigitsAlphaFirst", "40ff8000", {64, 255, 128, 0}, {255, 128, 0, 64}},
                    ColorCase{"HexWithNumberSign", "#ff8000", WHITE, WHITE},
                    ColorCase{"HexStopsAtNonDigit", "ff80zz", {0, 255, 128, 255}, {0, 255, 128, 255}},
                    ColorCase{"HexWrongLength", "fff", WHITE, WHITE}, ColorCase{"Empty", "", WHITE, WHITE},
                    ColorCase{"Word", "orange", {0, 0, 0, 255}, {0, 0, 0, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
