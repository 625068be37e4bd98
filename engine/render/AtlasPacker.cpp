/*
 * Packs regions in shelves, with two ways in. locate() picks a spot without changing anything, and
 * fits() and place() both ask it, so they agree; place() then commits the spot to shelves_.
 * release() turns a cell back into a free span and trims the shelves from the top down. Regions
 * for the top-right corner go through a second packer of the same size, turned_, whose cells are
 * mirrored onto this page and listed in topRegions_. heldPixels_ counts both kinds, placed_ only
 * those from place().
 */
#include "engine/render/AtlasPacker.h"

#include <algorithm>
#include <climits>

namespace engine {

// Negative sizes become 0; locate() then refuses every request, as a region needs at least one
// pixel each way.
AtlasPacker::AtlasPacker(int width, int height) : size_(std::max(0, width)), height_(std::max(0, height)) {}

std::optional<AtlasPacker::Spot> AtlasPacker::freedSpan(int width, int height) const {
    // The shelf whose height is closest to the region's, then the narrowest span.
    std::optional<Spot> best;
    // Both comparisons below are strict, so on a full tie the span found first stays: the lower
    // shelf, then the one further left.
    int bestWaste = INT_MAX, bestSpan = INT_MAX;
    for (size_t s = 0; s < shelves_.size(); ++s) {
        const Shelf& shelf = shelves_[s];
        const bool top = s + 1 == shelves_.size();
        // Another shelf starts right after a lower shelf's gap, so only the top one may grow to
        // take a taller region.
        if (height > shelf.height && !(top && shelf.y + height <= ceiling())) continue;
        // A region 100 high wastes 50 on a shelf 150 high and 10 on one 110 high, so the second
        // wins. Growing the top shelf counts as no waste.
        const int waste = std::max(0, shelf.height - height);
        for (size_t i = 0; i < shelf.free.size(); ++i) {
            const Span& span = shelf.free[i];
            // Up to the page's edge the gap may be left out; elsewhere a neighbour follows.
            const bool fitsSpan =
                span.x + span.width == size_ ? width <= span.width : width + GAP <= span.width;
            if (!fitsSpan) continue;
            if (height > shelf.height && meetsTopRegions(span.x, shelf.y, cellWidthAt(span.x, width),
                                                         std::min(height + GAP, height_ - shelf.y)))
                continue;
            if (waste < bestWaste || (waste == bestWaste && span.width < bestSpan)) {
                best = Spot{int(s), int(i), span.x, shelf.y};
                bestWaste = waste;
                bestSpan = span.width;
            }
        }
    }
    return best;
}

std::optional<AtlasPacker::Spot> AtlasPacker::locate(int width, int height) const {
    if (width <= 0 || height <= 0 || width > size_ || height > height_) return std::nullopt;
    if (std::optional<Spot> spot = freedSpan(width, height)) return spot;
    // The end of the top shelf, or a new shelf above it.
    if (!shelves_.empty()) {
        const Shelf& top = shelves_.back();
        // Only the region itself has to fit, not its gap: one that ends exactly at the page's edge
        // is accepted and its cell is cut there.
        if (top.cursor + width <= size_ && top.y + height <= ceiling() &&
            !meetsTopRegions(top.cursor, top.y, cellWidthAt(top.cursor, width),
                             std::min(height + GAP, height_ - top.y)))
            return Spot{int(shelves_.size()) - 1, -1, top.cursor, top.y};
    }
    // A first shelf 150 high puts the next one at y = 152.
    const int y = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().height + GAP;
    if (y + height > ceiling()) return std::nullopt;
    if (meetsTopRegions(0, y, cellWidthAt(0, width), std::min(height + GAP, height_ - y)))
        return std::nullopt;
    return Spot{int(shelves_.size()), -1, 0, y};
}

bool AtlasPacker::fits(int width, int height) const {
    return locate(width, height).has_value();
}

std::optional<AtlasPacker::Cell> AtlasPacker::place(int width, int height) {
    const std::optional<Spot> spot = locate(width, height);
    if (!spot) return std::nullopt;
    // A new shelf starts with no height and its cursor at 0; the steps below fill it in as they do
    // an existing one.
    if (spot->shelf == int(shelves_.size())) shelves_.push_back(Shelf{spot->y, 0, 0, {}});
    Shelf& shelf = shelves_[size_t(spot->shelf)];
    // On a page 2048 wide, a region 300 wide takes 302 pixels at x = 0 but 300 at x = 1748, where
    // it touches the edge.
    const int cellWidth = cellWidthAt(spot->x, width);
    if (spot->span >= 0) {
        Span& span = shelf.free[size_t(spot->span)];
        // The region takes the span's left end. freedSpan() has allowed for the gap, so the width
        // can reach zero but not pass it.
        span.x += cellWidth;
        span.width -= cellWidth;
        if (span.width <= 0) shelf.free.erase(shelf.free.begin() + spot->span);
    } else {
        shelf.cursor = spot->x + cellWidth;
    }
    shelf.height = std::max(shelf.height, height);  // only the top shelf can grow
    const int cellHeight = std::min(height + GAP, height_ - spot->y);
    ++placed_;
    heldPixels_ += size_t(cellWidth) * size_t(cellHeight);
    return Cell{spot->x, spot->y, width, height, cellWidth, cellHeight};
}

// The turned packer is owned through a unique_ptr, so it is cloned here; the copy and the original
// then place and release independently.
AtlasPacker::AtlasPacker(const AtlasPacker& other)
    : size_(other.size_),
      height_(other.height_),
      placed_(other.placed_),
      heldPixels_(other.heldPixels_),
      shelves_(other.shelves_),
      turned_(other.turned_ ? std::make_unique<AtlasPacker>(*other.turned_) : nullptr),
      topRegions_(other.topRegions_) {}

AtlasPacker::~AtlasPacker() = default;

// Ranges are half-open: a cell that ends at x = 1746 does not meet a region whose x0 is 1746.
bool AtlasPacker::meetsTopRegions(int x, int y, int cellWidth, int cellHeight) const {
    for (const TopRegion& r : topRegions_)
        if (x < r.x1 && r.x0 < x + cellWidth && y < r.y1 && r.y0 < y + cellHeight) return true;
    return false;
}

std::optional<AtlasPacker::Cell> AtlasPacker::placeFromTop(int width, int height) {
    if (!turned_) turned_ = std::make_unique<AtlasPacker>(size_, height_);
    const std::optional<Cell> turned = turned_->place(width, height);
    // On a 2048 page the first 300 × 150 region gets the turned cell 0, 0, 302 × 152. Its area
    // here runs from 1746, 1896 to the corner, and the region itself sits at 1748, 1898.
    if (!turned) return std::nullopt;
    // Turned half a turn: the gap lies to the region's left and below it.
    const TopRegion region{size_ - turned->x - turned->cellWidth, height_ - turned->y - turned->cellHeight,
                           size_ - turned->x, height_ - turned->y, *turned};
    for (const Shelf& shelf : shelves_)
        if (region.x0 < shelf.cursor && region.y0 < shelf.y + shelf.height + GAP && shelf.y < region.y1) {
            // heldPixels_ and topRegions_ are not touched yet, so only the turned packer has
            // something to give back.
            turned_->release(*turned);
            return std::nullopt;
        }
    topRegions_.push_back(region);
    heldPixels_ += size_t(turned->cellWidth) * size_t(turned->cellHeight);
    return Cell{size_ - turned->x - width, height_ - turned->y - height, width, height, turned->cellWidth,
                turned->cellHeight};
}

// Finds the region by its top-right corner, which carries no gap and so is the same for region and
// cell. The stored turned cell is what turned_ knows it by; an unknown cell is ignored.
void AtlasPacker::releaseFromTop(const Cell& cell) {
    auto found = std::find_if(topRegions_.begin(), topRegions_.end(), [&](const TopRegion& r) {
        return r.x1 == cell.x + cell.width && r.y1 == cell.y + cell.height;
    });
    if (found == topRegions_.end()) return;
    heldPixels_ -= size_t(found->turned.cellWidth) * size_t(found->turned.cellHeight);
    turned_->release(found->turned);
    topRegions_.erase(found);
}

// The shelf is found by its exact y, so the cell must be passed as place() returned it.
void AtlasPacker::release(const Cell& cell) {
    auto found =
        std::find_if(shelves_.begin(), shelves_.end(), [&](const Shelf& s) { return s.y == cell.y; });
    if (found == shelves_.end() || placed_ == 0) return;
    --placed_;
    heldPixels_ -= size_t(cell.cellWidth) * size_t(cell.cellHeight);
    if (placed_ == 0) {  // nothing left: the whole page again
        shelves_.clear();
        return;
    }
    // The spans must stay sorted by x: the joins below look only at direct neighbours, and
    // trimTopShelf() only at the last span.
    std::vector<Span>& spans = found->free;
    auto at =
        std::lower_bound(spans.begin(), spans.end(), cell.x, [](const Span& s, int x) { return s.x < x; });
    at = spans.insert(at, Span{cell.x, cell.cellWidth});
    // Joined with the spans it meets on either side.
    if (at + 1 != spans.end() && at->x + at->width == (at + 1)->x) {
        at->width += (at + 1)->width;
        spans.erase(at + 1);
    }
    if (at != spans.begin() && (at - 1)->x + (at - 1)->width == at->x) {
        (at - 1)->width += at->width;
        spans.erase(at);
    }
    trimTopShelf();
}

// With cells 302 and 102 wide on the top shelf, freeing the second moves the cursor from 404 back
// to 302. Looking at one span is enough, since release() has joined those that touch. Once a shelf
// is dropped, the one below becomes the top and may have a freed end of its own, hence the loop.
void AtlasPacker::trimTopShelf() {
    while (!shelves_.empty()) {
        Shelf& top = shelves_.back();
        if (!top.free.empty() && top.free.back().x + top.free.back().width >= top.cursor) {
            top.cursor = top.free.back().x;  // freed at its end: the cursor moves back
            top.free.pop_back();
        }
        if (top.cursor > 0) return;
        shelves_.pop_back();
    }
}

}  // namespace engine
