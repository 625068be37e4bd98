#pragma once
// Places rectangles on a square page (or a width × height part of one) in rows ("shelves") and takes them
// back, so that space freed on a page is placed again (the shared atlas pages of render targets use it).
//
//     AtlasPacker packer(2048);
//     std::optional<AtlasPacker::Cell> cell = packer.place(300, 150);  // nullopt: no room
//     ...
//     packer.release(*cell);
// Every placed region keeps a gap of `GAP` pixels to its right and top neighbours, so linear
// filtering at its edge never samples one; the gap is part of its cell. A region goes into the
// freed span of a shelf it fits best; failing that, at the end of the top shelf (which grows to
// the tallest region on it) or on a new shelf above. A page that has never freed anything is
// packed left to right, bottom to top. Freed spans that meet are joined; the top shelf gives
// back what is freed at its end, and goes once it is empty.
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class AtlasPacker {
public:
    static constexpr int GAP = 2;

    struct Cell {
        int x = 0, y = 0;                   // the region's corner, pixels from the page's corner
        int width = 0, height = 0;          // the region asked for
        int cellWidth = 0, cellHeight = 0;  // with the gap (less at the page's edge)
        bool operator==(const Cell&) const = default;
    };

    explicit AtlasPacker(int size) : AtlasPacker(size, size) {}
    AtlasPacker(int width, int height);
    AtlasPacker(const AtlasPacker& other);
    AtlasPacker& operator=(const AtlasPacker&) = delete;
    ~AtlasPacker();

    std::optional<Cell> place(int width, int height);
    /// Places from the page's top-right corner, on shelves of their own turned half a turn
    /// (leftwards along the top edge, then down), which the shelves from the bottom keep clear
    /// of only where they are: for what stays for the run, so that it pins no shelf of the
    /// churning part. Refused where it would meet a shelf from the bottom.
    std::optional<Cell> placeFromTop(int width, int height);
    void releaseFromTop(const Cell& cell);
    /// True when place(width, height) would succeed.
    bool fits(int width, int height) const;
    void release(const Cell& cell);

    /// The width.
    int getSize() const { return size_; }
    int getHeight() const { return height_; }
    /// Pixels not in any placed cell.
    size_t getFreePixels() const { return size_t(size_) * size_t(height_) - heldPixels_; }
    bool isEmpty() const { return placed_ == 0 && topRegions_.empty(); }

private:
    struct Span {
        int x, width;
    };
    struct Shelf {
        int y = 0, height = 0, cursor = 0;
        std::vector<Span> free;  // freed spans before the cursor, in x order
    };
    struct Spot {
        int shelf;  // index; shelves_.size() for a new shelf
        int span;   // index in the shelf's free spans; -1 at the cursor
        int x, y;
    };
    std::optional<Spot> locate(int width, int height) const;
    std::optional<Spot> freedSpan(int width, int height) const;
    /// Whether a cell at x, y of cellWidth × cellHeight (gap included) meets a region placed
    /// from the top (whose cells hold the gap on their left and lower side).
    bool meetsTopRegions(int x, int y, int cellWidth, int cellHeight) const;
    int ceiling() const { return height_; }
    int cellWidthAt(int x, int width) const { return x + width + GAP <= size_ ? width + GAP : size_ - x; }
    void trimTopShelf();

    int size_, height_;
    size_t placed_ = 0, heldPixels_ = 0;
    std::vector<Shelf> shelves_;
    struct TopRegion {
        int x0, y0, x1, y1;  // on the page, gap included
        Cell turned;         // in the turned packer
    };
    std::unique_ptr<AtlasPacker> turned_;  // the regions from the top, corner to corner
    std::vector<TopRegion> topRegions_;
};

}  // namespace engine
