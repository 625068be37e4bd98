/*
 * Turns touches into state timelines and clicks for a node whose look comes from a layout. The
 * title, icon and sound are bound through the onAssign methods, and the animation manager arrives
 * as the user object, which animateToState looks up when first needed. init registers one touch
 * listener whose callbacks share hitTest: press and drag pick the state, and touchEnded returns it
 * to normal before it decides whether the click counts. Click sounds pass through one player
 * shared by every button.
 */
#include "UI/LayoutButton.h"

#include "UI/GuiUtils.h"
#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Touch.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutReader.h"
#include "engine/platform/Audio.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"

using namespace engine;

namespace {

// Built on first use, so setSoundPlayer also works during static initialisation. While the player
// is empty, playClickSound falls back to Audio.
LayoutButton::SoundPlayer& soundPlayer() {
    static LayoutButton::SoundPlayer player;
    return player;
}

void playClickSound(const std::string& file) {
    if (soundPlayer())
        soundPlayer()(file);
    else
        Audio::getInstance().playSound(file);
}

}  // namespace

void LayoutButton::setSoundPlayer(SoundPlayer player) {
    soundPlayer() = std::move(player);
}

LayoutButton* LayoutButton::create() {
    return createAndInit<LayoutButton>();
}

LayoutButton::LayoutButton() : sound_(DEFAULT_SOUND) {}

LayoutButton::~LayoutButton() = default;

bool LayoutButton::init() {
    if (!Node::init()) return false;
    setupTouchHandler();
    return true;
}

void LayoutButton::setupTouchHandler() {
    listener_ = TouchListener::create();
    listener_->setSwallowTouches(true);
    listener_->onPress = [this](Touch* touch, Event*) {
        // Returning false leaves the touch unclaimed, which is how a disabled button lets it
        // through although the listener swallows touches.
        if (!enabled_) return false;
        bool hit = hitTest(touch->getStartLocation());
        if (hit) animateToState(STATE_PRESSED_NAME, DEFAULT_TWEEN_DURATION);
        return hit;
    };
    listener_->onDrag = [this](Touch* touch, Event*) {
        bool wasInside = hitTest(touch->getPreviousLocation());
        bool isInside = hitTest(touch->getLocation());
        // Only crossing the edge starts a timeline; moves that stay on one side leave the running
        // tween alone.
        if (!wasInside && isInside)
            animateToState(STATE_PRESSED_NAME, DEFAULT_TWEEN_DURATION);
        else if (wasInside && !isInside)
            animateToState(STATE_NORMAL_NAME, DEFAULT_TWEEN_DURATION);
    };
    listener_->onRelease = [this](Touch* touch, Event*) { touchEnded(touch, false); };
    listener_->onCancel = [this](Touch* touch, Event*) { touchEnded(touch, true); };
    App::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_.get(), this);
}

void LayoutButton::touchEnded(Touch* touch, bool cancelled) {
    animateToState(STATE_NORMAL_NAME, DEFAULT_TWEEN_DURATION);
    // A cancelled touch (the app left the foreground, the scene changed) is not a click.
    if (cancelled || !onClick || !hitTest(touch->getLocation())) return;
    if (!sound_.empty()) playClickSound(sound_);
    // A copy: the handler may replace onClick or drop the button.
    RefPtr<LayoutButton> keepAlive(this);
    std::function<void()> click = onClick;
    click();
}

// The bounding box is in the parent's coordinates, so the point is converted through the parent,
// not into the button's own space. Without a parent the world point is compared as it stands.
bool LayoutButton::hitTest(Vec2 worldPoint) const {
    Vec2 point = getParent() ? getParent()->worldToLocal(worldPoint) : worldPoint;
    return getBoundingBox().containsPoint(point);
}

bool LayoutButton::onAssignLayoutMember(Ref* target, const std::string& memberName, Node* node) {
    if (memberName == "Title") {
        title_ = layoutMemberCast<Label>(node, memberName, "Label");
        ENGINE_ASSERT(title_, "the button's \"Title\" member must be a Label");
        return true;
    }
    if (memberName == "Icon") {
        icon_ = layoutMemberCast<Sprite>(node, memberName, "Sprite");
        ENGINE_ASSERT(icon_, "the button's \"Icon\" member must be a Sprite");
        return true;
    }
    return false;
}

bool LayoutButton::onAssignLayoutCustomProperty(Ref* target, const std::string& name, const Variant& value) {
    if (name != "sound") return false;
    sound_ = value.asString();
    return true;
}

// A button disabled before its animation manager arrived had no timeline to run, so the state is
// caught up here, with duration 0 to avoid a visible tween.
void LayoutButton::setUserObject(Ref* object) {
    Node::setUserObject(object);
    if (!enabled_) animateToState(STATE_DISABLED_NAME, 0);
}

void LayoutButton::setTitle(const std::string& text) {
    if (title_) title_->setString(text);
}

void LayoutButton::setIcon(const std::string& imageName) {
    if (!icon_) return;
    icon_->setVisible(true);
    GuiUtils::spriteSetImage(icon_.get(), imageName);
}

void LayoutButton::animateToState(const std::string& stateName, float duration) {
    if (!animationManager_) animationManager_ = dynamic_cast<LayoutAnimationManager*>(getUserObject());
    if (animationManager_) animationManager_->runTimeline(stateName, duration);
}

void LayoutButton::setEnabled(bool enabled) {
    // Setting the same value again must not restart the state's timeline.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    animateToState(enabled ? STATE_NORMAL_NAME : STATE_DISABLED_NAME, DEFAULT_TWEEN_DURATION);
}
