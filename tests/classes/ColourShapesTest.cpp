// Colour-blind shapes without GL: one symbol per colour, none like another however turned, and
// the setting (off by default, stored by the switch, `--shapes` only for the run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Classes/ColourShapes.h"
#include "Support/net/AppSettings.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "tests/TestSupport.h"

using ColourShapes::Symbol;
using engine::Vec2;

namespace {

constexpr int kGrid = 48;
constexpr float kSize = 32;  // points across; one grid cell a point

/// Cells of the grid (centred on the origin) that the symbol covers, turned by `radians`.
std::vector<bool> coverage(Symbol symbol, float radians) {
    const auto pieces = ColourShapes::outline(symbol, kSize);
    std::vector<bool> cells(kGrid * kGrid, false);
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            // Turning the point the other way is turning the symbol this way.
            const Vec2 p = Vec2(float(x) - kGrid / 2 + 0.5f, float(y) - kGrid / 2 + 0.5f).rotated(-radians);
            for (const auto& piece : pieces) {
                bool positive = false, negative = false;
                for (size_t i = 0; i < piece.size(); ++i) {
                    const Vec2 a = piece[i], b = piece[(i + 1) % piece.size()];
                    const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
                    positive = positive || cross > 0;
                    negative = negative || cross < 0;
                }
                if (!(positive && negative)) {
                    cells[size_t(y * kGrid + x)] = true;
                    break;
                }
            }
        }
    return cells;
}

int count(const std::vector<bool>& cells) {
    return int(std::count(cells.begin(), cells.end(), true));
}

}  // namespace

TEST(ColourShapesTest, EveryColourHasItsOwnSymbol) {
    std::set<Symbol> symbols;
    std::set<std::string> names;
    for (int colour = 0; colour < 6; ++colour) {
        symbols.insert(ColourShapes::forColour(colour));
        names.insert(ColourShapes::nameOf(ColourShapes::forColour(colour)));
    }
    EXPECT_EQ(symbols.size(), 6u);
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(ColourShapes::forColour(6), ColourShapes::forColour(0)) << "past the palette the symbols repeat";
}

TEST(ColourShapesTest, NoTwoSymbolsMatchHoweverTheRingIsTurned) {
    // Rings turn, so a square must not be a turned diamond: compare every pair at every turn.
    constexpr float kPi = 3.14159265358979f;
    for (int a = 0; a < ColourShapes::SYMBOL_COUNT; ++a) {
        const std::vector<bool> first = coverage(Symbol(a), 0);
        ASSERT_GT(count(first), 60) << ColourShapes::nameOf(Symbol(a)) << " covers something";
        for (int b = a + 1; b < ColourShapes::SYMBOL_COUNT; ++b) {
            int closest = kGrid * kGrid;
            for (int step = 0; step < 72; ++step) {
                const std::vector<bool> second = coverage(Symbol(b), 2 * kPi * float(step) / 72);
                int differ = 0;
                for (size_t i = 0; i < first.size(); ++i) differ += first[i] != second[i];
                closest = std::min(closest, differ);
            }
            // A fifth of the smaller symbol at the least: more than the blur of a small mark.
            const int smaller = std::min(count(first), count(coverage(Symbol(b), 0)));
            EXPECT_GT(closest * 5, smaller) << ColourShapes::nameOf(Symbol(a)) << " vs "
                                            << ColourShapes::nameOf(Symbol(b));
        }
    }
}

TEST(ColourShapesTest, LightColoursGetInkDarkOnesACutOut) {
    struct Case {
        engine::Rgb8 colour;
        bool cutOut;
    };
    // The shipped palette, lightest first.
    const Case cases[] = {{{0xEE, 0xCC, 0x66}, false}, {{0xEE, 0x99, 0xAA}, false}, {{0x66, 0x99, 0xCC}, false},
                          {{0x99, 0x77, 0x00}, true},  {{0x99, 0x44, 0x55}, true},  {{0x00, 0x44, 0x88}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(ColourShapes::cutsOut(c.colour), c.cutOut) << int(c.colour.r) << "," << int(c.colour.g);
}

TEST(ColourShapesTest, MarksStandAlongTheRingWithOneAtTheTop) {
    struct Case {
        float inner, outer;
    };
    for (const Case& c : {Case{82, 102}, Case{32, 42}, Case{200, 230}}) {
        const std::vector<float> angles = ColourShapes::markAngles(c.inner, c.outer);
        ASSERT_FALSE(angles.empty());
        EXPECT_FLOAT_EQ(angles[0], 3.14159265f / 2) << "every arc is cut centred on the top";
        const float middle = (c.inner + c.outer) / 2, size = ColourShapes::markSize(c.outer - c.inner);
        EXPECT_LE(size, c.outer - c.inner) << "a mark stays inside its ring";
        if (angles.size() > 1) {
            EXPECT_GT((angles[1] - angles[0]) * middle, 2 * size) << "marks do not crowd";
        }
    }
}

TEST(ColourShapesTest, OffByDefaultStoredByTheSwitchAndOnForOneRunByTheFlag) {
    testing_support::ScratchDir scratch;
    engine::Files* files = engine::Files::getInstance();
    const std::string saved = files->writableFolder();
    files->setWritableFolder(scratch.path());
    engine::UserDefaults::getInstance()->reload();
    auto stored = [] {
        return engine::UserDefaults::getInstance()->getBoolForKey(AppSettings::SHAPES_ENABLED_KEY, false);
    };

    EXPECT_FALSE(ColourShapes::isOn());
    ColourShapes::setOnForThisRun(true);
    EXPECT_TRUE(ColourShapes::isOn());
    EXPECT_FALSE(stored()) << "the flag stores nothing";
    ColourShapes::toggleStored();
    EXPECT_FALSE(ColourShapes::isOn()) << "the switch turns off what is on, the flag's run included";
    EXPECT_FALSE(stored());
    ColourShapes::toggleStored();
    EXPECT_TRUE(ColourShapes::isOn());
    EXPECT_TRUE(stored());
    engine::UserDefaults::getInstance()->reload();
    EXPECT_TRUE(ColourShapes::isOn()) << "kept for the next launch";
    ColourShapes::toggleStored();

    files->setWritableFolder(saved);
    engine::UserDefaults::getInstance()->reload();
}
