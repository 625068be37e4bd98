#pragma once
// When the end of a level offers the rate dialog (after a win) or the cross-promotion dialog
// (after a loss with no interstitial). The rules are pure functions of the facts and one draw of
// the 48-bit generator, so tests can run them over a seeded generator; the run's state (offered
// once, the doubling threshold) lives here for the whole process.
//
//     PostLevelOffers::offerRateDialog(menuScene);        // GameScene::showRateDialog
//     PostLevelOffers::offerCrossPromoDialog(menuScene);  // GameScene::showCrossPromoDialog
#include <functional>

namespace engine {
class Node;
}

namespace PostLevelOffers {

struct RateFacts {
    bool alreadyRated = false;
    bool shownThisRun = false;
    int playedCount = 0;
    /// Already advanced by the victory.
    int currentLevel = 1;
};
constexpr int RATE_MIN_PLAYED = 7;
constexpr int RATE_MIN_LEVEL = 10;
constexpr long RATE_CHANCES = 33;         // in 100
constexpr long CROSS_PROMO_CHANCES = 20;  // in 100
constexpr float CROSS_PROMO_FIRST_THRESHOLD = 10;

/// `draw` is a draw of lrand48 (non-negative); 33 in 100 draws pass.
bool shouldOfferRate(const RateFacts& facts, long draw);
/// 20 in 100 draws pass, once `playedCount` reaches the threshold; a pass moves the threshold on
/// (10, 20, 40, 80, ...), whether or not a game can then be shown.
bool shouldOfferCrossPromo(int playedCount, float& threshold, long draw);
/// The threshold after a pass: +10 below 10, doubled from then on.
float nextCrossPromoThreshold(float threshold);

/// The generator the offers draw from (lrand48 by default; tests seed or replace it).
using Draw = std::function<long()>;
void setDraw(Draw draw);

/// Draws, applies the rule with the run's state and the game's facts, and adds the dialog to
/// `menuScene`. Answers whether a dialog was added.
bool offerRateDialog(engine::Node* menuScene);
bool offerCrossPromoDialog(engine::Node* menuScene);

/// The run's state (tests start afresh with resetRun).
bool wasRateDialogShown();
float getCrossPromoThreshold();
void resetRun();

}  // namespace PostLevelOffers
