#include "engine/render/AtlasPacker.h"

#include <algorithm>
#include <climits>

namespace engine {

AtlasPacker::AtlasPacker(int size) : size_(std::max(0, size)) {}

std::optional<AtlasPacker::Spot> AtlasPacker::freedSpan(int width, int height) const {
    // The shelf whose height is closest to the region's, then the narrowest span.
    std::optional<Spot> best;
    int bestWaste = INT_MAX, bestSpan = INT_MAX;
    for (size_t s = 0; s < shelves_.size(); ++s) {
        const Shelf& shelf = shelves_[s];
        const bool top = s + 1 == shelves_.size();
        if (height > shelf.height && !(top && shelf.y + height <= size_)) continue;
        const int waste = std::max(0, shelf.height - height);
        for (size_t i = 0; i < shelf.free.size(); ++i) {
            const Span& span = shelf.free[i];
            // Up to the page's edge the gap may be left out; elsewhere a neighbour follows.
            const bool fitsSpan =
                span.x + span.width == size_ ? width <= span.width : width + GAP <= span.width;
            if (!fitsSpan) continue;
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
    if (width <= 0 || height <= 0 || width > size_ || height > size_) return std::nullopt;
    if (std::optional<Spot> spot = freedSpan(width, height)) return spot;
    // The end of the top shelf, or a new shelf above it.
    if (!shelves_.empty()) {
        const Shelf& top = shelves_.back();
        if (top.cursor + width <= size_ && top.y + height <= size_)
            return Spot{int(shelves_.size()) - 1, -1, top.cursor, top.y};
    }
    const int y = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().height + GAP;
    if (y + height > size_) return std::nullopt;
    return Spot{int(shelves_.size()), -1, 0, y};
}

bool AtlasPacker::fits(int width, int height) const {
    return locate(width, height).has_value();
}

std::optional<AtlasPacker::Cell> AtlasPacker::place(int width, int height) {
    const std::optional<Spot> spot = locate(width, height);
    if (!spot) return std::nullopt;
    if (spot->shelf == int(shelves_.size())) shelves_.push_back(Shelf{spot->y, 0, 0, {}});
    Shelf& shelf = shelves_[size_t(spot->shelf)];
    const int cellWidth = cellWidthAt(spot->x, width);
    if (spot->span >= 0) {
        Span& span = shelf.free[size_t(spot->span)];
        span.x += cellWidth;
        span.width -= cellWidth;
        if (span.width <= 0) shelf.free.erase(shelf.free.begin() + spot->span);
    } else {
        shelf.cursor = spot->x + cellWidth;
    }
    shelf.height = std::max(shelf.height, height);  // only the top shelf can grow
    const int cellHeight = std::min(height + GAP, size_ - spot->y);
    ++placed_;
    heldPixels_ += size_t(cellWidth) * size_t(cellHeight);
    return Cell{spot->x, spot->y, width, height, cellWidth, cellHeight};
}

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
