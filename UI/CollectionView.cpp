// The collection view.
//
// [SECTION] Implementation state
// [SECTION] Layout (rows, justification, visible rows)
// [SECTION] Cells (refresh, recycling)
// [SECTION] Selection and highlights
// [SECTION] CollectionView
#include "UI/CollectionView.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <unordered_map>

#include "UI/CollectionViewItem.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Touch.h"

using namespace engine;

// [SECTION] Implementation state

struct CollectionView::Implementation {
    explicit Implementation(CollectionView* owner) : view(owner) {}

    bool alignLeft = true;
    CollectionView* view;
    Delegate* delegate = nullptr;
    DataSource* dataSource = nullptr;
    std::vector<unsigned> selectedIndices;
    // Touch id to the index it presses, so that a release finds the cell its own touch
    // highlighted.
    std::map<int, unsigned> highlights;
    Margin contentMargin;
    Size interItemSpacing;
    Size defaultItemSize = DEFAULT_ITEM_SIZE;
    // Index of the first item in each row, ascending; a row ends where the next one starts, the
    // last at the item count.
    std::vector<unsigned> rowStarts;
    // Runs parallel to rowStarts and descends, since y grows upwards; the bisections below depend
    // on that order.
    std::vector<float> rowTops;
    std::vector<Size> itemSizes;
    // Top-left corners of the items in the container's space.
    std::vector<Vec2> itemPositions;
    std::unordered_map<std::string, RefPtr<CollectionViewItem>> reuseTemplates;
    std::map<std::string, std::vector<RefPtr<CollectionViewItem>>> reuseQueues;
    // Ascending and parallel to visibleItems: visibleItem() bisects here and uses the position
    // found to index the cells.
    std::vector<unsigned> visibleIndices;
    std::vector<RefPtr<CollectionViewItem>> visibleItems;
    // Scratch lists kept between refreshes so a steady scroll does not allocate.
    std::vector<unsigned> needed, freed;
    std::vector<RefPtr<CollectionViewItem>> nextItems;

    bool isSelected(unsigned index) const {
        return std::find(selectedIndices.begin(), selectedIndices.end(), index) != selectedIndices.end();
    }
    CollectionViewItem* visibleItem(unsigned index) const {
        auto it = std::lower_bound(visibleIndices.begin(), visibleIndices.end(), index);
        if (it == visibleIndices.end() || *it != index) return nullptr;
        return visibleItems[static_cast<size_t>(it - visibleIndices.begin())].get();
    }

    void updatePositions();
    /// [first, last] rows on screen; false when none.
    bool getVisibleRows(size_t& first, size_t& last) const;
    void updateVisibleItems();
    void freeItems(const std::vector<unsigned>& indices);
    int getItemAtPosition(Vec2 point) const;
};

// [SECTION] Layout (rows, justification, visible rows)

