// How text falls into lines, on plain data (no font, no GL), and a held label laid out once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/render/Label.h"
#include "engine/render/LabelLines.h"

using namespace engine;

namespace {

/// Every code point 10 units wide, "i" 5: easy sums.
float advanceOf(uint32_t cp) {
    return cp == 'i' ? 5.0f : 10.0f;
}

// Takes and returns UTF-8 so that the cases can be written as plain strings, while the breaking
// itself works on code points. A maxWidth of 0 means no limit: only newlines break.
std::vector<std::string> linesOf(const std::string& text, float maxWidth) {
    std::vector<std::string> lines;
    for (const auto& line : breakLines(decodeUtf8(text), advanceOf, maxWidth))
        lines.push_back(encodeUtf8(line));
    return lines;
}

}  // namespace

TEST(LabelLinesTest, TextBreaksAtNewlinesAndBetweenWords) {
    struct Case {
        const char* name;
        std::string text;
        float maxWidth;
        std::vector<std::string> lines;
    };
    // The widths are sums of advanceOf. "aa bb" is 5 × 10 = 50 and just fits 50; adding " cc"
    // would make 80, so "cc" moves down. Six "i" are 6 × 5 = 30, a full line of 30. "Уровень" is 7
    // letters in 14 bytes: it fits 70 only if letters are counted, as bytes would come to 140.
    const Case cases[] = {
        {"no text, no lines", "", 0, {}},
        {"no width: one line", "two words", 0, {"two words"}},
        {"words that fit share a line", "aa bb cc", 50, {"aa bb", "cc"}},
        {"exactly the width still fits", "aa bbb", 60, {"aa bbb"}},
        {"spaces at a break are dropped", "aa   bb", 30, {"aa", "bb"}},
        {"spaces opening a paragraph are kept", "  aa", 0, {"  aa"}},
        {"a word wider than the line breaks between characters", "abcdefgh", 30, {"abc", "def", "gh"}},
        {"a long word after a short one starts its own line", "ab cdefgh", 30, {"ab", "cde", "fgh"}},
        {"narrow letters fit more", "iiiiii aa", 30, {"iiiiii", "aa"}},
        {"Cyrillic counts letters, not bytes", "Уровень 7", 70, {"Уровень", "7"}},
        {"Cyrillic unbroken without a width", "Уровень 7", 0, {"Уровень 7"}},
        {"newlines break lines", "a\nb", 0, {"a", "b"}},
        {"an empty line between two newlines", "a\n\nb", 0, {"a", "", "b"}},
        {"a newline alone makes two empty lines", "\n", 0, {"", ""}},
        {"carriage returns are dropped", "a\r\nb", 0, {"a", "b"}},
        {"a tab is a space", "a\tb", 0, {"a b"}},
        {"newlines and wrapping together", "aa bb\ncc", 30, {"aa", "bb", "cc"}},
        {"a malformed byte becomes U+FFFD", "a\xff", 0, {"a\xEF\xBF\xBD"}},
        {"a cut-short sequence becomes U+FFFD", "a\xd0", 0, {"a\xEF\xBF\xBD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(c.text, c.maxWidth), c.lines);
    }
}

TEST(LabelLinesTest, CodePointsRoundTripThroughUtf8) {
    // Covers each UTF-8 length: "A" takes one byte, "é" and the Cyrillic letters two, "€" three
    // and the clef four. The "é" must stay a single precomposed character in the source; a letter
    // with a combining accent would decode to two code points and fail.
    const std::string text = "Aé Уровень € 𝄞";
    const std::vector<uint32_t> codepoints = decodeUtf8(text);
    EXPECT_EQ(codepoints, (std::vector<uint32_t>{'A', 0xE9, ' ', 0x423, 0x440, 0x43E, 0x432, 0x435, 0x43D,
                                                 0x44C, ' ', 0x20AC, ' ', 0x1D11E}));
    EXPECT_EQ(encodeUtf8(codepoints), text);
}

TEST(LabelLinesTest, AdvancesAreAskedInReadingOrder) {
    // A glyph atlas places glyphs in the order they are first asked for: breaking must not skip
    // ahead, or the atlas (and the picture) would change.
    std::vector<uint32_t> firstAsked;
    // Keeps only the first request for each code point, so the breaker may ask for a width again
    // without failing the test.
    const AdvanceOf recording = [&](uint32_t cp) {
        if (std::find(firstAsked.begin(), firstAsked.end(), cp) == firstAsked.end()) firstAsked.push_back(cp);
        return 10.0f;
    };
    // At 10 a letter, "cab" fills the 30 and "dcx" goes to the next line. The space is dropped
    // there but is still asked for between "b" and "d", and the second "c" adds nothing to the
    // list.
    breakLines(decodeUtf8("cab dcx\nzy"), recording, 30);
    EXPECT_EQ(firstAsked, (std::vector<uint32_t>{'c', 'a', 'b', ' ', 'd', 'x', 'z', 'y'}));
}

TEST(LabelLinesTest, WidthsAndAlignmentOffsets) {
    // 10 + 5 + 10, the "i" being half as wide as the others.
    EXPECT_FLOAT_EQ(lineWidth(decodeUtf8("aib"), advanceOf), 25);
    EXPECT_FLOAT_EQ(lineWidth({}, advanceOf), 0);
    struct Case {
        const char* name;
        TextHAlignment alignment;
        float box, width, start;
    };
    // The start is the spare room, halved for centring and rounded down to a whole unit. Centred,
    // (100 - 33) / 2 = 33.5 gives 33; on the right, 100 - 30.5 = 69.5 gives 69. A line of 30 in a
    // box of 20 has -10 to spare and starts at -5: the result is not clamped to 0.
    const Case cases[] = {
        {"left", TextHAlignment::Left, 100, 30, 0},
        {"center", TextHAlignment::Center, 100, 30, 35},
        {"center rounds down to a whole unit", TextHAlignment::Center, 100, 33, 33},
        {"right", TextHAlignment::Right, 100, 30, 70},
        {"right of a fractional width", TextHAlignment::Right, 100, 30.5f, 69},
        {"a line wider than the box starts left of it", TextHAlignment::Center, 20, 30, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(lineStart(c.alignment, c.box, c.width), c.start);
    }
}

TEST(LabelHoldTest, AHeldLabelIsLaidOutOnceOnRelease) {
    App::getInstance().reset();
    RefPtr<Label> label = Label::create("one");
    // Creating a label with text already lays it out once, so the counts below go on from 1.
    EXPECT_EQ(label->getLayoutCount(), 1u);
    label->setFontSize(20);
    EXPECT_EQ(label->getLayoutCount(), 2u) << "not held: every setter lays out";

    // Three setters follow under one hold, and the count goes from 2 to 3 at the release instead
    // of to 5.
    label->holdLayout();
    label->setString("two words");
    label->setMaxLineWidth(80);
    label->setHorizontalAlignment(TextHAlignment::Center);
    EXPECT_EQ(label->getLayoutCount(), 2u);
    EXPECT_EQ(label->getLines(), std::vector<std::string>{"one"}) << "the last layout until the release";
    label->releaseLayout();
    EXPECT_EQ(label->getLayoutCount(), 3u);
    // Two lines show that the release used the new string together with the new width: at font
    // size 20 the text is too wide for 80 and breaks at the space.
    EXPECT_EQ(label->getLines(), (std::vector<std::string>{"two", "words"}));

    // A release with no hold before it is allowed and lays out nothing, and so does a hold and
    // release with no setter in between.
    label->releaseLayout();
    label->holdLayout();
    label->releaseLayout();
    EXPECT_EQ(label->getLayoutCount(), 3u) << "nothing changed, nothing to lay out";

    // A label created held starts with no layout at all, so it can be set up with any number of
    // setters and pay for a single layout at its first release.
    RefPtr<Label> held = Label::createHeld();
    EXPECT_EQ(held->getLayoutCount(), 0u);
    held->setString("held");
    held->releaseLayout();
    EXPECT_EQ(held->getLayoutCount(), 1u);
    EXPECT_EQ(held->getLines(), std::vector<std::string>{"held"});
    // A width above 0 needs measured glyphs, so unlike the line-breaking tests above this one
    // depends on a font being found.
    EXPECT_GT(held->getContentSize().width, 0);
    App::getInstance().reset();
}
