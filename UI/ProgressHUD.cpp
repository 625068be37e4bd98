#include "ProgressHUD.h"

#include <algorithm>

#include "AppUtils.h"
#include "GuiUtils.h"
#include "LayoutAnimationRunner.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/LoaderRegistry.h"
#include "engine/platform/Display.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Label.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Sprite.h"

using namespace engine;

namespace {

std::string& defaultLayout() {
    static std::string path;
    return path;
}

std::function<float()>& screenWidthSource() {
    static std::function<float()> source;
    return source;
}

/// Pixels per dp the desktop assumes when the Java host cannot say (the host's own default).
constexpr float DESKTOP_DENSITY = 2.0f;

}  // namespace

// ---- ContentNode ------------------------------------------------------------------------------

ProgressHUD::ContentNode* ProgressHUD::ContentNode::create() {
    return createAndInit<ContentNode>();
}

bool ProgressHUD::ContentNode::onAssignLayoutMember(Ref* target, const std::string& memberName, Node* node) {
    if (memberName == "Label") {
        setInfoLabel(layoutMemberCast<Label>(node, memberName, "Label"));
        ENGINE_ASSERT(infoLabel_, "the HUD's \"Label\" member must be a Label");
        return true;
    }
    if (memberName == "Icon") {
        setStatusIcon(layoutMemberCast<Sprite>(node, memberName, "Sprite"));
        ENGINE_ASSERT(statusIcon_, "the HUD's \"Icon\" member must be a Sprite");
        return true;
    }
    if (memberName == "Background") {
        setBackgroundNode(layoutMemberCast<NineSliceSprite>(node, memberName, "NineSlice"));
        ENGINE_ASSERT(background_, "the HUD's \"Background\" member must be a NineSlice");
        return true;
    }
    if (memberName == "LoadingIndicator") {
        setLoadingIndicator(node);
        ENGINE_ASSERT(loadingIndicator_, "the HUD's \"LoadingIndicator\" member has no node");
        return true;
    }
    return false;
}

bool ProgressHUD::ContentNode::onAssignLayoutCustomProperty(Ref* target, const std::string& name,
                                                            const Variant& value) {
    if (name != "BottomMargin") return false;
    bottomMargin_ = value.asFloat();
    return true;
}

void ProgressHUD::ContentNode::onNodeLoaded(Node* node, NodeLoader* loader) {
    if (infoLabel_) infoLabel_->setMaxLineWidth(getContentSize().width - 20);
}

void ProgressHUD::ContentNode::setPosition(const Vec2& position) {
    Node::setPosition(Vec2(position.x, position.y + verticalOffset_));
}

void ProgressHUD::ContentNode::setState(const std::string& state) {
    // The manager that reports the end lives and dies with this node, so `this` is safe.
    LayoutAnimationRunner::run(this, state, [this] { resizeToFitContent(); });
    if (loadingIndicator_ && state == STATE_LOADING)
        LayoutAnimationRunner::run(loadingIndicator_.get(), "Loading", nullptr);
}

void ProgressHUD::ContentNode::setMessage(const std::string& text) {
    if (infoLabel_) infoLabel_->setString(text);
    resizeToFitContent();
}

void ProgressHUD::ContentNode::resizeToFitContent() {
    if (!infoLabel_ || !background_ || !infoLabel_->getParent()) return;
    // The message's lower edge, from the label's parent through world space into the background.
    Rect labelBox = infoLabel_->getBoundingBox();
    Vec2 world = infoLabel_->getParent()->convertToWorldSpace(Vec2(0, labelBox.getMinY()));
    float y0 = background_->convertToNodeSpace(world).y;
    Size size = background_->getBoundingBox().size;
    size.height += bottomMargin_ - y0;
    background_->setPreferredSize(size);
    verticalOffset_ = (size.height - getContentSize().height) * 0.5f;
    float parentHeight = getParent() ? getParent()->getContentSize().height : 0;
    setPositionY(parentHeight * 0.5f);
}

// ---- ProgressHUD ------------------------------------------------------------------------------

void ProgressHUD::setDefaultLayout(const std::string& path) {
    defaultLayout() = path;
}
const std::string& ProgressHUD::getDefaultLayout() {
    return defaultLayout();
}

ProgressHUD* ProgressHUD::create() {
    ENGINE_ASSERT(!defaultLayout().empty(), "call ProgressHUD::setDefaultLayout during start-up");
    if (defaultLayout().empty()) return nullptr;
    LoaderRegistry::getShared().registerClass<ContentNode>(CONTENT_CLASS_NAME);
    LayoutReader reader;
    Node* root = reader.readFile(defaultLayout());
    auto* content = dynamic_cast<ContentNode*>(root);
    ENGINE_ASSERT(!root || content, "the HUD layout's root must be of class ProgressHUD");
    return content ? createWithContent(content) : nullptr;
}

ProgressHUD* ProgressHUD::createWithContent(ContentNode* content) {
    ENGINE_ASSERT(content != nullptr, "a HUD needs a content node");
    if (!content) return nullptr;
    return createAndInit<ProgressHUD>(content);
}