void CollectionView::Implementation::updatePositions() {
    // Packs items into rows with y measured down from the top, spreads each row's spare width,
    // then flips y once the content height is known.
    const float W = view->getViewSize().width, H = view->getViewSize().height;
    itemPositions.clear();
    rowStarts.clear();
    rowTops.clear();
    if (!itemSizes.empty()) {
        // Item sizes survive this early return, so a later layout with a real width can still
        // place them.
        if (W < 1) return;
        // Pack rows; the right margin is not consulted here, so justification may pull a full
        // row together (negative gap) until its last cell ends at W − right margin.
        float x = 0, y = contentMargin.top, rowHeight = 0;
        // With W = 320, left margin 10, spacing 10 and items 100 wide, x reaches 110, then 220,
        // then 330, which is over 320, so the third item starts a new row.
        for (size_t i = 0; i < itemSizes.size(); ++i) {
            const float w = itemSizes[i].width, h = itemSizes[i].height;
            x = x + interItemSpacing.width + w;
            // The i == 0 test opens the first row whatever the item's width, so every row holds at
            // least one item.
            if (x > W || i == 0) {
                rowStarts.push_back(static_cast<unsigned>(i));
                x = contentMargin.left + w;
                if (i != 0) y = y + rowHeight + interItemSpacing.height;
                rowHeight = h;
            } else {
                rowHeight = std::max(rowHeight, h);
            }
            itemPositions.emplace_back(x - w, y);
        }

        float gap = 0;  // of the last row with more than one item
        for (size_t r = 0; r < rowStarts.size(); ++r) {
            const size_t first = rowStarts[r];
            const size_t end = r + 1 < rowStarts.size() ? rowStarts[r + 1] : itemSizes.size();
            const size_t count = end - first;
            // A lone item has no gap to share out, and count - 1 below would be a zero divisor.
            if (count == 1) {
                itemPositions[first].x = alignLeft ? contentMargin.left : (W - itemSizes[first].width) * 0.5f;
                continue;
            }
            const size_t last = end - 1;
            const float rowWidth = itemPositions[last].x + itemSizes[last].width - itemPositions[first].x;
            // Two items at 10 and 120, each 100 wide, span 210; with W = 320 and side margins of
            // 10 the gap is 90, so the second moves to 210 and ends at 310. Three items of 95 span
            // 305 and get (320 - 305 - 20) / 2 = -2.5.
            float rowGap =
                (W - rowWidth - contentMargin.right - contentMargin.left) / static_cast<float>(count - 1);
            // With align left the last row keeps the columns of the rows above.
            if (alignLeft && r + 1 == rowStarts.size()) rowGap = gap;
            for (size_t j = 0; j < count; ++j) itemPositions[first + j].x += rowGap * static_cast<float>(j);
            // Rows with one item skip this, so the last row can inherit from further up; a grid of
            // one row inherits 0.
            gap = rowGap;
        }

        // At least the view's height, so a short grid hangs from the top. With H = 480 and rows
        // needing 230, an item 10 below the top gets y = 480 - 10 = 470.
        const float contentHeight = std::max(H, y + rowHeight + contentMargin.bottom);
        view->getContainer()->setContentSize(Size(W, contentHeight));
        for (auto& position : itemPositions) position.y = contentHeight - position.y;
        for (unsigned start : rowStarts) rowTops.push_back(itemPositions[start].y);
    } else {
        // An empty grid is as tall as the view, so nothing scrolls.
        view->getContainer()->setContentSize(Size(W, H));
    }
    updateVisibleItems();
}

// Compares row tops with the view's edges in the container's space. With tops 470, 360 and 250, a
// top edge at 400 and a bottom edge at 200, aboveTop is 1 and reachingBottom is 3, so rows 0 to 2
// are answered.
bool CollectionView::Implementation::getVisibleRows(size_t& first, size_t& last) const {
    if (rowTops.empty()) return false;
    Node* container = view->getContainer();
    const float H = view->getViewSize().height;
    const float yBottom = container->worldToLocal(view->localToWorld(Vec2(0, 0))).y;
    const float yTop = container->worldToLocal(view->localToWorld(Vec2(0, H))).y;
    // Row tops descend, so "above a line" is a prefix: bisect for its length.
    auto above = [&](float line, bool inclusive) {
        return static_cast<size_t>(
            std::partition_point(rowTops.begin(), rowTops.end(),
                                 [&](float top) { return inclusive ? top >= line : top > line; }) -
            rowTops.begin());
    };
    const size_t aboveTop = above(yTop, false);
    const size_t reachingBottom = above(yBottom, true);
    if (reachingBottom == 0) return false;
    // The last row starting above the top edge may still reach into the view, so it is included
    // without testing its height.
    first = aboveTop > 0 ? aboveTop - 1 : 0;
    last = reachingBottom - 1;
    return last >= first;
}

// Takes a point in the container's space, picks the lowest row whose top is at or above it, then
// tests that row's items one by one. Margins and gaps answer -1.
int CollectionView::Implementation::getItemAtPosition(Vec2 point) const {
    if (rowTops.empty()) return -1;
    const size_t atOrAbove = static_cast<size_t>(
        std::partition_point(rowTops.begin(), rowTops.end(), [&](float top) { return top >= point.y; }) -
        rowTops.begin());
    const size_t row = atOrAbove > 0 ? atOrAbove - 1 : 0;
    const size_t end = row + 1 < rowStarts.size() ? rowStarts[row + 1] : itemPositions.size();
    for (size_t i = rowStarts[row]; i < end; ++i) {
        const Vec2& p = itemPositions[i];
        const Size& s = itemSizes[i];
        // Positions are top-left corners while the rectangle starts at the bottom, hence p.y -
        // s.height.
        if (Rect(p.x, p.y - s.height, s.width, s.height).containsPoint(point)) return static_cast<int>(i);
    }
    return -1;
}

// [SECTION] Cells (refresh, recycling)

