#include "Classes/SkipLevelDialog.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "Classes/GameManager.h"
#include "Classes/MainMenuScene.h"
#include "Classes/R.h"
#include "Support/ads/AppodealAds.h"
#include "Support/ads/MusicVolumeControl.h"
#include "Support/analytics/Analytics.h"
#include "Support/data/ExpirableValueStore.h"
#include "Support/data/Localization.h"
#include "Support/net/AppSettings.h"
#include "Support/social/Facebook.h"
#include "Support/social/Vkontakte.h"
#include "UI/LayoutButton.h"
#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/LoaderRegistry.h"
#include "engine/render/Label.h"

namespace {

constexpr const char* COMPLETION_KEY = "SkipLevelDialog.completion";

std::string localized(const char* key) {
    return Localization::getInstance()->getString(key, "");
}

/// An option says what it does (the button's title) and what it costs (its "Cost" label).
void labelOption(LayoutButton* button, const char* titleKey, const std::string& cost) {
    button->setTitle(localized(titleKey));
    if (auto* label = dynamic_cast<engine::Label*>(button->getChildByName("Cost"))) label->setString(cost);
}

// [SECTION] Music while videos play

int silencedVideos = 0;

void restoreMusicFromSetting() {
    const float volume = AppSettings::getInstance()->isVolumeEnabled() ? MainMenuScene::MUSIC_VOLUME : 0.0f;
    Advertise::MusicVolumeControl::getDefault()->setMusicVolume(volume);
}

/// Silences the music while alive. Held by the video's answer: when the answer runs, or the
/// adapter drops it unanswered (a newer request replaced it), the music comes back once no other
/// video is waiting.
class VideoSilence {
public:
    VideoSilence() {
        ++silencedVideos;
        Advertise::MusicVolumeControl::getDefault()->setMusicVolume(0);
    }
    ~VideoSilence() { end(); }
    void end() {
        if (ended_) return;
        ended_ = true;
        if (silencedVideos > 0 && --silencedVideos == 0) restoreMusicFromSetting();
    }
    VideoSilence(const VideoSilence&) = delete;
    VideoSilence& operator=(const VideoSilence&) = delete;

private:
    bool ended_ = false;
};

/// The title and the message of a share that skips the level (the message names the level).
std::pair<std::string, std::string> directShareTexts() {
    return {localized(R::Strings::Share::DIRECT_TITLE),
            Localization::getInstance()->getFormattedString(
                R::Strings::Share::DIRECT_MESSAGE, GameManager::getInstance()->getCurrentLevelNumber())};
}

}  // namespace

// [SECTION] Rules

SkipLevelDialog::SecondOption SkipLevelDialog::chooseSecondOption(const OptionFacts& facts, double draw) {
    if (draw > facts.videoChance) {
        // Only the player's one network is considered: a blocked VKontakte share falls back to
        // the video, not to Facebook.
        if (facts.vkCountry) {
            if (!facts.vkShareBlocked) return SecondOption::ShareVkontakte;
        } else if (!facts.facebookShareBlocked) {
            return SecondOption::ShareFacebook;
        }
    }
    return SecondOption::RewardedVideo;
}

double SkipLevelDialog::drawUniform() {
    return static_cast<double>(lrand48()) / 2147483648.0;
}

bool SkipLevelDialog::canInvite(bool networkCanInvite, int invitesUsed, int limit) {
    return networkCanInvite && invitesUsed < limit;
}

bool SkipLevelDialog::isSkipOffered() {
    GameManager* manager = GameManager::getInstance();
    const int last = manager->getLevelsCount();
    return !(manager->getCurrentLevelNumber() >= last && manager->getCompletedLevelsCount() >= last);
}

bool SkipLevelDialog::canShareTo(const std::string& key) {
    return ExpirableValueStore::getInstance()->getValueForKey(key).isNull();
}

void SkipLevelDialog::performLevelSkip(const std::string& source) {
    GameManager* manager = GameManager::getInstance();
    const int level = manager->getCurrentLevelNumber();
    manager->setLevelCompleted(level);
    manager->setCurrentLevel(level + 1);
    auto analytics = Analytics::getInstance();
    analytics->sendEvent("Skip", "Skipped Level", std::to_string(level), level);
    analytics->sendEvent("Skip", "Skipped From", source);
}

int SkipLevelDialog::getSilencedVideoCount() {
    return silencedVideos;
}

void SkipLevelDialog::restoreMusicAfterVideos() {
    if (silencedVideos == 0) return;
    // The answers still pending end their silences as no-ops from now on.
    silencedVideos = 0;
    restoreMusicFromSetting();
}

// [SECTION] Showing

SkipLevelDialog* SkipLevelDialog::create() {
    return createAndInit<SkipLevelDialog>();
}

bool SkipLevelDialog::init() {
    return Dialog::init();
}

SkipLevelDialog* SkipLevelDialog::createNode() {
    return readLayout<SkipLevelDialog>(CLASS_NAME, R::UI::Dialogs::SKIP_LEVEL);
}