bool ProgressHUD::init(ContentNode* content) {
    if (!Node::init()) return false;
    const Size window = App::getInstance().windowSize();
    backdrop_ = ColorLayer::create(Color4B(0, 0, 0, 1), window.width, window.height);
    backdrop_->setPosition(Vec2::ZERO);
    backdrop_->setAnchorPoint(Vec2::ZERO);
    // The backdrop's black and its alpha (1, or 100 with blackout) must not tint or fade the box.
    backdrop_->setPassesOpacity(false);
    backdrop_->setPassesColor(false);
    setContentSize(window);
    addChild(backdrop_.get());

    content_ = content;
    content_->setAnchorPoint(Vec2(0.5f, 0.5f));
    holder_ = Node::create();
    holder_->setAnchorPoint(Vec2(0.5f, 0.5f));
    holder_->setPosition(Vec2(window.width / 2, window.height / 2));
    holder_->addChild(content_.get());
    GuiUtils::setPassesOpacityRecursively(holder_, true);
    backdrop_->addChild(holder_);

    listener_ = EventListenerTouchOneByOne::create();
    listener_->onTouchBegan = [this](Touch*, Event*) {
        if (dismissOnTouch_) dismiss();
        return true;
    };
    listener_->setEnabled(false);
    App::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_.get(),
                                                                                   backdrop_.get());
    return true;
}

void ProgressHUD::show(const char* state, const std::string& message, bool dismissLater) {
    content_->setState(state);
    content_->setMessage(message);
    presentAndRunAppearAnimations();
    placeHolder();
    if (dismissLater) scheduleDismiss();
}

void ProgressHUD::showLoadingWithStatus(const std::string& message) {
    show(STATE_LOADING, message, false);
}
void ProgressHUD::showSuccessWithStatus(const std::string& message) {
    show(STATE_SUCCESS, message, true);
}
void ProgressHUD::showFailureWithStatus(const std::string& message) {
    show(STATE_FAILURE, message, true);
}
void ProgressHUD::showInfoWithStatus(const std::string& message) {
    show(STATE_INFO, message, true);
}

void ProgressHUD::dismiss() {
    runDisappearAnimationsAndRemove();
}

void ProgressHUD::dismissAfter(float seconds) {
    scheduleOnce([this](float) { dismiss(); }, seconds, "Dismiss");
}

void ProgressHUD::scheduleDismiss() {
    size_t bytes = content_->getInfoLabel() ? content_->getInfoLabel()->getString().size() : 0;
    dismissAfter(1.8f + 0.05f * static_cast<float>(bytes));
}

void ProgressHUD::setSwallowTouches(bool swallow) {
    listener_->setSwallowTouches(swallow);
}

void ProgressHUD::setDissmissOnTouch(bool dismissOnTouch) {
    dismissOnTouch_ = dismissOnTouch;
    listener_->setSwallowTouches(true);
}

void ProgressHUD::setBlackout() {
    blackout_ = true;
}

void ProgressHUD::setPositionGravity(PositionGravity gravity) {
    gravity_ = gravity;
    if (getParent()) placeHolder();
}

void ProgressHUD::setExactPosition(float position) {
    exactPosition_ = position;
    if (getParent()) placeHolder();
}

void ProgressHUD::placeHolder() {
    const Size window = App::getInstance().windowSize();
    // The box is centred on the holder (the content node keeps a grown background centred), so
    // half its height on screen separates the holder from the chosen edge.
    NineSliceSprite* background = content_->getBackgroundNode();
    const float boxHeight = background ? background->getContentSize().height : content_->getContentSize().height;
    const float half = boxHeight * getContentScale() / 2;
    float y = window.height / 2;
    if (gravity_ == PositionGravity::Top) y = window.height - exactPosition_ - half;
    if (gravity_ == PositionGravity::Bottom) y = exactPosition_ + half;
    holder_->setPosition(Vec2(window.width / 2, y));
}

void ProgressHUD::setScreenWidthInDpSource(std::function<float()> source) {
    screenWidthSource() = std::move(source);
}

float ProgressHUD::getScreenWidthInDp() {
    if (screenWidthSource()) return screenWidthSource()();
    float width = AppUtils::getScreenSizeInDpi().width;
    if (width > 0) return width;
    return Display::getInstance().getFrameSize().width / DESKTOP_DENSITY;
}

float ProgressHUD::getContentScale() {
    float dp = getScreenWidthInDp();
    if (!(dp > 0)) return 1;
    return std::clamp(App::getInstance().windowSize().width / dp, 0.5f, 1.0f);
}

void ProgressHUD::presentAndRunAppearAnimations() {
    if (getParent()) return;
    Node* parent = presentationParent ? presentationParent : App::getInstance().getRunningScene();
    ENGINE_ASSERT(parent != nullptr, "present a HUD in a running scene or set presentationParent");
    if (!parent) return;
    parent->addChild(this);
    presentationParent = nullptr;
    if (blackout_) backdrop_->runAction(FadeTo::create(ANIMATION_DURATION, 100));
    const float scale = getContentScale();
    holder_->setScale(scale * 1.15f);
    holder_->setOpacity(0);
    holder_->runAction(ScaleTo::create(ANIMATION_DURATION, scale));
    holder_->runAction(FadeTo::create(ANIMATION_DURATION, 255));
    listener_->setEnabled(true);
}

void ProgressHUD::runDisappearAnimationsAndRemove() {
    listener_->setEnabled(false);
    if (!getParent()) return;
    backdrop_->stopAllActions();
    backdrop_->runAction(FadeTo::create(ANIMATION_DURATION, 0));
    runAction(Sequence::create({DelayTime::create(ANIMATION_DURATION), RemoveSelf::create()}));
    holder_->stopAllActions();
    holder_->runAction(ScaleBy::create(ANIMATION_DURATION, 1.15f));
    holder_->runAction(FadeTo::create(ANIMATION_DURATION, 0));
}