void CollectionView::Implementation::updateVisibleItems() {
    // Works out the wanted indices, frees the cells that left, then keeps or requests a cell for
    // each index. visibleItem() reads the current lists throughout, so the new ones are swapped in
    // only at the end.
    needed.clear();
    size_t firstRow = 0, lastRow = 0;
    if (getVisibleRows(firstRow, lastRow)) {
        const unsigned begin = rowStarts[firstRow];
        const unsigned end =
            lastRow + 1 < rowStarts.size() ? rowStarts[lastRow + 1] : static_cast<unsigned>(itemSizes.size());
        for (unsigned i = begin; i < end; ++i) needed.push_back(i);
    }

    freed.clear();
    // Both lists must ascend for this. With 0 to 5 visible and 3 to 8 needed, 0, 1 and 2 are
    // freed.
    std::set_difference(visibleIndices.begin(), visibleIndices.end(), needed.begin(), needed.end(),
                        std::back_inserter(freed));
    // Comes before viewForItem() so that cells scrolled off can be reused for the rows scrolled in
    // during the same refresh.
    if (!freed.empty()) freeItems(freed);

    nextItems.clear();
    size_t kept = 0;
    for (unsigned index : needed) {
        CollectionViewItem* cell = visibleItem(index);
        if (!cell && dataSource) cell = dataSource->viewForItem(view, index);
        ENGINE_ASSERT(cell || !dataSource, "viewForItem must answer a cell for every index");
        if (!cell) continue;
        // A recycled cell still carries the position, size and state of its former index, so these
        // are set before it joins the container.
        if (!cell->getParent()) {
            cell->setAnchorPoint(Vec2(0, 1));
            cell->setPosition(itemPositions[index]);
            cell->setContentSize(itemSizes[index]);
            const bool selected = isSelected(index);
            if (cell->isSelected() != selected) {
                cell->setSelected(selected);
                cell->_updateSelectionState(false);
            }
            if (cell->isHighlighted()) {
                cell->setHighlighted(false);
                cell->_updateSelectionState(true);
            }
            view->getContainer()->addChild(cell);
        }
        // Closes up over indices without a cell, keeping the two lists parallel and ascending.
        needed[kept++] = index;
        nextItems.emplace_back(cell);
    }
    needed.resize(kept);
    visibleIndices.swap(needed);
    visibleItems.swap(nextItems);
    nextItems.clear();
}

// The indices must ascend for the binary search and must not be visibleIndices itself, which is
// compacted here; reloadData() passes a copy. Cells with no reuse identifier are not queued.
void CollectionView::Implementation::freeItems(const std::vector<unsigned>& indices) {
    for (unsigned index : indices) {
        CollectionViewItem* cell = visibleItem(index);
        if (!cell) continue;
        RefPtr<CollectionViewItem> keep(cell);
        if (!cell->getReuseIdentifier().empty()) reuseQueues[cell->getReuseIdentifier()].emplace_back(cell);
        cell->removeFromParent();
    }
    size_t kept = 0;
    for (size_t i = 0; i < visibleIndices.size(); ++i) {
        if (std::binary_search(indices.begin(), indices.end(), visibleIndices[i])) continue;
        visibleIndices[kept] = visibleIndices[i];
        visibleItems[kept] = std::move(visibleItems[i]);
        ++kept;
    }
    visibleIndices.resize(kept);
    visibleItems.resize(kept);
}

// [SECTION] Selection and highlights

void CollectionView::selectItem(unsigned index, bool animated) {
    // An off-screen index can be selected too: it is recorded now, and updateVisibleItems()
    // applies it when the cell appears. An index already selected is not reported again.
    Implementation& impl = *implementation_;
    if (impl.isSelected(index)) return;
    // Selection is single: whatever was selected goes first, each deselection reported.
    std::vector<unsigned> previous = impl.selectedIndices;
    // Loops over a copy, as deselectItem() erases from selectedIndices.
    for (unsigned selected : previous) deselectItem(selected, true);
    impl.selectedIndices.push_back(index);
    if (CollectionViewItem* cell = impl.visibleItem(index)) {
        const bool animate = animated && cell->isRunning();
        if (!cell->isSelected()) {
            cell->setSelected(true);
            cell->_updateSelectionState(animate);
        }
    }
    if (impl.delegate) impl.delegate->didSelectItem(this, index);
}

