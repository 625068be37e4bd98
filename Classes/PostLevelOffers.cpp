/*
 * Decides whether a finished level is followed by a dialog, and adds that dialog to the menu
 * scene. Each offer function hands the played count and one draw to a rule that reads no globals.
 * The flag and the threshold kept here carry the outcome over to later levels: the rate offer sets
 * its flag itself, while the cross-promotion rule moves the threshold through its reference.
 */
#include "Classes/PostLevelOffers.h"

#include <cstdlib>

#include "Classes/CrossPromoDialog.h"
#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "Classes/RateDialog.h"
#include "Support/net/AppSettings.h"
#include "Support/promo/CrossPromoKit.h"
#include "engine/base/Log.h"
#include "engine/core/Node.h"

namespace PostLevelOffers {

namespace {

bool rateDialogShown = false;
float crossPromoThreshold = CROSS_PROMO_FIRST_THRESHOLD;
Draw draw;

long nextDraw() {
    return draw ? draw() : lrand48();
}

}  // namespace

bool shouldOfferRate(const RateFacts& facts, long value) {
    // The draw's last two digits decide: 132 leaves 32 and passes, 133 leaves 33 and fails.
    return !facts.alreadyRated && !facts.shownThisRun && facts.playedCount >= RATE_MIN_PLAYED &&
           value % 100 < RATE_CHANCES && facts.currentLevel >= RATE_MIN_LEVEL;
}

float nextCrossPromoThreshold(float threshold) {
    // Doubling alone would keep a threshold of 0 at 0; adding 10 gets small ones moving, so 5
    // becomes 15.
    return threshold + (threshold < 10 ? 10 : threshold);
}

bool shouldOfferCrossPromo(int playedCount, float& threshold, long value) {
    // A refusal leaves the threshold alone. With a threshold of 10 and a draw of 119, a count of 9
    // is refused, while 10 passes and raises it to 20.
    if (value % 100 >= CROSS_PROMO_CHANCES || static_cast<float>(playedCount) < threshold) return false;
    threshold = nextCrossPromoThreshold(threshold);
    return true;
}

void setDraw(Draw newDraw) {
    // An empty function brings lrand48 back.
    draw = std::move(newDraw);
}

bool offerRateDialog(engine::Node* menuScene) {
    // The draw comes first, whatever follows, so the generator's stream does not depend on it.
    const long value = nextDraw();
    RateFacts facts;
    facts.alreadyRated = AppSettings::getInstance()->isAlreadyRated();
    facts.shownThisRun = rateDialogShown;
    facts.playedCount = GameScene::getPlayedCount();
    facts.currentLevel = GameManager::getInstance()->getCurrentLevelNumber();
    if (!shouldOfferRate(facts, value)) return false;
    // Set before the scene and the dialog are checked, so an attempt that fails there still uses
    // up the run's offer.
    rateDialogShown = true;
    if (!menuScene) {
        engine::log("WARNING: PostLevelOffers: no menu scene to show the rate dialog on");
        return false;
    }
    RateDialog* dialog = RateDialog::createNode();
    if (!dialog) return false;
    menuScene->addChild(dialog);
    return true;
}

bool offerCrossPromoDialog(engine::Node* menuScene) {
    if (!shouldOfferCrossPromo(GameScene::getPlayedCount(), crossPromoThreshold, nextDraw())) return false;
    auto app = CrossPromoKit::getInstance()->getRandomNotInstalledApp();
    if (!app) return false;  // the threshold has moved on all the same
    if (!menuScene) {
        engine::log("WARNING: PostLevelOffers: no menu scene to show the cross-promotion dialog on");
        return false;
    }
    CrossPromoDialog* dialog = CrossPromoDialog::createNodeWithApp(app);
    if (!dialog) return false;
    menuScene->addChild(dialog);
    return true;
}

bool wasRateDialogShown() {
    return rateDialogShown;
}

float getCrossPromoThreshold() {
    return crossPromoThreshold;
}

void resetRun() {
    // The source given to setDraw stays in place.
    rateDialogShown = false;
    crossPromoThreshold = CROSS_PROMO_FIRST_THRESHOLD;
}

}  // namespace PostLevelOffers