SkipLevelDialog* SkipLevelDialog::showWithCompletion(Completion completion) {
    if (!isSkipOffered()) {
        engine::log("SkipLevelDialog: the last level is already completed; there is nothing to skip");
        return nullptr;
    }
    engine::Scene* scene = engine::App::getInstance().getRunningScene();
    if (!scene) {
        engine::log("WARNING: SkipLevelDialog: no running scene to show the dialog on");
        return nullptr;
    }
    SkipLevelDialog* dialog = createNode();
    if (!dialog) return nullptr;
    dialog->completion_ = std::move(completion);
    dialog->anchor_ = engine::Node::create();
    scene->addChild(dialog->anchor_.get());
    scene->addChild(dialog);
    return dialog;
}

std::vector<std::string> SkipLevelDialog::requiredMembers() const {
    return {"CancelButton", "Title", "Message", "ContentNode", "SkipOption1", "SkipOption2"};
}

bool SkipLevelDialog::bindMember(const std::string& memberName, engine::Node* node) {
    if (memberName == "CancelButton") {
        if (auto* button = engine::layoutMemberCast<LayoutButton>(node, memberName, "LayoutButton")) {
            cancelButton_ = button;
            button->setTitle(localized(R::Strings::SkipLevelDialog::CANCEL));
            button->onClick = [this] { dismiss(); };
        }
        return true;
    }
    if (memberName == "Title" || memberName == "Message") {
        if (auto* label = engine::layoutMemberCast<engine::Label>(node, memberName, "Label"))
            label->setString(localized(memberName == "Title" ? R::Strings::SkipLevelDialog::TITLE
                                                             : R::Strings::SkipLevelDialog::MESSAGE));
        return true;
    }
    if (memberName == "ContentNode") {
        fitContentToScreen(node, CONTENT_WIDTH_LIMIT);
        return true;
    }
    if (memberName == "SkipOption1") {
        if (auto* button = engine::layoutMemberCast<LayoutButton>(node, memberName, "LayoutButton")) {
            option1_ = button;
            button->setIcon(R::Images::Dialogs::INVITE_FRIENDS_IMG);
            labelOption(button, R::Strings::SkipLevelDialog::INVITE,
                        Localization::getInstance()->getFormattedString(
                            R::Strings::SkipLevelDialog::INVITE_COST, invitesLeftToday()));
            button->onClick = [this] { skipForInviteFriend(); };
        }
        return true;
    }
    if (memberName == "SkipOption2") {
        auto* button = engine::layoutMemberCast<LayoutButton>(node, memberName, "LayoutButton");
        if (!button) return true;
        option2_ = button;
        OptionFacts facts;
        const engine::Variant chance = AppSettings::getInstance()->getValueForKey("skip_for_video_chance");
        facts.videoChance = chance.isNull() ? DEFAULT_VIDEO_CHANCE : chance.asFloat();
        facts.vkCountry = Social::Vkontakte::getInstance()->isVkCountry();
        facts.vkShareBlocked = !canShareTo(SHARE_TO_VK_KEY);
        facts.facebookShareBlocked = !canShareTo(SHARE_TO_FB_KEY);
        secondOption_ = chooseSecondOption(facts, drawUniform());
        switch (secondOption_) {
            case SecondOption::ShareVkontakte:
                button->setIcon(R::Images::Dialogs::VKONTAKTE_IMG);
                labelOption(button, R::Strings::SkipLevelDialog::SHARE_VKONTAKTE,
                            localized(R::Strings::SkipLevelDialog::SHARE_COST));
                button->onClick = [this] { skipForShareInVkontakte(); };
                break;
            case SecondOption::ShareFacebook:
                button->setIcon(R::Images::Dialogs::FACEBOOK_IMG);
                labelOption(button, R::Strings::SkipLevelDialog::SHARE_FACEBOOK,
                            localized(R::Strings::SkipLevelDialog::SHARE_COST));
                button->onClick = [this] { skipForShareInFacebook(); };
                break;
            case SecondOption::RewardedVideo:
                button->setIcon(R::Images::Dialogs::WATCH_VIDEO_IMG);
                labelOption(button, R::Strings::SkipLevelDialog::VIDEO,
                            localized(R::Strings::SkipLevelDialog::VIDEO_COST));
                button->onClick = [this] { skipForRewardedVideo(); };
                break;
        }
        return true;
    }
    return false;
}

void SkipLevelDialog::onNodeLoaded(engine::Node* node, engine::NodeLoader*) {
    if (node == this) Analytics::getInstance()->sendEvent("Skip", "Show Dialog", "");
}

LayoutButton* SkipLevelDialog::getOption(int index) const {
    return index == 1 ? option1_.get() : index == 2 ? option2_.get() : nullptr;
}

// [SECTION] Actions

bool SkipLevelDialog::beginAction() {
    // The first action wins: two quick presses can never skip two levels.
    if (acting_ || isClosing()) return false;
    acting_ = true;
    for (LayoutButton* button : {option1_.get(), option2_.get(), cancelButton_.get()})
        if (button) button->setEnabled(false);
    return true;
}