// The entry is erased before the delegate is told, so getSelectedIndices() no longer lists the
// index during the callback.
void CollectionView::deselectItem(unsigned index, bool animated) {
    Implementation& impl = *implementation_;
    auto it = std::find(impl.selectedIndices.begin(), impl.selectedIndices.end(), index);
    if (it == impl.selectedIndices.end()) return;
    impl.selectedIndices.erase(it);
    if (CollectionViewItem* cell = impl.visibleItem(index); cell && cell->isSelected()) {
        cell->setSelected(false);
        cell->_updateSelectionState(animated);
    }
    if (impl.delegate) impl.delegate->didDeselectItem(this, index);
}

// A touch that already presses another index lets go of it first. The delegate is not told of
// highlights.
void CollectionView::highlightItem(int touchId, unsigned index) {
    Implementation& impl = *implementation_;
    auto it = impl.highlights.find(touchId);
    if (it != impl.highlights.end() && it->second == index) return;
    unhighlightItem(touchId);
    impl.highlights[touchId] = index;
    if (CollectionViewItem* cell = impl.visibleItem(index); cell && !cell->isHighlighted()) {
        cell->setHighlighted(true);
        cell->_updateSelectionState(true);
    }
}

void CollectionView::unhighlightItem(int touchId) {
    Implementation& impl = *implementation_;
    auto it = impl.highlights.find(touchId);
    if (it == impl.highlights.end()) return;
    if (CollectionViewItem* cell = impl.visibleItem(it->second); cell && cell->isHighlighted()) {
        cell->setHighlighted(false);
        cell->_updateSelectionState(true);
    }
    impl.highlights.erase(it);
}

// [SECTION] CollectionView

CollectionView* CollectionView::create() {
    return createAndInit<CollectionView>();
}

CollectionView::CollectionView() : implementation_(std::make_unique<Implementation>(this)) {}

CollectionView::~CollectionView() = default;

bool CollectionView::init() {
    if (!ScrollView::init()) return false;
    setDirection(Direction::Vertical);
    return true;
}

// The source is not owned, and nothing is asked of it here; reloadData() does that, and gives an
// empty grid when there is no source.
void CollectionView::setDataSource(DataSource* source) {
    implementation_->dataSource = source;
}
void CollectionView::setDelegate(Delegate* delegate) {
    implementation_->delegate = delegate;
}
void CollectionView::setDefaultItemSize(const Size& size) {
    implementation_->defaultItemSize = size;
}
void CollectionView::setInterItemSpacing(const Size& spacing) {
    implementation_->interItemSpacing = spacing;
}
void CollectionView::setContentMargin(const Margin& margin) {
    implementation_->contentMargin = margin;
}
void CollectionView::setAlignLeft(bool alignLeft) {
    implementation_->alignLeft = alignLeft;
}

void CollectionView::setReuseTemplateItem(CollectionViewItem* item, const std::string& identifier) {
    ENGINE_ASSERT(item != nullptr, "setReuseTemplateItem needs an item (did its layout load?)");
    if (!item) return;
    item->setReuseIdentifier(identifier);
    item->stopAllActions();
    implementation_->reuseTemplates[identifier] = item;
}

// Takes the most recently queued cell, or clones the template when none is queued. A queued cell
// comes back with its old contents, so the data source must fill it in again.
CollectionViewItem* CollectionView::getReusableItem(const std::string& identifier) {
    Implementation& impl = *implementation_;
    auto queue = impl.reuseQueues.find(identifier);
    if (queue != impl.reuseQueues.end() && !queue->second.empty()) {
        CollectionViewItem* item = queue->second.back().get();
        // Without this, pop_back() could drop the last reference to the cell.
        item->retain();
        item->autorelease();  // the queue's reference passes to the caller's frame
        queue->second.pop_back();
        return item;
    }
    auto found = impl.reuseTemplates.find(identifier);
    ENGINE_ASSERT(found != impl.reuseTemplates.end(),
                  "register a reuse template for every identifier the data source uses");
    if (found == impl.reuseTemplates.end()) return nullptr;
    return found->second->clone();
}

