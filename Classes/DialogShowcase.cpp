/*
 * Opens a dialog by its name, outside the play that normally leads to it. show() checks the scene
 * and the name, then builds "skip" and "rate" at once, while "cross-promo" leaves a timer node in
 * the scene that asks the catalogue again and again until an app turns up or the wait runs out.
 */
#include "Classes/DialogShowcase.h"

#include <algorithm>

#include "Classes/CrossPromoDialog.h"
#include "Classes/GameScene.h"
#include "Classes/RateDialog.h"
#include "Classes/SkipLevelDialog.h"
#include "Support/promo/CrossPromoKit.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"

namespace DialogShowcase {

namespace {

constexpr float CATALOGUE_POLL = 0.25f;  // seconds between looks at the catalogue

/// Shows a promoted game as soon as the catalogue has one. The waiting node is a child of the
/// scene, so leaving the scene ends the wait.
void showCrossPromoWhenReady(engine::Scene* scene) {
    engine::Node* waiter = engine::Node::create();
    waiter->setName("CrossPromoShowcase");
    scene->addChild(waiter);
    // Held through a shared pointer so that copies of the callback add to the same total, which a
    // lambda that is not mutable could not change in its own capture.
    auto waited = std::make_shared<float>(0.0f);
    waiter->schedule(
        [waiter, waited](float dt) {
            *waited += dt;
            engine::RefPtr<engine::Node> keep(waiter);  // removed below, from inside its own timer
            engine::Node* parent = waiter->getParent();
            auto app = CrossPromoKit::getInstance()->getRandomNotInstalledApp();
            // The app is looked up before the time is tested, so one that arrives at the last look
            // is still shown.
            if (!app && *waited < CATALOGUE_WAIT) return;
            if (app) {
                if (CrossPromoDialog* dialog = CrossPromoDialog::createNodeWithApp(app)) parent->addChild(dialog);
            } else {
                engine::log("DialogShowcase: no promoted game to show after %.0f s", CATALOGUE_WAIT);
            }
            // Ends the polling in either case, also when the dialog could not be built, so a
            // broken layout is not read again at the next look.
            waiter->removeFromParent();
        },
        CATALOGUE_POLL, "CatalogueWait");
}

}  // namespace

const std::vector<std::string>& names() {
    static const std::vector<std::string> all{"skip", "rate", "cross-promo"};
    return all;
}

bool isDialogName(const std::string& name) {
    return std::find(names().begin(), names().end(), name) != names().end();
}

bool show(const std::string& name, engine::Scene* scene) {
    if (!scene) scene = engine::App::getInstance().getRunningScene();
    if (!scene || !isDialogName(name)) {
        engine::log("WARNING: DialogShowcase: cannot show \"%s\"%s", name.c_str(),
                    scene ? "" : " without a running scene");
        return false;
    }
    if (name == "skip") {
        return SkipLevelDialog::showWithCompletion([](bool skipped) {
                   if (skipped) engine::App::getInstance().show(GameScene::createScene(false));
               }) != nullptr;
    }
    if (name == "rate") {
        RateDialog* dialog = RateDialog::createNode();
        if (dialog) scene->addChild(dialog);
        return dialog != nullptr;
    }
    showCrossPromoWhenReady(scene);
    // True means that the wait has begun; it may still end without a dialog.
    return true;
}

}  // namespace DialogShowcase
