// The atlas packer on plain data: cells apart with their gap, freed space placed again, the page
// whole again once empty, regions placed from the top clear of the shelves.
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

/// A region's pixels (the gap left out).
struct Region {
    int x0, y0, x1, y1;
};

bool apart(const Region& a, const Region& b) {
    const int g = AtlasPacker::GAP;
    return a.x1 + g <= b.x0 || b.x1 + g <= a.x0 || a.y1 + g <= b.y0 || b.y1 + g <= a.y0;
}

TEST(AtlasPackerTest, RegionsFromTheTopStayClearOfTheShelvesAndTheShelvesOfThem) {
    // Images go down from the top-right corner and stay; rings churn on the shelves below.
    AtlasPacker packer(1024);
    std::vector<std::pair<AtlasPacker::Cell, bool>> live;  // cell, from the top
    const int topSizes[][2] = {{100, 100}, {40, 30}, {90, 60}, {120, 20}, {30, 30}};
    const int bottomSizes[][2] = {{200, 150}, {150, 200}, {300, 90}, {64, 64}};
    for (int round = 0; round < 4; ++round) {
        for (const auto& size : bottomSizes)
            if (auto cell = packer.place(size[0], size[1])) live.push_back({*cell, false});
        if (auto cell = packer.placeFromTop(topSizes[round][0], topSizes[round][1]))
            live.push_back({*cell, true});
        // Every other ring goes again.
        for (size_t i = 0; i < live.size(); i += 2)
            if (!live[i].second) {
                packer.release(live[i].first);
                live.erase(live.begin() + long(i));
            }
    }
    size_t tops = 0;
    std::vector<Region> regions;
    for (const auto& [cell, top] : live) {
        tops += top;
        regions.push_back({cell.x, cell.y, cell.x + cell.width, cell.y + cell.height});
        EXPECT_GE(cell.x, 0);
        EXPECT_GE(cell.y, 0);
        EXPECT_LE(cell.x + cell.width, 1024);
        EXPECT_LE(cell.y + cell.height, 1024);
    }
    ASSERT_GE(tops, 3u);
    for (size_t i = 0; i < regions.size(); ++i)
        for (size_t j = 0; j < i; ++j) EXPECT_TRUE(apart(regions[i], regions[j])) << i << " and " << j;
    // Giving everything back gives the whole page back.
    for (const auto& [cell, top] : live) top ? packer.releaseFromTop(cell) : packer.release(cell);
    EXPECT_EQ(packer.getFreePixels(), size_t(1024) * 1024);
    EXPECT_TRUE(packer.isEmpty());
}

TEST(AtlasPackerTest, ATallRegionStillFitsBesideTheRegionsFromTheTop) {
    // What comes from the top takes its own corner, not a whole band of the page.
    AtlasPacker packer(512);
    const auto image = packer.placeFromTop(100, 100);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->x + image->width, 512);
    EXPECT_EQ(image->y + image->height, 512);
    const auto tall = packer.place(400, 500);
    ASSERT_TRUE(tall);
    EXPECT_TRUE(apart({tall->x, tall->y, tall->x + 400, tall->y + 500},
                      {image->x, image->y, image->x + 100, image->y + 100}));
    // A region that would reach into the corner is refused rather than overlapping it.
    EXPECT_FALSE(packer.place(100, 480));
    EXPECT_TRUE(packer.place(100, 400)) << "beside the tall one, under the corner";
}

}  // namespace
