/*
 * Checks a scrolling collection view from the outside: how it packs cells into rows, which cells
 * it keeps around while scrolling, and how touches turn into selection. A Grid feeds the view
 * counts, sizes and cells and records the selection reports that come back. Cells are cloned from
 * one TestItem template, whose counters show whether scrolling reuses them. The layout tests set
 * up the grid and the view, call reloadData and then read rows and positions; tests that run
 * frames or send touches add the view to the scene first. Item positions are top left corners,
 * with y pointing up.
 */
#include <algorithm>
#include <fstream>

#include "UI/CollectionView.h"
#include "UI/CollectionViewItem.h"
#include "UI/CollectionViewLayoutItem.h"
#include "engine/layout/LayoutReader.h"
#include "engine/render/Label.h"
#include "tests/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

using namespace engine;
using ui_test::Phase;

namespace {

/// A plain cell that counts its instances and remembers how it was last shown.
class TestItem : public CollectionViewItem {
public:
    static TestItem* create() { return createAndInit<TestItem>(); }
    // Static, so clones made inside the view are counted too. The values outlive a single test,
    // which is why SetUp resets them.
    static inline int alive = 0, made = 0;
    TestItem() {
        ++alive;
        ++made;
    }
    ~TestItem() override { --alive; }
    CollectionViewItem* createCloneInstance() const override { return create(); }
    // The flag is the look to show, not the selection itself: a pressed cell is given the opposite
    // of its selected state.
    void updateSelectionState(bool shownSelected, bool animated) override {
        shown = shownSelected;
        ++updates;
    }
    bool shown = false;
    int updates = 0;
    // Written by Grid::viewForItem whenever a cell is handed out, so a recycled cell that missed
    // that step would still carry its old number.
    unsigned index = 0;
};

// The fixture passes one Grid to the view as both data source and delegate, so what the view reads
// and what it reports sit together.
class Grid : public CollectionView::DataSource, public CollectionView::Delegate {
public:
    unsigned numberOfItems(CollectionView*) override { return count; }
    Size sizeForItem(CollectionView* view, unsigned index) override {
        // A negative width or height asks the view for its default in that dimension. With `sizes`
        // left empty, every cell gets the default size.
        return index < sizes.size() ? sizes[index] : Size(-1, -1);
    }
    CollectionViewItem* viewForItem(CollectionView* view, unsigned index) override {
        // The cast relies on SetUp having registered a TestItem as the template for "Cell".
        auto* item = static_cast<TestItem*>(view->getReusableItem("Cell"));
        item->index = index;
        return item;
    }
    void didSelectItem(CollectionView*, unsigned index) override {
        reports.push_back("select " + std::to_string(index));
    }
    void didDeselectItem(CollectionView*, unsigned index) override {
        reports.push_back("deselect " + std::to_string(index));
    }

    unsigned count = 0;
    std::vector<Size> sizes;
    std::vector<std::string> reports;
};

class CollectionViewTest : public ui_test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Reset before the template is created, so the template itself counts as one in both
        // numbers.
        TestItem::alive = TestItem::made = 0;
        view = CollectionView::create();
        view->setReuseTemplateItem(TestItem::create(), "Cell");
        view->setContentSize(Size(320, 480));
        view->setDataSource(&grid);
        view->setDelegate(&grid);
    }
    /// The level grid's settings.
    void levelGrid(unsigned count) {
        // The count and all settings are in place before reloadData, as the tests read the
        // resulting layout straight afterwards.
        grid.count = count;
        view->setDefaultItemSize(Size(50, 50));
        view->setInterItemSpacing(Size(6, 10));
        view->setContentMargin({20, 6, 6, 100});
        view->reloadData();
    }
    // A row ends where the next one starts, and the last row ends at the item count: with starts
    // {0, 5, 10} and 12 items, row 2 covers items 10 and 11. The row must exist, because
    // starts[row] is not range checked.
    std::vector<float> rowXs(unsigned row) {
        std::vector<float> xs;
        const auto& starts = view->getRowStarts();
        unsigned end = row + 1 < starts.size() ? starts[row + 1] : view->getItemCount();
        for (unsigned i = starts[row]; i < end; ++i) xs.push_back(view->getItemPosition(i).x);
        return xs;
    }
    /// The world point at the centre of item `index`.
    Vec2 centreOf(unsigned index) {
        Vec2 topLeft = view->getItemPosition(index);
        Size size = view->getItemSize(index);
        // The height is subtracted because the position is the top left corner and y points up.
        return view->getContainer()->localToWorld(topLeft + Vec2(size.width / 2, -size.height / 2));
    }

    Grid grid;
    CollectionView* view = nullptr;
};

