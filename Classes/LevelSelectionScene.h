#pragma once
// The level grid: one numbered cell for every completed level and the next one. A tapped cell
// becomes the current level and starts; the back button (and the back key) return to the menu.
//
//     engine::App::getInstance().show(LevelSelectionScene::createScene(), 0.3f, engine::Rgb8::WHITE);
// The layout "UI/LevelSelection/Scene.ccbi" (root class "LevelSelectionScene") binds
// "CollectionView" (a CollectionView), "TitleLabel" (a Label) and "BackButton" (a LayoutButton);
// cells are "UI/LevelSelection/LevelItem.ccbi" with a "LevelNumberLabel" Label. Optional members
// say where the player stands: "ProgressLabel" (a Label by the title: completed of all levels) and,
// in the cell, "CurrentMark" (shown on the level the play button opens) and "CompletedMark".
#include <string>

#include "UI/CollectionView.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/layout/LayoutMemberAssigner.h"
#include "engine/layout/LayoutNodeLoadedListener.h"

namespace engine {
class Scene;
}  // namespace engine

class LevelSelectionScene : public engine::Node,
                            public engine::LayoutMemberAssigner,
                            public engine::LayoutNodeLoadedListener,
                            public CollectionView::DataSource,
                            public CollectionView::Delegate {
public:
    static constexpr const char* LEVEL_ITEM_REUSE_ID = "LevelItem";
    /// Cell size, spacing and margins of the grid, points.
    static constexpr engine::Size CELL_SIZE{50, 50};
    static constexpr engine::Size SPACING{6, 10};
    static constexpr CollectionView::Margin MARGIN{20, 6, 6, 100};
    static constexpr float FADE_DURATION = 0.3f;

    static LevelSelectionScene* create();
    static engine::Scene* createScene();
    /// Cells for `completed` completed levels out of `levels`: every completed level and the next,
    /// never fewer than 1 nor more than `levels` (a damaged stored count cannot ask for more).
    static unsigned itemCountFor(long long completed, int levels);

    /// What a cell shows beside its number.
    struct CellLook {
        bool current;    ///< the level the menu's play button opens
        bool completed;  ///< won (or skipped) before
    };
    /// The look of the cell for `level` (1-based) with `completed` levels done and `current` current.
    static CellLook cellLookFor(int level, long long completed, int current);
    /// The progress line by the title, e.g. "Completed: 30 / 100" (the count kept within 0 to `levels`).
    static std::string progressText(long long completed, int levels);

    /// Back to the main menu.
    void close();

    unsigned numberOfItems(CollectionView* view) override;
    CollectionViewItem* viewForItem(CollectionView* view, unsigned index) override;
    void didSelectItem(CollectionView* view, unsigned index) override;

    bool onAssignLayoutMember(engine::Ref* target, const std::string& memberName,
                              engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, engine::NodeLoader* loader) override;
    void onEnter() override;

    CollectionView* getCollectionView() const { return collectionView_.get(); }

protected:
    LevelSelectionScene() = default;

private:
    void revealCurrentLevel();

    engine::RefPtr<CollectionView> collectionView_;
    bool titleBound_ = false, backBound_ = false;
};
