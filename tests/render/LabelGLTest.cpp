// Labels: UTF-8 text with Latin and Cyrillic glyphs, wrapped to a maximum line width.
#include <algorithm>

#include "engine/render/Label.h"
#include "tests/TestSupport.h"
#include "tests/render/RenderTestSupport.h"

using engine::Label;
using engine::TextHAlignment;

namespace {

// Draws labels into offscreen images and judges them by the pixels read back, side by side with
// the sizes and line counts the label itself reports. A test creates a label, passes it through
// render, which pins it to the image's origin, and hands the picture to inkOf, which boils it down
// to bounds and a pixel count. Horizontal bounds can therefore be compared directly with a label's
// box. The two missing-font tests also change the system font folder, which is shared by all
// labels, so they set it themselves before creating any.
class LabelGLTest : public render_test::GLTest {};

// The starting bounds are inverted, so the first inked pixel replaces all four. An image without
// ink keeps minX at 1 << 30 and maxX at -1, with pixels at 0; look at pixels before trusting the
// bounds.
struct Ink {
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1, pixels = 0;
};

// Scans the whole image and counts a pixel as ink when its alpha is above 40 of 255, so the
// faintest antialiased fringe of a glyph neither widens the bounds nor adds to the count.
Ink inkOf(const engine::Image& image) {
    Ink ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (render_test::pixelAt(image, x, y).a > 40) {
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
                ++ink.pixels;
            }
    return ink;
}

// Moves the label itself, not a copy: with anchor and position at zero its box starts at the
// image's left edge, so an ink x of 70 means 70 into the box.
engine::Image render(Label* label, int width, int height) {
    label->setAnchorPoint(engine::Vec2::ZERO);
    label->setPosition(0, 0);
    return render_test::renderToImage(label, width, height);
}

TEST_F(LabelGLTest, TextStaysWithinItsLineWidth) {
    struct Case {
        const char* name;
        const char* text;
        size_t minLines;
    };
    const Case cases[] = {
        {"Latin", "The quick brown fox jumps over the lazy dog", 3},
        {"Cyrillic", "Съешь же ещё этих мягких французских булок", 3},
        {"one long word", "Антидисэстеблишментарианизм", 2},
    };
    for (const Case& c : cases) {
        // At size 20 each text is too wide for 120. The single long word has no space to break at,
        // so it reaches its second line only by being split between characters.
        Label* label = Label::create(c.text, Label::DEFAULT_FONT, 20, 120, TextHAlignment::Left);
        EXPECT_GE(label->getLineCount(), c.minLines) << c.name;
        EXPECT_FLOAT_EQ(label->getContentSize().width, 120) << c.name;
        EXPECT_LE(label->getTextWidth(), 120) << c.name;
        EXPECT_NEAR(label->getContentSize().height, label->getLineHeight() * float(label->getLineCount()),
                    0.01)
            << c.name;
        // The cast drops any fraction of the height; the 4 extra rows make up for it and leave
        // some room.
        engine::Image image = render(label, 200, int(label->getContentSize().height) + 4);
        render_test::keepForInspection(image, std::string("label-") + c.name + ".png");
        Ink ink = inkOf(image);
        // Has to be checked along with the bounds: a blank image, with minX at 1 << 30 and maxX at
        // -1, would pass both of them.
        EXPECT_GT(ink.pixels, 200) << c.name << ": the glyphs are drawn";
        EXPECT_GE(ink.minX, 0) << c.name;
        EXPECT_LT(ink.maxX, 120) << c.name << ": nothing past the line width";
    }
}

TEST_F(LabelGLTest, CyrillicLettersAreRealGlyphs) {
    // A font without Cyrillic would draw the same replacement box for every letter.
    Label* be = Label::create("Б", Label::DEFAULT_FONT, 32);
    Label* zhe = Label::create("Ж", Label::DEFAULT_FONT, 32);
    Label* latin = Label::create("B", Label::DEFAULT_FONT, 32);
    engine::Image a = render(be, 48, 48), b = render(zhe, 48, 48), c = render(latin, 48, 48);
    // Both images are 48 × 48, so a difference can only come from the pixels, not from the size.
    EXPECT_NE(a.getPixels(), b.getPixels());
    EXPECT_GT(inkOf(a).pixels, 50);
    EXPECT_GT(inkOf(b).pixels, 50);
    EXPECT_GT(be->getContentSize().width, 10);
    EXPECT_GT(inkOf(c).pixels, 50);
}

TEST_F(LabelGLTest, AlignmentMovesLinesInsideTheBox) {
    struct Case {
        const char* name;
        TextHAlignment alignment;
        int expectedLeft, expectedRight;  // bounds of the ink's left edge
    };
    // The ranges leave room for the font's real widths. In a box of 200, centred text starts at 70
    // when 60 wide and nearer 100 the narrower it is; right-aligned text starts at 130 when 70
    // wide and at 190 when 10 wide.
    const Case cases[] = {
        {"left", TextHAlignment::Left, 0, 4},
        {"centre", TextHAlignment::Center, 70, 100},
        {"right", TextHAlignment::Right, 130, 190},
    };
    for (const Case& c : cases) {
        Label* label = Label::create("Hi", Label::DEFAULT_FONT, 20, 200, c.alignment);
        Ink ink = inkOf(render(label, 200, 30));
        EXPECT_GE(ink.minX, c.expectedLeft) << c.name;
        EXPECT_LE(ink.minX, c.expectedRight) << c.name;
    }
}

TEST_F(LabelGLTest, TintColoursTheText) {
    Label* label = Label::create("Ringshot", Label::DEFAULT_FONT, 24);
    label->setColor({238, 204, 102});
    engine::Image image = render(label, 160, 40);
    int matching = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 160; ++x) {
            engine::Rgba8 p = render_test::pixelAt(image, x, y);
            // Only fully covered pixels are compared, since the antialiased edges have a lower
            // alpha. The match is exact, so a tint off by one in any channel fails.
            if (p.a == 255 && p.r == 238 && p.g == 204 && p.b == 102) ++matching;
        }
    EXPECT_GT(matching, 30);
}