// A size mismatch leaves this helper at once, which keeps expected[i] in range; the calling test
// still carries on. The tolerance absorbs float rounding in the computed gaps.
void expectNear(const std::vector<float>& actual, const std::vector<float>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-3) << "item " << i;
}

}  // namespace

TEST_F(CollectionViewTest, LevelGridLayout) {
    levelGrid(12);  // rows of 5, 5 and 2
    // Five cells end at 6 + 5 * 50 + 4 * 6 = 280, within the width of 320. A sixth would end at
    // 336, so it opens a new row.
    ASSERT_EQ(view->getRowStarts(), (std::vector<unsigned>{0, 5, 10}));
    // A full row is spread between the margins: (320 - 6 - 6 - 5 * 50) / 4 = 14.5 between cells, a
    // step of 64.5.
    expectNear(rowXs(0), {6, 70.5f, 135, 199.5f, 264});
    expectNear(rowXs(1), {6, 70.5f, 135, 199.5f, 264});
    // The short last row keeps the 14.5 gap of the rows above, so its cells stay in their columns.
    expectNear(rowXs(2), {6, 70.5f});
    // The rows alone need 20 + 3 * 50 + 2 * 10 + 100 = 290, less than the view's 480.
    const float height = view->getContainer()->getContentSize().height;
    EXPECT_EQ(height, 480) << "short content is as tall as the view";
    // Tops are measured from the container's bottom, so they fall by 60 per row: 50 of cell and 10
    // of spacing.
    expectNear(view->getRowTops(), {height - 20, height - 80, height - 140});
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0)) << "scrolled to the top";
}

TEST_F(CollectionViewTest, HundredLevelsMakeATallContainer) {
    scene->addChild(view);
    levelGrid(100);
    ASSERT_EQ(view->getRowStarts().size(), 20u);
    const float height = view->getContainer()->getContentSize().height;
    // Top margin, 19 row steps of 60, the last row's cells and the bottom margin: 1310 in all.
    EXPECT_EQ(height, 20 + 19 * 60 + 50 + 100);
    EXPECT_NEAR(view->getRowTops()[19], height - (20 + 19 * 60), 1e-3);
    // The top of the content shows at the most negative offset, here 480 - 1310 = -830; an offset
    // of 0 shows the bottom.
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 480 - height));
    frames(1);
    EXPECT_EQ(view->getVisibleIndices().front(), 0u);
}

