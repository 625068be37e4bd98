#pragma once
// Leaderboards and achievements (Google Play games services on this platform).
//     GameKit::GameCenter::getInstance()->impl_submitScore(levelNumber, leaderboardId);
//     GameKit::GameCenter::getInstance()->showLeaderBoard(leaderboardId);  // signs in first if needed
#include <cstdint>
#include <functional>
#include <string>

namespace GameKit {

class GameCenter {
public:
    using AuthCallback = std::function<void(bool signedIn)>;

    /// The process-wide service (never destroyed).
    static GameCenter* getInstance();

    virtual void start() = 0;
    virtual void setShowCompletionBanner(bool show) = 0;
    /// A user-initiated sign-in; the callback runs when the service reports back.
    virtual void authenticateLocalPlayer(AuthCallback finished) = 0;
    virtual bool isLocalPlayerAuthenticated() const = 0;
    virtual void showAchievements() = 0;

    /// Shows the board at once when signed in; otherwise signs in first and shows it when the
    /// sign-in reports back (whatever it reports).
    void showLeaderBoard(const std::string& leaderboardId);

    virtual void impl_submitScore(int64_t score, const std::string& leaderboardId) = 0;
    virtual void impl_reportAchievement(const std::string& achievementId, float percent) = 0;
    virtual void impl_showLeaderBoard(const std::string& leaderboardId) = 0;
    virtual ~GameCenter() = default;
};

}  // namespace GameKit
