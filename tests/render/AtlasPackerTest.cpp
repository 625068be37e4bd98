// The atlas packer on plain data: cells apart with their gap, freed space placed again, the page
// whole again once empty.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/render/AtlasPacker.h"

namespace {

using engine::AtlasPacker;

bool overlap(const AtlasPacker::Cell& a, const AtlasPacker::Cell& b) {
    return a.x < b.x + b.cellWidth && b.x < a.x + a.cellWidth && a.y < b.y + b.cellHeight &&
           b.y < a.y + a.cellHeight;
}

TEST(AtlasPackerTest, CellsStayApartOnThePageWithTheirGap) {
    AtlasPacker packer(512);
    std::vector<AtlasPacker::Cell> cells;
    const int sizes[][2] = {{200, 100}, {90, 250}, {300, 30}, {64, 64}, {140, 140}, {33, 77}, {250, 90}};
    for (int round = 0; round < 3; ++round)
        for (const auto& size : sizes)
            if (auto cell = packer.place(size[0], size[1])) cells.push_back(*cell);
    ASSERT_GE(cells.size(), 8u);
    size_t held = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const AtlasPacker::Cell& c = cells[i];
        EXPECT_GE(c.x, 0);
        EXPECT_GE(c.y, 0);
        EXPECT_LE(c.x + c.cellWidth, 512);
        EXPECT_LE(c.y + c.cellHeight, 512);
        // The gap is left out only against the page's edge.
        EXPECT_TRUE(c.cellWidth == c.width + AtlasPacker::GAP || c.x + c.cellWidth == 512) << i;
        EXPECT_TRUE(c.cellHeight == c.height + AtlasPacker::GAP || c.y + c.cellHeight == 512) << i;
        EXPECT_GE(c.cellWidth, c.width);
        EXPECT_GE(c.cellHeight, c.height);
        held += size_t(c.cellWidth) * size_t(c.cellHeight);
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(overlap(c, cells[j])) << i << " and " << j;
    }
    EXPECT_EQ(packer.getFreePixels(), size_t(512) * 512 - held);
}

TEST(AtlasPackerTest, FreedSpaceIsPlacedAgain) {
    struct Case {
        const char* name;
        int released;  // which of the nine cells of a full page goes
        int width, height;
    };
    const Case cases[] = {
        {"the same size in the first cell", 0, 168, 168},
        {"a smaller region in the middle cell", 4, 100, 60},
        {"the same size in the last cell", 8, 168, 168},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtlasPacker packer(512);  // three cells of 168 + 2 a row
        std::vector<AtlasPacker::Cell> cells;
        while (auto cell = packer.place(168, 168)) cells.push_back(*cell);
        ASSERT_EQ(cells.size(), 9u);
        EXPECT_FALSE(packer.fits(c.width, c.height));
        packer.release(cells[size_t(c.released)]);
        ASSERT_TRUE(packer.fits(c.width, c.height));
        std::optional<AtlasPacker::Cell> again = packer.place(c.width, c.height);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->x, cells[size_t(c.released)].x);
        EXPECT_EQ(again->y, cells[size_t(c.released)].y);
        for (size_t i = 0; i < cells.size(); ++i) {
            if (int(i) == c.released) continue;
            EXPECT_FALSE(overlap(*again, cells[i])) << i;
        }
    }
}

TEST(AtlasPackerTest, ReleasingEveryCellGivesTheWholePageBack) {
    AtlasPacker packer(1024);
    std::vector<AtlasPacker::Cell> cells;
    for (int i = 0; i < 40; ++i)
        if (auto cell = packer.place(40 + (i * 37) % 200, 30 + (i * 53) % 170)) cells.push_back(*cell);
    ASSERT_GT(cells.size(), 10u);
    EXPECT_FALSE(packer.isEmpty());
    // Out of order, as rings leave a cache.
    for (size_t i = 0; i < cells.size(); i += 2) packer.release(cells[i]);
    for (size_t i = 1; i < cells.size(); i += 2) packer.release(cells[i]);
    EXPECT_TRUE(packer.isEmpty());
    EXPECT_EQ(packer.getFreePixels(), size_t(1024) * 1024);
    EXPECT_TRUE(packer.fits(1024, 1024)) << "one region the size of the page";
}

TEST(AtlasPackerTest, RefusesWhatCannotBePlaced) {
    AtlasPacker packer(256);
    EXPECT_FALSE(packer.place(0, 10));
    EXPECT_FALSE(packer.place(10, -1));
    EXPECT_FALSE(packer.place(257, 10));
    ASSERT_TRUE(packer.place(256, 256));
    EXPECT_FALSE(packer.place(1, 1)) << "the page is full";
    EXPECT_EQ(packer.getFreePixels(), 0u);
}

}  // namespace
