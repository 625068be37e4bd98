/*
 * Fills the rating dialog as its layout is read and handles its two buttons. createNode reads the
 * layout, bindMember receives the named nodes, sets their texts and hooks up the clicks, and
 * onEnter reports the showing to analytics. Pressing the rate button leads to openAppStorePage,
 * the only path here that can mark the game rated.
 */
#include "Classes/RateDialog.h"

#include "Classes/R.h"
#include "Support/analytics/Analytics.h"
#include "Support/data/Localization.h"
#include "Support/net/AppSettings.h"
#include "UI/LayoutButton.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/LoaderRegistry.h"
#include "engine/platform/UrlOpener.h"
#include "engine/render/Label.h"

RateDialog* RateDialog::create() {
    return createAndInit<RateDialog>();
}

RateDialog* RateDialog::createNode() {
    return readLayout<RateDialog>(CLASS_NAME, R::UI::Dialogs::RATE_DIALOG);
}

std::vector<std::string> RateDialog::requiredMembers() const {
    return {"DialogTitleLabel", "DescriptionLabel", "RateButton", "Close", "ContentNode"};
}

// Returns true for a name this dialog knows even if the node has the wrong type; the cast then
// gives null and the node is left unset. False means the name is not one of its own.
bool RateDialog::bindMember(const std::string& memberName, engine::Node* node) {
    auto localized = [](const char* key) { return Localization::getInstance()->getString(key, ""); };
    if (memberName == "DialogTitleLabel" || memberName == "DescriptionLabel") {
        if (auto* label = engine::layoutMemberCast<engine::Label>(node, memberName, "Label"))
            label->setString(localized(memberName == "DialogTitleLabel" ? R::Strings::RateDialog::TITLE
                                                                        : R::Strings::RateDialog::MESSAGE));
        return true;
    }
    if (memberName == "RateButton") {
        if (auto* button = engine::layoutMemberCast<LayoutButton>(node, memberName, "LayoutButton")) {
            button->setTitle(localized(R::Strings::RateDialog::BUTTON_TITLE));
            button->onClick = [this] { openAppStorePage(); };
        }
        return true;
    }
    if (memberName == "Close") {
        if (auto* button = engine::layoutMemberCast<LayoutButton>(node, memberName, "LayoutButton")) {
            // The empty title leaves this button without text of its own.
            button->setTitle("");
            button->onClick = [this] { close(); };
        }
        return true;
    }
    if (memberName == "ContentNode") {
        fitContentToScreen(node, CONTENT_WIDTH_LIMIT);
        return true;
    }
    return false;
}

void RateDialog::onEnter() {
    Dialog::onEnter();
    Analytics::getInstance()->sendEvent("Rate Dialog", "Show Dialog", "");
}

void RateDialog::openAppStorePage() {
    // A second press while the dialog is closing stops here, so it neither reports the events
    // again nor opens the page twice.
    if (isClosing()) return;
    auto analytics = Analytics::getInstance();
    analytics->sendEvent("Rate Dialog", "Pressed Rate", "");
    analytics->sendEvent("Rate", "From Rate Dialog", "");
    const std::string url = AppSettings::getInstance()->getRateUrl();
    const engine::UrlOpener::Result result = engine::UrlOpener::open(url);
    // Closes whatever the outcome; the result was saved first because it still decides below
    // whether the game is marked rated.
    close();
    // Marked only when the page really opened: an empty or refused link, or no working opener,
    // must not silence the dialog for good.
    if (result == engine::UrlOpener::Result::Opened)
        AppSettings::getInstance()->setGameRated();
    else
        engine::log("RateDialog: the rate page did not open; the game will ask again in a later run");
}
