/*
 * Builds the level grid from a layout and feeds it from GameManager's progress. createScene
 * registers the classes the layout names and reads it; onAssignLayoutMember receives the named
 * nodes, and onNodeLoaded then checks what was bound, adds the back key and sets up the
 * CollectionView. The scene is both data source and delegate of that view: numberOfItems and
 * viewForItem fill the cells, and didSelectItem starts a level. The static helpers itemCountFor,
 * cellLookFor and progressText do the arithmetic on plain numbers, apart from the scene's state.
 */
#include "Classes/LevelSelectionScene.h"

#include <algorithm>

#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "Classes/MainMenuScene.h"
#include "Classes/R.h"
#include "Support/analytics/Analytics.h"
#include "Support/data/Localization.h"
#include "UI/CollectionViewLayoutItem.h"
#include "UI/GuiUtils.h"
#include "UI/LayoutButton.h"
#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/LoaderRegistry.h"
#include "engine/render/Label.h"

using engine::Node;

namespace {
/// The number is white on the current level's filled cell, the layout's blue elsewhere.
const engine::Rgb8 CURRENT_NUMBER_COLOUR = engine::Rgb8::WHITE;
const engine::Rgb8 NUMBER_COLOUR(0x00, 0x44, 0x88);
}  // namespace

LevelSelectionScene* LevelSelectionScene::create() {
    return createAndInit<LevelSelectionScene>();
}

// The loaders are registered before the file is read, because the reader needs the class names to
// build the nodes. If the layout gives no root, the caller still receives a scene, only an empty
// one.
engine::Scene* LevelSelectionScene::createScene() {
    engine::LoaderRegistry& loaders = engine::LoaderRegistry::getShared();
    loaders.registerClass<LevelSelectionScene>("LevelSelectionScene");
    loaders.registerClass<CollectionView>("CollectionView");
    engine::Scene* scene = engine::Scene::create();
    engine::LayoutReader reader;
    if (Node* root = reader.readFile(R::UI::LevelSelection::SCENE, nullptr)) scene->addChild(root);
    return scene;
}

unsigned LevelSelectionScene::itemCountFor(long long completed, int levels) {
    // std::clamp needs its lower bound not to exceed the upper one, so a level count below 1 is
    // answered before the call.
    if (levels < 1) return 1;
    // With 100 levels, 30 completed give 31 cells, 100 completed give 100, and a stored -5 gives
    // 1.
    return unsigned(std::clamp(completed + 1, 1LL, (long long)levels));
}

// The two flags are independent: a completed level chosen again as the current one shows both.
LevelSelectionScene::CellLook LevelSelectionScene::cellLookFor(int level, long long completed, int current) {
    return CellLook{level == current, level <= completed};
}

std::string LevelSelectionScene::progressText(long long completed, int levels) {
    // The inner max keeps the upper bound from falling below 0, as std::clamp requires. The
    // clamped result fits an int because it cannot exceed the level count.
    const int done = int(std::clamp(completed, 0LL, (long long)std::max(levels, 0)));
    return Localization::getInstance()->getFormattedString(R::Strings::Levels::PROGRESS, done, levels);
}

// A return of true means the name belongs to this scene, even when the node has the wrong type.
// Such a title leaves titleBound_ false, so onNodeLoaded logs it as missing.
bool LevelSelectionScene::onAssignLayoutMember(engine::Ref* target, const std::string& memberName,
                                               Node* node) {
    if (target != this) return false;
    if (memberName == "CollectionView") {
        collectionView_ = engine::layoutMemberCast<CollectionView>(node, memberName, "CollectionView");
        ENGINE_ASSERT(collectionView_ != nullptr,
                      "LevelSelectionScene: \"CollectionView\" must be a CollectionView");
        return true;
    }
    if (memberName == "TitleLabel") {
        if (auto* label = engine::layoutMemberCast<engine::Label>(node, memberName, "Label")) {
            label->setString(Localization::getInstance()->getString(R::Strings::Levels::TITLE, ""));
            titleBound_ = true;
        }
        return true;
    }
    // This label is optional, so no flag records it and its absence is not logged.
    if (memberName == "ProgressLabel") {
        if (auto* label = engine::layoutMemberCast<engine::Label>(node, memberName, "Label")) {
            GameManager* game = GameManager::getInstance();
            label->setString(progressText(game->getCompletedLevelsCount(), game->getLevelsCount()));
        }
        return true;
    }
    if (memberName == "BackButton") {
        auto* button = engine::layoutMemberCast<LayoutButton>(node, memberName, "LayoutButton");
        ENGINE_ASSERT(button != nullptr, "LevelSelectionScene: \"BackButton\" must be a LayoutButton");
        if (button) {
            backBound_ = true;
            button->setTitle("");
            button->onClick = [this] { close(); };
        }
        return true;
    }
    return false;
}

