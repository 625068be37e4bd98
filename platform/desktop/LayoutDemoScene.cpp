/*
 * Builds a demo screen from a layout file and fills it with working UI controls. createScene
 * registers the loaders and reads the layout; the reader then hands the named nodes to
 * onAssignLayoutMember, and onNodeLoaded sets up the grid, with this node as both its data source
 * and its delegate. That order matters, since the grid can only be filled once its member has been
 * assigned. A repeating timer also looks for a promoted app and, once one is found, puts its
 * banner at the bottom and shrinks the grid to fit.
 */
#include "platform/desktop/LayoutDemoScene.h"

#include <algorithm>

#include "Classes/R.h"
#include "Support/promo/CrossPromoKit.h"
#include "UI/CollectionViewLayoutItem.h"
#include "UI/LayoutButton.h"
#include "UI/ProgressHUD.h"
#include "UI/WebSprite.h"
#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/LoaderRegistry.h"
#include "engine/render/Label.h"

using namespace engine;

LayoutDemoScene* LayoutDemoScene::create() {
    return createAndInit<LayoutDemoScene>();
}

Scene* LayoutDemoScene::createScene() {
    LoaderRegistry& loaders = LoaderRegistry::getShared();
    // Registered before readFile below, which needs the loaders to build the nodes the layout
    // names.
    loaders.registerClass<LayoutDemoScene>("LayoutDemoScene");
    loaders.registerClass<LayoutButton>("LayoutButton");
    loaders.registerClass<CollectionView>("CollectionView");
    // These two defaults are shared by the whole program, so they are filled in only when still
    // empty; a value set earlier stays.
    if (ProgressHUD::getDefaultLayout().empty()) ProgressHUD::setDefaultLayout(R::UI::Support::PROGRESS_HUD);
    if (LayoutButton::DEFAULT_SOUND.empty()) LayoutButton::DEFAULT_SOUND = R::Audio::BUTTON;
    Scene* scene = Scene::create();
    LayoutReader reader;
    if (Node* demo = reader.readFile(SCENE_LAYOUT)) scene->addChild(demo);
    return scene;
}

// Answers true only for a member it took. "Grid" counts as taken even when the cast yields null,
// so later uses of grid_ check it first.
bool LayoutDemoScene::onAssignLayoutMember(Ref* target, const std::string& memberName, Node* node) {
    if (memberName == "Grid") {
        grid_ = layoutMemberCast<CollectionView>(node, memberName, "CollectionView");
        return true;
    }
    auto* button = layoutMemberCast<LayoutButton>(node, memberName, "LayoutButton");
    if (!button) return false;
    if (memberName == "LoadingButton") {
        button->setTitle("Loading");
        button->setIcon("ui/icon_play.png");
        button->onClick = [this] { showLoading(); };
    } else if (memberName == "InfoButton") {
        button->setTitle("Info");
        button->setIcon("ui/icon_info.png");
        button->onClick = [] {
            if (ProgressHUD* hud = ProgressHUD::create())
                hud->showInfoWithStatus("Every screen of the game is a layout file");
        };
    } else if (memberName == "ToggleButton") {
        toggleButton_ = button;
        button->setTitle("Disable");
        button->setIcon("Images/Support/cross.png");
        button->onClick = [this] { toggleTarget(); };
    } else if (memberName == "TargetButton") {
        targetButton_ = button;
        button->setTitle("Target");
        button->setIcon("Images/Support/star.png");
        button->onClick = [] {
            if (ProgressHUD* hud = ProgressHUD::create()) hud->showSuccessWithStatus("Clicked");
        };
    } else {
        return false;
    }
    return true;
}

void LayoutDemoScene::onNodeLoaded(Node* node, NodeLoader* loader) {
    // The maker's other games: once the catalogue has arrived, one banner comes through the file
    // cache into a web sprite, as the cross-promotion dialog will show it.
    schedule([this](float) { showPromotedBanner(); }, 0.5f, "promo");
    // Without a grid the banner timer above still runs.
    if (!grid_) return;
    // The template is registered under the same id that viewForItem asks for, and before
    // reloadData starts requesting cells.
    grid_->setReuseTemplateItem(CollectionViewLayoutItem::createFromLayout(CELL_LAYOUT, Size(50, 50)),
                                CELL_REUSE_ID);
    grid_->setDefaultItemSize(Size(50, 50));
    grid_->setInterItemSpacing(Size(6, 10));
    grid_->setContentMargin({16, 6, 6, 24});
    grid_->setDataSource(this);
    grid_->setDelegate(this);
    grid_->reloadData();
}

