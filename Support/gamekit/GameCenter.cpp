/*
 * Supplies the Android service as the shared instance and puts sign-in ahead of the leaderboard.
 */
#include "Support/gamekit/GameCenter.h"

#include "Support/jni/AndroidGameCenter.h"

namespace GameKit {

GameCenter* GameCenter::getInstance() {
    static auto* instance = new AndroidGameCenter();
    return instance;
}

void GameCenter::showLeaderBoard(const std::string& leaderboardId) {
    if (isLocalPlayerAuthenticated()) {
        impl_showLeaderBoard(leaderboardId);
        return;
    }
    // Captures the id by copy, so the callback may outlive this call.
    authenticateLocalPlayer([this, leaderboardId](bool) { impl_showLeaderBoard(leaderboardId); });
}

}  // namespace GameKit
