#include "Classes/Dialog.h"

#include <algorithm>

#include "Support/jni/AppUtils.h"
#include "UI/GuiUtils.h"
#include "UI/LayoutAnimationRunner.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"

bool Dialog::init() {
    if (!Node::init()) return false;
    listener_ = engine::TouchListener::create();
    listener_->setSwallowTouches(true);
    listener_->onPress = [](engine::Touch*, engine::Event*) { return true; };
    engine::EventDispatcher& dispatcher = engine::App::getInstance().getEventDispatcher();
    dispatcher.addEventListenerWithSceneGraphPriority(listener_.get(), this);
    // The dialog is above the screen that opened it, so it hears the back key first. While it
    // closes it still takes the key: a second quick press must not reach the menu, which quits.
    dispatcher.addEventListenerWithSceneGraphPriority(
        engine::EventListenerBack::create([this] { return isClosing() || handleBack(); }), this);
    return true;
}

bool Dialog::onAssignLayoutMember(engine::Ref* target, const std::string& memberName, engine::Node* node) {
    if (target != this || !bindMember(memberName, node)) return false;
    boundMembers_.insert(memberName);
    return true;
}

void Dialog::logMissingMembers(const char* layout) const {
    // What a missing member would have shown or done is left out; the dialog still opens and closes.
    for (const std::string& name : requiredMembers())
        if (!boundMembers_.count(name)) GuiUtils::logMissingMember(layout, name);
}

void Dialog::close() {
    if (closing_) return;
    closing_ = true;
    onClosing();
    engine::RefPtr<Dialog> self(this);
    LayoutAnimationRunner::run(this, DISMISS_TIMELINE, [self] { self->removeFromParent(); });
}

bool Dialog::handleBack() {
    close();
    return true;
}

float Dialog::contentScaleForScreenWidth(float screenWidthDp, float limitDp) {
    return screenWidthDp > limitDp && limitDp > 0 ? limitDp / screenWidthDp : 1.0f;
}

float Dialog::contentScaleForScreen(float screenWidthDp, float limitDp, float contentHeight, float visibleHeight) {
    const float scale = contentScaleForScreenWidth(screenWidthDp, limitDp);
    if (contentHeight <= 0 || visibleHeight <= 0) return scale;
    return std::min(scale, visibleHeight * VISIBLE_HEIGHT_SHARE / contentHeight);
}

void Dialog::fitContentToScreen(engine::Node* content, float limitDp) {
    if (!content) return;
    const float scale = contentScaleForScreen(AppUtils::getScreenSizeInDpi().width, limitDp,
                                              content->getContentSize().height,
                                              engine::App::getInstance().visibleRect().size.height);
    if (scale != 1.0f) content->setScale(scale);
}