// Relies on the members having been assigned already, since it reads the bound flags and
// collectionView_.
void LevelSelectionScene::onNodeLoaded(Node*, engine::NodeLoader*) {
    // The back key still leads back without the button.
    if (!titleBound_) GuiUtils::logMissingMember(R::UI::LevelSelection::SCENE, "TitleLabel");
    if (!backBound_) GuiUtils::logMissingMember(R::UI::LevelSelection::SCENE, "BackButton");
    // Added before the grid checks, so the early returns below still leave a screen the player can
    // get out of.
    auto* back = engine::EventListenerBack::create([this] {
        close();
        return true;
    });
    engine::App::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(back, this);
    if (!collectionView_) {
        engine::log(
            "WARNING: LevelSelectionScene: UI/LevelSelection/Scene.ccbi has no CollectionView member; no "
            "grid");
        return;
    }
    CollectionViewLayoutItem* cell =
        CollectionViewLayoutItem::createFromLayout(R::UI::LevelSelection::LEVEL_ITEM, CELL_SIZE);
    if (!cell) {
        engine::log("WARNING: LevelSelectionScene: no cell layout %s; no grid",
                    R::UI::LevelSelection::LEVEL_ITEM);
        return;
    }
    // The template, sizes and data source must be in place before reloadData, which needs them to
    // build the grid. revealCurrentLevel comes last because it reads the item count and positions.
    collectionView_->setReuseTemplateItem(cell, LEVEL_ITEM_REUSE_ID);
    collectionView_->setDefaultItemSize(CELL_SIZE);
    collectionView_->setInterItemSpacing(SPACING);
    collectionView_->setContentMargin(MARGIN);
    collectionView_->setDataSource(this);
    collectionView_->setDelegate(this);
    collectionView_->reloadData();
    revealCurrentLevel();
}

void LevelSelectionScene::revealCurrentLevel() {
    // A long grid opens at the top; when the current level's cell is below the view it scrolls
    // just far enough to show it whole, with a spacing's room under it.
    const int current = GameManager::getInstance()->getCurrentLevelNumber();
    // The current level can lie outside the cells on show, whose number follows the completed
    // count. The lower bound is tested first, so the conversion to unsigned never sees a negative
    // number.
    if (current < 1 || unsigned(current) > collectionView_->getItemCount()) return;
    const unsigned index = unsigned(current - 1);
    const float bottom =
        collectionView_->getItemPosition(index).y - collectionView_->getItemSize(index).height;
    const engine::Vec2 offset = collectionView_->getContentOffset();
    // An item's position is its top edge, so bottom is that minus the height. With bottom at -40
    // the wanted offset is 50, which lifts the cell's lower edge to 10, the vertical spacing. The
    // cap stops the scroll at the end of the content.
    const float wanted = std::min(SPACING.height - bottom, collectionView_->maxContainerOffset().y);
    // The offset is only ever raised, so a cell already far enough up does not move the grid.
    if (wanted > offset.y) collectionView_->setContentOffset(engine::Vec2(offset.x, wanted));
}

void LevelSelectionScene::onEnter() {
    Node::onEnter();
    Analytics::getInstance()->trackScreenView("Levels");
}

// Reads the progress on each call and keeps no copy, so a reload picks up a changed count.
unsigned LevelSelectionScene::numberOfItems(CollectionView*) {
    GameManager* game = GameManager::getInstance();
    return itemCountFor(game->getCompletedLevelsCount(), game->getLevelsCount());
}

CollectionViewItem* LevelSelectionScene::viewForItem(CollectionView* view, unsigned index) {
    CollectionViewItem* item = view->getReusableItem(LEVEL_ITEM_REUSE_ID);
    // A dynamic_cast of null gives null, so no item, an item of another class and a cell without
    // the label all take the same logged path below.
    auto* cell = dynamic_cast<CollectionViewLayoutItem*>(item);
    auto* label = cell ? dynamic_cast<engine::Label*>(cell->getMember("LevelNumberLabel")) : nullptr;
    if (!label) {
        GuiUtils::logMissingMember(R::UI::LevelSelection::LEVEL_ITEM, "LevelNumberLabel");
        return item;
    }
    // Indices start at 0 and levels at 1; didSelectItem makes the same shift, and the two must
    // agree for a tap to open the number shown.
    label->setString(std::to_string(index + 1));
    // Cells are recycled: every part of the look is set each time.
    GameManager* game = GameManager::getInstance();
    const CellLook look =
        cellLookFor(int(index) + 1, game->getCompletedLevelsCount(), game->getCurrentLevelNumber());
    // Both marks are optional in the cell layout, so an absent one is skipped without a log line.
    if (Node* mark = cell->getMember("CurrentMark")) mark->setVisible(look.current);
    if (Node* mark = cell->getMember("CompletedMark")) mark->setVisible(look.completed);
    label->setColor(look.current ? CURRENT_NUMBER_COLOUR : NUMBER_COLOUR);
    return item;
}

// The level is set inside the callback and ahead of createScene, so the choice and the scene that
// plays it stay together. The index is captured by value because the callback has its own
// lifetime.
void LevelSelectionScene::didSelectItem(CollectionView*, unsigned index) {
    // One level per visit: a second cell tapped during the fade is ignored.
    engine::App::getInstance().showUnlessChanging(
        [index] {
            GameManager::getInstance()->setCurrentLevel(int(index) + 1);
            return GameScene::createScene(false);
        },
        FADE_DURATION, engine::Rgb8::WHITE);
}

// Passes createScene itself, not its result, so no menu is built here ahead of the decision to
// change scenes. The back button and the back key both end up here.
void LevelSelectionScene::close() {
    engine::App::getInstance().showUnlessChanging(MainMenuScene::createScene, FADE_DURATION,
                                                  engine::Rgb8::WHITE);
}
