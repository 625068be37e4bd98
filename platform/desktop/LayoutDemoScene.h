#pragma once
// A screen that shows the UI kit at work (`ringshot --layout-demo`): four layout buttons (a
// loading HUD, an info HUD, a switch that disables the fourth button), and a 100-cell
// collection view whose taps report the chosen cell in a success HUD. Built from
// "UI/Demo/Scene.ccbi"; the cells are "UI/Demo/Cell.ccbi".
#include <string>

#include "UI/CollectionView.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutMemberAssigner.h"
#include "engine/layout/LayoutNodeLoadedListener.h"

class LayoutButton;

class LayoutDemoScene : public engine::Node,
                        public engine::LayoutMemberAssigner,
                        public engine::LayoutNodeLoadedListener,
                        public CollectionView::DataSource,
                        public CollectionView::Delegate {
public:
    static constexpr const char* SCENE_LAYOUT = "UI/Demo/Scene.ccbi";
    static constexpr const char* CELL_LAYOUT = "UI/Demo/Cell.ccbi";
    static constexpr const char* CELL_REUSE_ID = "DemoCell";
    static constexpr unsigned CELL_COUNT = 100;

    static LayoutDemoScene* create();
    /// A scene holding the demo; an empty scene (the log says why) if the layout cannot be read.
    static engine::Scene* createScene();

    bool onAssignLayoutMember(engine::Ref* target, const std::string& memberName,
                              engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, engine::NodeLoader* loader) override;

    unsigned numberOfItems(CollectionView* view) override { return CELL_COUNT; }
    CollectionViewItem* viewForItem(CollectionView* view, unsigned index) override;
    void didSelectItem(CollectionView* view, unsigned index) override;

    CollectionView* getGrid() const { return grid_.get(); }
    /// Lifts the grid's lower edge by `height` points, so a banner along the bottom covers none of it.
    void makeRoomAtTheBottom(float height);

protected:
    LayoutDemoScene() = default;

private:
    void showLoading();
    void toggleTarget();
    void showPromotedBanner();

    engine::RefPtr<CollectionView> grid_;
    engine::RefPtr<LayoutButton> toggleButton_, targetButton_;
};
