#pragma once
// Google Play games services through the Java host's com/veltrix/libs/gamecenter/GameCenterManager.
// The sign-in answer arrives through the export of GameCenterManager$Listener.
#include "Support/gamekit/GameCenter.h"

namespace GameKit {

class AndroidGameCenter : public GameCenter {
public:
    static constexpr const char* JAVA_CLASS = "com/veltrix/libs/gamecenter/GameCenterManager";

    void start() override;
    void setShowCompletionBanner(bool show) override;
    void authenticateLocalPlayer(AuthCallback finished) override;
    bool isLocalPlayerAuthenticated() const override;
    void showAchievements() override;

    /// The export side: runs the pending sign-in callback once and empties the slot.
    void completeAuthentication(bool signedIn);

    /// The score goes to Java as its low 32 bits.
    static int32_t narrowScore(int64_t score) { return static_cast<int32_t>(static_cast<uint32_t>(score)); }
    /// The percent goes to Java truncated toward zero (NaN as 0, values beyond an int clamped).
    static int32_t truncatePercent(float percent);

    void impl_submitScore(int64_t score, const std::string& leaderboardId) override;
    void impl_reportAchievement(const std::string& achievementId, float percent) override;
    void impl_showLeaderBoard(const std::string& leaderboardId) override;

private:
    AuthCallback authCompletion;
};

}  // namespace GameKit
