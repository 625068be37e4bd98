#pragma once
// A vertically scrolling grid of cells of any sizes, packed into justified rows. Only the cells
// of visible rows exist; cells that scroll out go to per-identifier reuse queues.
//
//     view->setReuseTemplateItem(CollectionViewLayoutItem::createFromLayout(cellLayout, Size(50, 50)),
//     "Cell"); view->setDataSource(this);   // numberOfItems, viewForItem (+ optional sizes)
//     view->setDelegate(this);     // didSelectItem, didDeselectItem
//     view->reloadData();          // lays out and scrolls to the top
//     ...
//     CollectionViewItem* MyScreen::viewForItem(CollectionView* view, unsigned index) {
//         auto* cell = view->getReusableItem("Cell");   // recycled, or a copy of the template
//         ... fill it for `index` ...
//         return cell;
//     }
// A tap (a touch that ends within about 22 points of where it began) toggles the cell's
// selection; selection is single. Every change of the data needs reloadData().
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/ScrollView.h"

class CollectionViewItem;

class CollectionView : public engine::ScrollView {
public:
    struct Margin {
        float top = 0, left = 0, right = 0, bottom = 0;
    };

    class DataSource {
    public:
        virtual ~DataSource() = default;
        /// A negative width stands for the default item width.
        virtual float widthForItem(CollectionView* view, unsigned index) { return -1; }
        /// A negative component stands for the default item size's.
        virtual engine::Size sizeForItem(CollectionView* view, unsigned index) {
            return engine::Size(widthForItem(view, index), -1);
        }
        virtual CollectionViewItem* viewForItem(CollectionView* view, unsigned index) = 0;
        virtual unsigned numberOfItems(CollectionView* view) = 0;
    };

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void didSelectItem(CollectionView* view, unsigned index) = 0;
        virtual void didDeselectItem(CollectionView* view, unsigned index) {}
    };

    static constexpr engine::Size DEFAULT_ITEM_SIZE{44, 44};
    /// A touch whose start and end lie further apart than this (squared points) is a drag.
    static constexpr float TAP_DISTANCE_SQUARED = 500;

    static CollectionView* create();
    ~CollectionView() override;

    // [SECTION] Configuration (takes effect at the next layout)
    void setDataSource(DataSource* source);
    void setDelegate(Delegate* delegate);
    void setDefaultItemSize(const engine::Size& size);
    void setInterItemSpacing(const engine::Size& spacing);
    void setContentMargin(const Margin& margin);
    /// Whether a lone cell in a row sits at the left margin and the last row keeps the columns
    /// of the rows above (true), or lone cells are centred and the last row is spread (false).
    void setAlignLeft(bool alignLeft);

    // [SECTION] Cells
    /// The item becomes the prototype of `identifier` (its actions are stopped).
    void setReuseTemplateItem(CollectionViewItem* item, const std::string& identifier);
    /// The last recycled cell of that identifier, else a clone of its template (autoreleased).
    CollectionViewItem* getReusableItem(const std::string& identifier);
    void reloadData();
    CollectionViewItem* getItemIfVisible(unsigned index) const;

    // [SECTION] Selection
    void selectItem(unsigned index, bool animated = true);
    void deselectItem(unsigned index, bool animated = true);
    void highlightItem(int touchId, unsigned index);
    void unhighlightItem(int touchId);
    const std::vector<unsigned>& getSelectedIndices() const;

    // [SECTION] Layout results (container coordinates; y of an item is its top edge)
    unsigned getItemCount() const;
    engine::Vec2 getItemPosition(unsigned index) const;
    engine::Size getItemSize(unsigned index) const;
    const std::vector<unsigned>& getRowStarts() const;
    const std::vector<float>& getRowTops() const;
    const std::vector<unsigned>& getVisibleIndices() const;
    /// The item under a point in container coordinates, or -1.
    int getItemAtPosition(engine::Vec2 point) const;
    /// Recycled cells waiting in the queues.
    size_t getQueuedItemCount() const;

    // [SECTION] Engine overrides
    /// Sets the view size and lays the items out again.
    void setContentSize(const engine::Size& size) override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    bool onPress(engine::Touch* touch, engine::Event* event) override;
    void onRelease(engine::Touch* touch, engine::Event* event) override;
    void onCancel(engine::Touch* touch, engine::Event* event) override;

    struct Implementation;

protected:
    CollectionView();
    bool init() override;

private:
    std::unique_ptr<Implementation> implementation_;
    float lastContainerY_ = -10;  // the container's y at the last visibility refresh
};