TEST_F(CollectionViewTest, RowRulesForLoneCellsAndExactFits) {
    struct Case {
        const char* name;
        bool alignLeft;
        Size spacing;
        // In the order top, left, right, bottom.
        CollectionView::Margin margin;
        std::vector<Size> sizes;
        std::vector<unsigned> rowStarts;
        std::vector<float> xs;
    };
    // Packing tests a cell's right edge against the full width using plain spacing; spreading then
    // uses the width between the margins. In the last case 150 + 10 + 160 = 320 fits, but the
    // right margin leaves 310 for 310 of cells, so the gap shrinks to 0 and the second cell starts
    // at 150. Without align left, the last row is spread like the others: two cells land at 6 and
    // 320 - 6 - 50 = 264.
    const Case cases[] = {
        {"one row with align left keeps plain spacing",
         true,
         {6, 10},
         {20, 6, 6, 100},
         {{50, 50}, {50, 50}, {50, 50}},
         {0},
         {6, 62, 118}},
        {"lone cell at the left margin", true, {6, 10}, {20, 6, 6, 100}, {{50, 50}}, {0}, {6}},
        {"lone cell centred without align left", false, {6, 10}, {20, 6, 6, 100}, {{50, 50}}, {0}, {135}},
        {"last row spread without align left",
         false,
         {6, 10},
         {20, 6, 6, 100},
         std::vector<Size>(7, Size(50, 50)),
         {0, 5},
         {6, 70.5f, 135, 199.5f, 264, 6, 264}},
        {"right edge exactly on the width still fits",
         true,
         {10, 0},
         {0, 0, 0, 0},
         {{150, 40}, {160, 40}, {10, 40}},
         {0, 2},
         {0, 160, 0}},
        {"0.001 more opens a row",
         true,
         {10, 0},
         {0, 0, 0, 0},
         {{150, 40}, {160.001f, 40}, {10, 40}},
         {0, 1},
         {0, 0, 170.001f}},
        {"packing ignores the right margin: negative gap",
         true,
         {10, 0},
         {0, 0, 10, 0},
         {{150, 40}, {160, 40}, {10, 40}},
         {0, 2},
         {0, 150, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One view serves all cases, so each case sets every value its layout depends on. The
        // sizes are all positive, so the default size plays no part.
        grid.count = static_cast<unsigned>(c.sizes.size());
        grid.sizes = c.sizes;
        view->setAlignLeft(c.alignLeft);
        view->setInterItemSpacing(c.spacing);
        view->setContentMargin(c.margin);
        view->reloadData();
        EXPECT_EQ(view->getRowStarts(), c.rowStarts);
        std::vector<float> xs;
        for (unsigned i = 0; i < view->getItemCount(); ++i) xs.push_back(view->getItemPosition(i).x);
        expectNear(xs, c.xs);
    }
}

// The default replaces each dimension on its own: {-1, 30} with a default of 40 by 45 becomes 40
// by 30.
TEST_F(CollectionViewTest, NegativeSizesMeanTheDefault) {
    grid.count = 2;
    grid.sizes = {{-1, 30}, {70, -1}};
    view->setDefaultItemSize(Size(40, 45));
    view->reloadData();
    EXPECT_EQ(view->getItemSize(0), Size(40, 30));
    EXPECT_EQ(view->getItemSize(1), Size(70, 45));
}

TEST_F(CollectionViewTest, HitTestFindsCellsButNotGaps) {
    levelGrid(12);
    const float height = view->getContainer()->getContentSize().height;
    struct Case {
        const char* name;
        Vec2 point;
        int expected;
    };
    // With a height of 480, the first cell spans x 6 to 56 and y 410 to 460. The gap point at x 60
    // lies before the next cell at 70.5, and the last row ends at y 290, above the point at 230.
    const Case cases[] = {
        {"first cell", {30, height - 40}, 0},           {"second row, third column", {160, height - 100}, 7},
        {"horizontal gap", {60, height - 40}, -1},      {"top margin", {30, height - 10}, -1},
        {"below the last row", {30, height - 250}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view->getItemAtPosition(c.point), c.expected);
    }
}

TEST_F(CollectionViewTest, ScrollingEndToEndRecyclesCells) {
    scene->addChild(view);
    levelGrid(100);
    frames(1);
    const size_t screenful = view->getVisibleIndices().size();
    // At the top, eight rows begin within the 480 visible points (20 + 7 * 60 = 440), which makes
    // 40 cells; the bounds leave some slack around that.
    EXPECT_GT(screenful, 20u);
    EXPECT_LE(screenful, 50u);
    size_t most = 0;
    // The smallest offset, which shows the first rows. Rising to 0 therefore scrolls towards the
    // last item.
    const float bottom = view->minContainerOffset().y;
    for (float y = bottom; y <= 0.0f; y += 7.5f) {
        view->setContentOffset(Vec2(0, y));
        frames(1);
        most = std::max(most, view->getContainer()->getChildrenCount());
        EXPECT_LE(static_cast<size_t>(TestItem::alive), 2 * screenful + 1)
            << "at offset " << y;  // + the template
    }
    // The way back uses another step and stops at -819, 11 points short of the top, so the final
    // check sees cells that have been through both directions.
    for (float y = 0.0f; y >= bottom; y -= 13.0f) {
        view->setContentOffset(Vec2(0, y));
        frames(1);
        most = std::max(most, view->getContainer()->getChildrenCount());
    }
    EXPECT_LE(most, 2 * screenful);
    EXPECT_LE(static_cast<size_t>(TestItem::made), 2 * screenful + 1) << "cells are reused, not rebuilt";
    // Every visible cell shows its own index at its own place.
    for (unsigned index : view->getVisibleIndices()) {
        // The index tells which item the cell was last filled for, and the position tells where it
        // was put; a recycled cell needs both updated.
        auto* item = static_cast<TestItem*>(view->getItemIfVisible(index));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->index, index);
        EXPECT_EQ(item->getPosition(), view->getItemPosition(index));
    }
}

TEST_F(CollectionViewTest, TapsSelectAndDeselectInOrder) {
    scene->addChild(view);
    levelGrid(12);
    frames(2);
    auto tap = [this](unsigned index) {
        touch(Phase::Began, centreOf(index));
        touch(Phase::Ended, centreOf(index));
    };
    tap(3);
    tap(3);
    tap(3);
    tap(8);
    // A tap on the selected cell clears it. Tapping another cell reports the old one's deselection
    // before the new selection.
    EXPECT_EQ(grid.reports,
              (std::vector<std::string>{"select 3", "deselect 3", "select 3", "deselect 3", "select 8"}));
    EXPECT_EQ(view->getSelectedIndices(), std::vector<unsigned>{8});
    EXPECT_TRUE(static_cast<TestItem*>(view->getItemIfVisible(8))->shown);
    EXPECT_FALSE(static_cast<TestItem*>(view->getItemIfVisible(3))->shown);
}

TEST_F(CollectionViewTest, DragBeyondTheTapDistanceDoesNotSelect) {
    struct Case {
        const char* name;
        float distance;
        bool selects;
    };
    const Case cases[] = {{"22 points is a tap", 22, true}, {"23 points is a drag", 23, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The drag scrolls the content, so each case starts with a new view at the top. The shared
        // grid keeps its reports and has to be cleared by hand.
        scene->removeAllChildren();
        view = CollectionView::create();
        view->setReuseTemplateItem(TestItem::create(), "Cell");
        view->setContentSize(Size(320, 480));
        view->setDataSource(&grid);
        view->setDelegate(&grid);
        grid.reports.clear();
        scene->addChild(view);
        levelGrid(100);
        frames(2);
        // From the lower part of cell 2 straight up; the content follows the finger.
        Vec2 start = centreOf(2) - Vec2(0, 20);
        // The start is 5 points above the cell's lower edge, so even 23 points further up is still
        // within the cell's 50. Only the distance can decide the outcome.
        touch(Phase::Began, start);
        touch(Phase::Moved, start + Vec2(0, c.distance / 2));
        touch(Phase::Moved, start + Vec2(0, c.distance));
        touch(Phase::Ended, start + Vec2(0, c.distance));
        EXPECT_EQ(grid.reports,
                  c.selects ? std::vector<std::string>{"select 2"} : std::vector<std::string>{});
    }
}

TEST_F(CollectionViewTest, PressedCellShowsTheOppositeOfItsSelection) {
    scene->addChild(view);
    levelGrid(12);
    frames(2);
    auto* cell = static_cast<TestItem*>(view->getItemIfVisible(4));
    ASSERT_TRUE(cell);
    touch(Phase::Began, centreOf(4));
    EXPECT_TRUE(cell->isHighlighted());
    EXPECT_TRUE(cell->shown) << "an unselected cell under the finger looks selected";
    touch(Phase::Cancelled, centreOf(4));
    EXPECT_FALSE(cell->isHighlighted()) << "a cancelled touch leaves no cell pressed";
    EXPECT_FALSE(cell->shown);
    // This call accounts for "select 4" in the reports below; the tap that follows adds "deselect
    // 4". The cancelled touch added nothing.
    view->selectItem(4, true);
    touch(Phase::Began, centreOf(4));
    EXPECT_FALSE(cell->shown) << "a selected cell under the finger looks normal";
    // The release ends the highlight and the selection together, so the look stays unselected.
    touch(Phase::Ended, centreOf(4));
    EXPECT_FALSE(cell->shown);
    EXPECT_EQ(grid.reports, (std::vector<std::string>{"select 4", "deselect 4"}));
}

TEST_F(CollectionViewTest, CellScrolledBackInShowsTheCurrentSelection) {
    scene->addChild(view);
    levelGrid(100);
    frames(2);
    view->selectItem(1);
    touch(Phase::Began, centreOf(1));  // highlighted while it scrolls away
    const float top = view->getContentOffset().y;
    // Item 1 sits in the first row, so 600 points carry it out of the 480 point view while it is
    // still pressed.
    view->setContentOffset(Vec2(0, top + 600));
    frames(2);
    EXPECT_EQ(view->getItemIfVisible(1), nullptr);
    // No cell shows item 1 now, yet the highlight must still be forgotten, or the cell would
    // return looking pressed.
    touch(Phase::Cancelled, centreOf(1));
    view->setContentOffset(Vec2(0, top));
    frames(2);
    // Looked up again, since the cell that now shows item 1 need not be the object that showed it
    // before.
    auto* cell = static_cast<TestItem*>(view->getItemIfVisible(1));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->isSelected());
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_TRUE(cell->shown);
}

TEST_F(CollectionViewTest, ReusableItemWithoutTemplateIsAnAssertion) {
    // Capturing has to begin before the call that logs.
    testing_support::LogCapture log;
    EXPECT_EQ(view->getReusableItem("Unknown"), nullptr);
    EXPECT_TRUE(log.contains("register a reuse template for every identifier"));
}

TEST_F(CollectionViewTest, LayoutItemsKeepMembersAndShowSelectionWithTimelines) {
    testing_support::ScratchDir dir;
    const std::string path = dir.file("Cell.ccbi");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(path) << ui_test::document(R"({"class": "CollectionViewLayoutItem", "children": [
        {"class": "Label", "member": "LevelNumberLabel", "name": "Number", "position": ["50%", "50%"]}]})",
                                             R"([
        {"name": "Normal", "length": 0, "tracks": [{"node": "Number", "property": "scale", "keyframes": [{"time": 0, "value": 1}]}]},
        {"name": "Selected", "length": 0, "tracks": [{"node": "Number", "property": "scale", "keyframes": [{"time": 0, "value": 1.3}]}]}])");
    RefPtr<CollectionViewLayoutItem> item = CollectionViewLayoutItem::createFromLayout(path, Size(50, 50));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->getContentSize(), Size(50, 50));
    auto* label = dynamic_cast<Label*>(item->getMember("LevelNumberLabel"));
    ASSERT_TRUE(label);
    // The 50% position resolves against the 50 by 50 size passed to createFromLayout.
    EXPECT_EQ(label->getPosition(), Vec2(25, 25));
    item->setReuseIdentifier("LevelItem");
    RefPtr<CollectionViewItem> copy = item->clone();
    ASSERT_TRUE(dynamic_cast<CollectionViewLayoutItem*>(copy.get()));
    EXPECT_EQ(copy->getReuseIdentifier(), "LevelItem");
    // The clone has its own label, so changing one cell's text or scale leaves the other alone.
    EXPECT_NE(static_cast<CollectionViewLayoutItem*>(copy.get())->getMember("LevelNumberLabel"), label);
    // Both timelines have length 0 and the change is not animated, so the scale is final without
    // running a frame.
    item->updateSelectionState(true, false);
    EXPECT_NEAR(label->getScale(), 1.3f, 1e-4);
    item->updateSelectionState(false, false);
    EXPECT_NEAR(label->getScale(), 1.0f, 1e-4);
}