TEST_F(LabelGLTest, MissingFontWithoutTheSystemFallbackLogsOnceAndDrawsNothing) {
    testing_support::ScratchDir noFonts;
    // An empty folder takes the fallback away, so neither the named font nor a substitute can be
    // found.
    Label::setSystemFontFolder(noFonts.path());
    testing_support::LogCapture log;
    Label* label = Label::create("text", "Fonts/NoSuchFont.ttf", 20);
    Label* again = Label::create("more", "Fonts/NoSuchFont.ttf", 20);
    // Put back before anything is drawn: the label rendered below must stay blank even though the
    // fallback is available again.
    Label::setSystemFontFolder("/usr/share/fonts/truetype/dejavu");
    EXPECT_EQ(log.count("Fonts/NoSuchFont.ttf"), 1u);
    EXPECT_EQ(label->getLineCount(), 0u);
    EXPECT_EQ(inkOf(render(again, 40, 40)).pixels, 0);
}

TEST_F(LabelGLTest, MissingFontFallsBackToTheSystemDejaVuWithOneWarning) {
    Label::setSystemFontFolder("/usr/share/fonts/truetype/dejavu");  // announce afresh whatever ran before
    testing_support::LogCapture log;
    Label* regular = Label::create("text", "Fonts/Gone.ttf", 20);
    Label* bold = Label::create("bold", "Fonts/Gone-Bold.ttf", 20);
    Label* larger = Label::create("big", "Fonts/Gone.ttf", 30);
    EXPECT_EQ(log.count("instead"), 1u) << "one warning however many fonts and sizes fall back";
    // The one warning names the font that was asked for first. The bold path does not contain this
    // text, so it could not be what is counted here.
    EXPECT_EQ(log.count("Fonts/Gone.ttf"), 1u);
    for (Label* label : {regular, bold, larger}) {
        EXPECT_EQ(label->getLineCount(), 1u) << label->getString();
        EXPECT_GT(inkOf(render(label, 80, 50)).pixels, 20) << label->getString();
    }
}

TEST_F(LabelGLTest, NewlinesBreakLines) {
    Label* label = Label::create("one\ntwo\n\nfour", Label::DEFAULT_FONT, 16);
    // Three newlines make four lines. This is an ASSERT because the checks below index into the
    // lines and must not run on a shorter list.
    ASSERT_EQ(label->getLineCount(), 4u);
    EXPECT_EQ(label->getLines()[1], "two");
    EXPECT_EQ(label->getLines()[2], "");
}

}  // namespace