void CollectionView::reloadData() {
    Implementation& impl = *implementation_;
    // Visible cells go back to their queues first, so that the layout below can reuse them.
    std::vector<unsigned> all = impl.visibleIndices;
    impl.freeItems(all);
    impl.itemSizes.clear();
    if (impl.dataSource) {
        const unsigned count = impl.dataSource->numberOfItems(this);
        impl.itemSizes.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            Size size = impl.dataSource->sizeForItem(this, i);
            // Each dimension falls back by itself: (-1, 50) with a default width of 80 becomes
            // (80, 50).
            if (size.width < 0) size.width = impl.defaultItemSize.width;
            if (size.height < 0) size.height = impl.defaultItemSize.height;
            impl.itemSizes.push_back(size);
        }
    }
    impl.updatePositions();
    // Needs the content height set by updatePositions(). A view 480 high with content of 1000 gets
    // -520, which lines up their tops; equal heights give 0.
    setContentOffset(Vec2(0, getViewSize().height - getContainer()->getContentSize().height));
}

CollectionViewItem* CollectionView::getItemIfVisible(unsigned index) const {
    return implementation_->visibleItem(index);
}

const std::vector<unsigned>& CollectionView::getSelectedIndices() const {
    return implementation_->selectedIndices;
}
unsigned CollectionView::getItemCount() const {
    return static_cast<unsigned>(implementation_->itemSizes.size());
}
// Vec2::ZERO also answers for an item that has a size but was not laid out for lack of width.
Vec2 CollectionView::getItemPosition(unsigned index) const {
    return index < implementation_->itemPositions.size() ? implementation_->itemPositions[index] : Vec2::ZERO;
}
Size CollectionView::getItemSize(unsigned index) const {
    return index < implementation_->itemSizes.size() ? implementation_->itemSizes[index] : Size::ZERO;
}
const std::vector<unsigned>& CollectionView::getRowStarts() const {
    return implementation_->rowStarts;
}
const std::vector<float>& CollectionView::getRowTops() const {
    return implementation_->rowTops;
}
const std::vector<unsigned>& CollectionView::getVisibleIndices() const {
    return implementation_->visibleIndices;
}
int CollectionView::getItemAtPosition(Vec2 point) const {
    return implementation_->getItemAtPosition(point);
}

size_t CollectionView::getQueuedItemCount() const {
    size_t count = 0;
    for (const auto& [identifier, queue] : implementation_->reuseQueues) count += queue.size();
    return count;
}

void CollectionView::setContentSize(const Size& size) {
    ScrollView::setContentSize(size);
    // A size near zero in either direction keeps the previous layout.
    if (size.width > 0.1f && size.height > 0.1f) implementation_->updatePositions();
}

void CollectionView::onEnter() {
    ScrollView::onEnter();
}
void CollectionView::onExit() {
    ScrollView::onExit();
}

void CollectionView::update(float dt) {
    ScrollView::update(dt);
    const float y = getContainer()->getPositionY();
    // lastContainerY_ moves only on a refresh, so slow drift adds up: at 0.004 a frame, the third
    // frame reaches 0.012 and refreshes the cells.
    if (std::fabs(y - lastContainerY_) > 0.01f) {
        lastContainerY_ = y;
        implementation_->updateVisibleItems();
    }
}

bool CollectionView::onPress(Touch* touch, Event* event) {
    if (!ScrollView::onPress(touch, event)) return false;
    int index = implementation_->getItemAtPosition(getContainer()->worldToLocal(touch->getLocation()));
    // The touch is claimed on empty space too; only the highlight depends on hitting an item.
    if (index >= 0) highlightItem(touch->getId(), static_cast<unsigned>(index));
    return true;
}

// Toggles the item under the release point. The highlight goes first, so that a drag clears it as
// well.
void CollectionView::onRelease(Touch* touch, Event* event) {
    ScrollView::onRelease(touch, event);
    unhighlightItem(touch->getId());
    // Only the two end points count, not the path between them, and a distance exactly at the
    // limit is still a tap.
    const Vec2 start = worldToLocal(touch->getStartLocation());
    const Vec2 end = worldToLocal(touch->getLocation());
    if (start.distanceSquared(end) > TAP_DISTANCE_SQUARED) return;  // a drag
    int index = implementation_->getItemAtPosition(getContainer()->worldToLocal(touch->getLocation()));
    if (index < 0) return;
    if (implementation_->isSelected(static_cast<unsigned>(index)))
        deselectItem(static_cast<unsigned>(index), true);
    else
        selectItem(static_cast<unsigned>(index), true);
}

void CollectionView::onCancel(Touch* touch, Event* event) {
    ScrollView::onCancel(touch, event);
    // A cancelled touch must not leave its cell pressed.
    unhighlightItem(touch->getId());
}
