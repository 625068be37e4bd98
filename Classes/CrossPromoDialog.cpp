/*
 * Fills a dialog read from its layout with one promoted app and leads the player to that app's
 * store page. createNodeWithApp() reads the layout first, which hands the named nodes to
 * bindMember(), and then stores the app and calls setupWithApp(), so the labels exist before their
 * texts are set. The title waits for onEnter(), which also reports the showing.
 */
#include "Classes/CrossPromoDialog.h"

#include "Classes/R.h"
#include "Support/analytics/Analytics.h"
#include "Support/data/Localization.h"
#include "Support/net/AppSettings.h"
#include "UI/LayoutButton.h"
#include "UI/WebSprite.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/LoaderRegistry.h"
#include "engine/render/Label.h"

CrossPromoDialog* CrossPromoDialog::create() {
    return createAndInit<CrossPromoDialog>();
}

CrossPromoDialog* CrossPromoDialog::createNodeWithApp(std::shared_ptr<CrossPromoKit::AppInfo> app) {
    if (!app) {
        engine::log("WARNING: CrossPromoDialog: no app to promote; the dialog is not shown");
        return nullptr;
    }
    CrossPromoDialog* dialog = readLayout<CrossPromoDialog>(CLASS_NAME, R::UI::Dialogs::CROSS_PROMO_DIALOG);
    if (!dialog) return nullptr;
    // The layout is already bound by now, so bindMember() runs while app_ is still empty and must
    // not use it; the button handlers look at it when tapped.
    dialog->app_ = std::move(app);
    dialog->setupWithApp();
    return dialog;
}

std::vector<std::string> CrossPromoDialog::requiredMembers() const {
    return {"NameLabel", "DescriptionLabel", "DialogTitleLabel", "Image", "TouchArea", "Close", "PlayButton", "ContentNode"};
}

bool CrossPromoDialog::bindMember(const std::string& memberName, engine::Node* node) {
    auto storeLabel = [&](engine::RefPtr<engine::Label>& field) {
        field = engine::layoutMemberCast<engine::Label>(node, memberName, "Label");
        // True even when the cast gives null: the name belongs to this dialog, so
        // onAssignLayoutMember() counts it as bound and logMissingMembers() passes over it.
        return true;
    };
    if (memberName == "NameLabel") return storeLabel(nameLabel_);
    if (memberName == "DescriptionLabel") return storeLabel(descriptionLabel_);
    if (memberName == "DialogTitleLabel") return storeLabel(dialogTitleLabel_);
    if (memberName == "Image") {
        image_ = engine::layoutMemberCast<WebSprite>(node, memberName, "WebSprite");
        return true;
    }
    if (memberName == "TouchArea" || memberName == "Close" || memberName == "PlayButton") {
        auto* button = engine::layoutMemberCast<LayoutButton>(node, memberName, "LayoutButton");
        if (!button) return true;
        if (memberName == "Close") {
            button->setTitle("");
            button->onClick = [this] { close(); };
        } else if (memberName == "TouchArea") {
            button->setTitle("");
            button->onClick = [this] { openAppStorePage(); };
        } else {
            button->setIcon(R::Images::Support::CHECK_IMG);
            button->setTitle(
                Localization::getInstance()->getString(R::Strings::CrossPromoDialog::BUTTON_TITLE, ""));
            button->onClick = [this] { openAppStorePage(); };
        }
        return true;
    }
    if (memberName == "ContentNode") {
        // On a screen 800 dp wide the content is scaled to 600 / 800 = 0.75, or less when its
        // height needs it.
        fitContentToScreen(node, CONTENT_WIDTH_LIMIT);
        return true;
    }
    return false;
}

void CrossPromoDialog::setupWithApp() {
    if (!app_) {
        engine::log("WARNING: CrossPromoDialog: no app to show");
        return;
    }
    // A missing label or image was logged when the layout was read.
    if (nameLabel_) nameLabel_->setString(app_->getName());
    if (descriptionLabel_) descriptionLabel_->setString(app_->getDesciption());
    if (image_)
        image_->setImageUrl(app_->getUrlForResource(AppSettings::CrossPromoResourceBanner),
                            engine::Size(BANNER_WIDTH, BANNER_HEIGHT));
}

void CrossPromoDialog::onEnter() {
    Dialog::onEnter();
    if (dialogTitleLabel_)
        dialogTitleLabel_->setString(
            Localization::getInstance()->getString(R::Strings::CrossPromoDialog::TITLE, ""));
    // A dialog made by create() has no app, and the event then carries an empty identifier.
    Analytics::getInstance()->sendEvent("Cross Promo", "Show Dialog", app_ ? app_->getEntryIdentifier() : "");
}

void CrossPromoDialog::openAppStorePage() {
    // The buttons stay in the scene while "Dismiss" plays, so without this check a second quick
    // tap would open the store and send the event again.
    if (isClosing()) return;
    if (app_) {
        app_->showInAppStore();
        Analytics::getInstance()->sendEvent("Cross Promo", "View From Dialog", app_->getEntryIdentifier());
    }
    close();
}