void SkipLevelDialog::onClosing() {
    if (!acting_) {
        // Cancelled: no completion will ever run.
        completion_ = nullptr;
        if (anchor_) anchor_->removeFromParent();
        anchor_ = nullptr;
    }
    acting_ = true;
    for (LayoutButton* button : {option1_.get(), option2_.get(), cancelButton_.get()})
        if (button) button->setEnabled(false);
}

void SkipLevelDialog::dismiss() {
    close();
}

void SkipLevelDialog::cancel() {
    if (acting_ || isClosing()) return;
    if (Completion completion = std::exchange(completion_, nullptr)) completion(false);
    dismiss();
}

void SkipLevelDialog::skipForRewardedVideo() {
    if (!beginAction()) return;
    engine::RefPtr<SkipLevelDialog> self(this);  // the answer keeps the dialog alive
    auto silence = std::make_shared<VideoSilence>();
    Advertise::AppodealAds::getInstance()->presentRewardedVideo([self, silence](bool watched) {
        if (watched) performLevelSkip("RewardedVideo");
        self->performCompletionWithResult(watched);
        silence->end();
    });
    dismiss();
}

void SkipLevelDialog::shareFinished(bool success, const std::string& key, const std::string& source) {
    if (success) {
        ExpirableValueStore::getInstance()->setValue(key, engine::Variant(true), SHARE_LIFETIME);
        performLevelSkip(source);
    }
    performCompletionWithResult(success);
}

void SkipLevelDialog::skipForShareInVkontakte() {
    if (!beginAction()) return;
    const auto [title, message] = directShareTexts();
    engine::RefPtr<SkipLevelDialog> self(this);
    dismiss();
    Social::Vkontakte::getInstance()->share(
        message, title, AppSettings::getInstance()->getShareUrl(),
        [self](bool success) { self->shareFinished(success, SHARE_TO_VK_KEY, "ShareVkontakte"); });
}

void SkipLevelDialog::skipForShareInFacebook() {
    if (!beginAction()) return;
    const auto [title, message] = directShareTexts();
    engine::RefPtr<SkipLevelDialog> self(this);
    dismiss();
    Social::Facebook::getInstance()->shareLink(
        AppSettings::getInstance()->getShareUrl(), title, "", message,
        [self](bool success) { self->shareFinished(success, SHARE_TO_FB_KEY, "ShareFacebook"); });
}

SkipLevelDialog::InviteCount SkipLevelDialog::readInviteCount() {
    const engine::Variant stored = ExpirableValueStore::getInstance()->getValueForKey(INVITE_FB_KEY);
    const engine::Variant limit = AppSettings::getInstance()->getValueForKey("skips_per_day_for_invite");
    return {stored.isNull() ? 0 : stored.asInt(), limit.isNull() ? DEFAULT_INVITES_PER_DAY : limit.asInt()};
}

int SkipLevelDialog::invitesLeftToday() {
    const InviteCount invites = readInviteCount();
    return std::max(0, invites.limit - invites.count);
}

void SkipLevelDialog::skipForInviteFriend() {
    if (acting_ || isClosing()) return;
    Social::Facebook* facebook = Social::Facebook::getInstance();
    const auto [count, limit] = readInviteCount();
    // Nothing happens, silently, while the network cannot invite or today's invites are used up.
    if (!canInvite(facebook->canInviteFriends(), count, limit)) return;
    if (!beginAction()) return;
    engine::RefPtr<SkipLevelDialog> self(this);
    dismiss();
    const std::string link =
        AppSettings::getInstance()->getStringValueForKeyPath({"social", "facebook_invite_link"});
    facebook->inviteFriends(link, [self, count = count](bool success) {
        if (success) {
            ExpirableValueStore::getInstance()->setValue(INVITE_FB_KEY, engine::Variant(count + 1),
                                                         INVITE_LIFETIME);
            performLevelSkip("InviteFacebook");
        }
        self->performCompletionWithResult(success);
    });
}

void SkipLevelDialog::performCompletionWithResult(bool result) {
    if (!completion_) return;
    if (!anchor_ || !anchor_->isRunning()) {
        engine::log("SkipLevelDialog: the screen that opened the dialog is gone; the result is dropped");
        completion_ = nullptr;
        if (anchor_) anchor_->removeFromParent();
        anchor_ = nullptr;
        return;
    }
    // The timer belongs to the anchor, a child of the opening scene: replacing that scene cleans
    // it up and cancels the timer with it.
    engine::RefPtr<SkipLevelDialog> self(this);
    anchor_->scheduleOnce(
        [self, result](float) {
            engine::RefPtr<engine::Node> anchor = self->anchor_;
            Completion completion = std::move(self->completion_);
            self->completion_ = nullptr;
            const bool stillRunning = anchor->isRunning() && anchor->getParent() &&
                                      anchor->getParent() == engine::App::getInstance().getRunningScene();
            anchor->removeFromParent();
            if (!stillRunning) {
                engine::log(
                    "SkipLevelDialog: the screen that opened the dialog is gone; the result is dropped");
                return;
            }
            if (completion) completion(result);
        },
        COMPLETION_DELAY, COMPLETION_KEY);
}
