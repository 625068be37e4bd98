#pragma once
// The offer to skip the current level in exchange for watching a rewarded video, sharing the game
// on Facebook or VKontakte, or inviting Facebook friends.
//
//     SkipLevelDialog::showWithCompletion([](bool skipped) { if (skipped) play(); });
// The dialog ("UI/Dialogs/SkipLevel.ccbi") goes on top of the running scene. The first option
// invites friends; the second is a share or the video (chooseSecondOption). A successful action
// completes the level, makes the next one current and runs the completion with true one second
// later; a failed one runs it with false; Cancel runs nothing. The completion runs only while the
// scene that opened the dialog is still the running scene, so it may safely use that screen.
#include <functional>
#include <memory>
#include <string>

#include "Classes/Dialog.h"
#include "engine/base/RefPtr.h"
#include "engine/layout/LayoutNodeLoadedListener.h"

class LayoutButton;
namespace engine {
class Label;
}

class SkipLevelDialog : public Dialog, public engine::LayoutNodeLoadedListener {
public:
    using Completion = std::function<void(bool skipped)>;

    static constexpr const char* CLASS_NAME = "SkipLevelDialog";
    /// Expirable-store keys: a share blocks its option for four days, invites count per day.
    static constexpr const char* SHARE_TO_FB_KEY = "share_fb";
    static constexpr const char* SHARE_TO_VK_KEY = "shre_vk";
    static constexpr const char* INVITE_FB_KEY = "invite_fb";
    static constexpr long SHARE_LIFETIME = 345600;     // seconds (4 days)
    static constexpr long INVITE_LIFETIME = 86400;     // seconds (1 day)
    static constexpr float COMPLETION_DELAY = 1.0f;    // seconds after the outcome
    static constexpr float CONTENT_WIDTH_LIMIT = 470;  // dp
    static constexpr float DEFAULT_VIDEO_CHANCE = 0.1f;
    static constexpr int DEFAULT_INVITES_PER_DAY = 2;

    // [SECTION] Rules (no scene needed)
    enum class SecondOption { RewardedVideo, ShareVkontakte, ShareFacebook };
    struct OptionFacts {
        float videoChance = DEFAULT_VIDEO_CHANCE;
        bool vkCountry = false;
        /// A share of that network succeeded within its four days.
        bool vkShareBlocked = false;
        bool facebookShareBlocked = false;
    };
    /// `draw` is uniform in [0, 1). Above the chance a share of the player's one network is
    /// offered unless blocked; otherwise (or blocked) the video.
    static SecondOption chooseSecondOption(const OptionFacts& facts, double draw);
    /// lrand48() / 2^31.
    static double drawUniform();
    /// Whether the invite option acts: the network can invite and fewer than `limit` invites
    /// succeeded in the current window.
    static bool canInvite(bool networkCanInvite, int invitesUsed, int limit);
    /// False when the last level is already completed and current: a skip would buy nothing.
    static bool isSkipOffered();
    /// Whether the share stored under `key` is not blocked (no live entry in the expirable store).
    static bool canShareTo(const std::string& key);
    /// Invites that still skip a level today ("skips_per_day_for_invite" less those used), at least 0.
    static int invitesLeftToday();
    /// Completes the current level, makes the next current and reports ("Skip", "Skipped Level",
    /// level) with the level as value, then ("Skip", "Skipped From", source).
    static void performLevelSkip(const std::string& source);

    // [SECTION] Showing
    /// Reads the layout and adds the dialog to the running scene. Null (logged) when skipping is
    /// not offered, there is no running scene or the layout is broken.
    static SkipLevelDialog* showWithCompletion(Completion completion);
    /// The dialog read from its layout, not shown (autoreleased; null when the layout is broken).
    static SkipLevelDialog* createNode();
    static SkipLevelDialog* create();

    bool bindMember(const std::string& memberName, engine::Node* node) override;
    std::vector<std::string> requiredMembers() const override;
    /// Reports ("Skip", "Show Dialog", "") once the layout is read.
    void onNodeLoaded(engine::Node* node, engine::NodeLoader* loader) override;

    // [SECTION] Actions (the buttons)
    /// Closes without a completion (the cancel button and the back key).
    void dismiss();
    /// Runs the completion with false at once, then closes.
    void cancel();
    void skipForRewardedVideo();
    void skipForShareInVkontakte();
    void skipForShareInFacebook();
    void skipForInviteFriend();
    /// Runs the completion COMPLETION_DELAY seconds from now, if the opening scene still runs.
    void performCompletionWithResult(bool result);

    SecondOption getSecondOption() const { return secondOption_; }
    /// True once an option was taken: every option is disabled from then on.
    bool isActing() const { return acting_; }
    LayoutButton* getOption(int index) const;
    LayoutButton* getCancelButton() const { return cancelButton_.get(); }

    /// Music silenced while videos play; restored from the sound setting when the last ends or
    /// its answer can no longer come (the adapter dropped it). Public for the tests.
    static int getSilencedVideoCount();
    /// The application returns to the foreground: videos have closed; music comes back.
    static void restoreMusicAfterVideos();

protected:
    SkipLevelDialog() = default;
    bool init() override;
    void onClosing() override;

private:
    struct InviteCount {
        int count;  ///< successful invites in the live window
        int limit;  ///< allowed per window
    };
    static InviteCount readInviteCount();

    bool beginAction();
    void shareFinished(bool success, const std::string& key, const std::string& source);

    Completion completion_;
    /// Child of the scene that opened the dialog: its timers die with that scene, and its parent
    /// tells whether that scene still runs.
    engine::RefPtr<engine::Node> anchor_;
    engine::RefPtr<LayoutButton> option1_;
    engine::RefPtr<LayoutButton> option2_;
    engine::RefPtr<LayoutButton> cancelButton_;
    SecondOption secondOption_ = SecondOption::RewardedVideo;
    bool acting_ = false;
};
