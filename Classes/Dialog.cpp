#include "Dialog.h"

#include <algorithm>

#include "AppUtils.h"
#include "LayoutAnimationRunner.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Scene.h"

bool Dialog::init() {
    if (!Node::init()) return false;
    listener_ = engine::EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    engine::App::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_.get(),
                                                                                           this);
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
        if (!boundMembers_.count(name)) engine::log("WARNING: %s has no member \"%s\"; it is left out", layout, name.c_str());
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

Dialog* Dialog::getTopmost() {
    engine::Scene* scene = engine::App::getInstance().getRunningScene();
    if (!scene) return nullptr;
    const auto& children = scene->getChildren();
    Dialog* topmost = nullptr;
    int topZ = 0;
    for (engine::Node* child : children) {
        auto* dialog = dynamic_cast<Dialog*>(child);
        if (!dialog || dialog->isClosing()) continue;
        // Later children with the same z draw on top.
        if (!topmost || dialog->getLocalZOrder() >= topZ) {
            topmost = dialog;
            topZ = dialog->getLocalZOrder();
        }
    }
    return topmost;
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