CollectionViewItem* LayoutDemoScene::viewForItem(CollectionView* view, unsigned index) {
    auto* cell = dynamic_cast<CollectionViewLayoutItem*>(view->getReusableItem(CELL_REUSE_ID));
    if (!cell) return nullptr;
    // A reused cell still carries its former number, so the label is written on every request.
    // Indexes start at 0 and labels at 1: index 0 reads "1", index 99 reads "100".
    if (auto* label = dynamic_cast<Label*>(cell->getMember("LevelNumberLabel")))
        label->setString(std::to_string(index + 1));
    return cell;
}

void LayoutDemoScene::didSelectItem(CollectionView* view, unsigned index) {
    if (ProgressHUD* hud = ProgressHUD::create())
        hud->showSuccessWithStatus("Cell " + std::to_string(index + 1));
}

void LayoutDemoScene::showLoading() {
    // Nothing is really loading, so no finished job will close this HUD: a tap does, or else the 4
    // seconds run out.
    ProgressHUD* hud = ProgressHUD::create();
    if (!hud) return;
    hud->setBlackout();
    hud->setDissmissOnTouch(true);
    hud->showLoadingWithStatus("Loading… tap to close");
    hud->dismissAfter(4.0f);
}

void LayoutDemoScene::showPromotedBanner() {
    std::shared_ptr<CrossPromoKit::AppInfo> app = CrossPromoKit::getInstance()->getRandomNotInstalledApp();
    if (!app) return;
    // Until an app turns up the early return leaves the timer running, so the lookup repeats.
    // Stopping it here keeps a second banner from being added.
    unschedule("promo");
    // Along the bottom edge, where a game shows its banner; the grid ends above it.
    const Size bannerSize(180, 94);
    constexpr float margin = 6;
    WebSprite* banner = WebSprite::create(app->getUrlForResource("banner.png"), bannerSize);
    if (!banner) return;
    // Anchored at its bottom centre, the banner spans y 6 to 100.
    banner->setAnchorPoint(Vec2(0.5f, 0.0f));
    banner->setPosition(getContentSize().width / 2, margin);
    addChild(banner, 10);
    // 94 + 2 * 6 = 106 points, which counts the margin both below and above the banner.
    makeRoomAtTheBottom(bannerSize.height + 2 * margin);
    engine::log("LayoutDemoScene: showing the banner of %s", app->getEntryIdentifier().c_str());
}

void LayoutDemoScene::makeRoomAtTheBottom(float height) {
    if (!grid_) return;
    Size view = grid_->getContentSize();
    // Stops at 0 when the grid is shorter than the strip: 400 less 106 gives 294, but 100 less 106
    // gives 0.
    view.height = std::max(0.0f, view.height - height);
    // The view's lower edge comes up; the content keeps its place on screen (first row on top).
    const Vec2 offset = grid_->getContentOffset();
    grid_->setPositionY(grid_->getPositionY() + height);
    grid_->setContentSize(view);
    // The view rose by height, so the offset drops by as much and the two cancel: up 106, down
    // 106. Set after the resize, so this value is the one that stands.
    grid_->setContentOffset(Vec2(offset.x, offset.y - height));
}

void LayoutDemoScene::toggleTarget() {
    // With no target the toggle's title stays as it is, since nothing was switched.
    if (!targetButton_) return;
    const bool enable = !targetButton_->isEnabled();
    targetButton_->setEnabled(enable);
    if (toggleButton_) {
        // The title names what the next tap will do, not the present state: an enabled target
        // shows "Disable".
        toggleButton_->setTitle(enable ? "Disable" : "Enable");
        toggleButton_->setIcon(enable ? "Images/Support/cross.png" : "Images/Support/check.png");
    }
}
