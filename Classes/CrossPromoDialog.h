#pragma once
// Advertises one of the maker's other games: its name, description and banner picture, and a
// way to its store page. The game scene shows it after a lost level (see PostLevelOffers):
//
//     if (auto* dialog = CrossPromoDialog::createNodeWithApp(app)) menuScene->addChild(dialog);
// The banner area and the play button open the store page (AppInfo::showInAppStore, through the
// URL opener) and close the dialog; the close button only closes it.
#include <memory>
#include <string>

#include "Classes/Dialog.h"
#include "Support/promo/CrossPromoKit.h"
#include "engine/base/RefPtr.h"

class WebSprite;
namespace engine {
class Label;
}

class CrossPromoDialog : public Dialog {
public:
    static constexpr const char* CLASS_NAME = "CrossPromoDialog";
    static constexpr float CONTENT_WIDTH_LIMIT = 600;  // dp
    static constexpr float BANNER_WIDTH = 260;         // points
    static constexpr float BANNER_HEIGHT = 136;        // points

    /// The dialog read from "UI/Dialogs/CrossPromoDialog.ccbi" and filled with the app
    /// (autoreleased; null when the layout is broken or there is no app).
    static CrossPromoDialog* createNodeWithApp(std::shared_ptr<CrossPromoKit::AppInfo> app);
    static CrossPromoDialog* create();

    bool bindMember(const std::string& memberName, engine::Node* node) override;
    std::vector<std::string> requiredMembers() const override;
    void onEnter() override;

    /// Name, description and banner from the app; a missing label or image is skipped.
    void setupWithApp();
    void openAppStorePage();

    const std::shared_ptr<CrossPromoKit::AppInfo>& getApp() const { return app_; }
    engine::Label* getNameLabel() const { return nameLabel_.get(); }
    engine::Label* getDescriptionLabel() const { return descriptionLabel_.get(); }
    engine::Label* getDialogTitleLabel() const { return dialogTitleLabel_.get(); }
    WebSprite* getImage() const { return image_.get(); }

protected:
    CrossPromoDialog() = default;

private:
    engine::RefPtr<engine::Label> nameLabel_;
    engine::RefPtr<engine::Label> descriptionLabel_;
    engine::RefPtr<engine::Label> dialogTitleLabel_;
    engine::RefPtr<WebSprite> image_;
    std::shared_ptr<CrossPromoKit::AppInfo> app_;
};
