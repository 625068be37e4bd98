#pragma once
// Asks the player to rate the game. The game scene offers it after a won level (see
// PostLevelOffers); the caller adds it to the menu scene:
//
//     if (RateDialog* dialog = RateDialog::createNode()) menuScene->addChild(dialog);
// The rate button opens the page at the settings' "rate_url" and marks the game rated, so it is
// never offered again; but only when the link was allowed and went to a working opener. Otherwise
// it logs and the game asks again in a later run. Close changes nothing.
#include <string>

#include "Classes/Dialog.h"

class RateDialog : public Dialog {
public:
    static constexpr const char* CLASS_NAME = "RateDialog";
    static constexpr float CONTENT_WIDTH_LIMIT = 500;  // dp

    /// The dialog read from "UI/Dialogs/RateDialog.ccbi" (autoreleased; null when broken).
    static RateDialog* createNode();
    static RateDialog* create();

    bool bindMember(const std::string& memberName, engine::Node* node) override;
    std::vector<std::string> requiredMembers() const override;
    void onEnter() override;

    /// Reports the press, opens the rate page, closes, and marks the game rated if it opened.
    void openAppStorePage();

protected:
    RateDialog() = default;
};
