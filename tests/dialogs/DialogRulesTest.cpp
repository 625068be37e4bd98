// The rules behind the dialogs: which second skip option is offered, when the invite acts, when
// the end of a level offers the rate or the cross-promotion dialog, and how far a dialog's
// content shrinks on wide screens.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Classes/Dialog.h"
#include "Classes/PostLevelOffers.h"
#include "Classes/SkipLevelDialog.h"
#include "tests/TestSupport.h"

using Option = SkipLevelDialog::SecondOption;

namespace {

using testing_support::caseName;

// [SECTION] The second skip option

struct OptionCase {
    const char* name;
    SkipLevelDialog::OptionFacts facts;
    double draw;
    Option expected;
};

// The facts object is filled field by field, so a row can pass its four values in one call; inside
// the body the local name hides the function.
SkipLevelDialog::OptionFacts facts(float chance, bool vkCountry, bool vkBlocked, bool facebookBlocked) {
    SkipLevelDialog::OptionFacts facts;
    facts.videoChance = chance;
    facts.vkCountry = vkCountry;
    facts.vkShareBlocked = vkBlocked;
    facts.facebookShareBlocked = facebookBlocked;
    return facts;
}

// The rows pin an inclusive comparison: a draw at or under the chance gives the video, so chance 0
// still yields it for a draw of exactly 0. The boundary row writes its draw as 0.1f because the
// float widens to a double slightly above 0.1; a plain 0.1 would fall just below the chance and no
// longer test equality. Above the chance, the country picks the network, and only that network's
// block turns the share back into a video.
const OptionCase OPTION_CASES[] = {
    {"draw above the chance offers the Facebook share", facts(0.1f, false, false, false), 0.5,
     Option::ShareFacebook},
    {"draw at the chance offers the video", facts(0.1f, false, false, false), 0.1f, Option::RewardedVideo},
    {"draw below the chance offers the video", facts(0.1f, false, false, false), 0.05, Option::RewardedVideo},
    {"a VK country offers the VKontakte share", facts(0.1f, true, false, false), 0.5, Option::ShareVkontakte},
    {"a Facebook share within four days gives the video", facts(0.1f, false, false, true), 0.9,
     Option::RewardedVideo},
    {"a blocked VKontakte share falls back to the video, not Facebook", facts(0.1f, true, true, false), 0.9,
     Option::RewardedVideo},
    {"a blocked VKontakte share does not matter outside VK countries", facts(0.1f, false, true, false), 0.9,
     Option::ShareFacebook},
    {"chance 1 always offers the video", facts(1.0f, false, false, false), 0.999, Option::RewardedVideo},
    {"chance 0 offers the share", facts(0.0f, false, false, false), 0.001, Option::ShareFacebook},
    {"chance 0 with a draw of exactly 0 offers the video", facts(0.0f, false, false, false), 0.0,
     Option::RewardedVideo},
};

// Distinct from the dialog's own SecondOption type, which this file reaches through the alias
// Option.
class SecondOption : public ::testing::TestWithParam<OptionCase> {};

TEST_P(SecondOption, FollowsTheChanceTheCountryAndTheShareBlocks) {
    EXPECT_EQ(SkipLevelDialog::chooseSecondOption(GetParam().facts, GetParam().draw), GetParam().expected);
}

// googletest needs unique names of letters, digits and underscores within a suite, so the row
// sentences must stay distinct once caseName has converted them.
INSTANTIATE_TEST_SUITE_P(Table, SecondOption, ::testing::ValuesIn(OPTION_CASES),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(SecondOptionOverSeededDraws, AboutOneInTenOpeningsOfferTheVideoWithTheDefaultChance) {
    // The fixed seed makes the drand48 family repeat its sequence, so the count below does not
    // vary between runs.
    srand48(20261223);
    int videos = 0;
    for (int i = 0; i < 1000; ++i)
        if (SkipLevelDialog::chooseSecondOption({}, SkipLevelDialog::drawUniform()) == Option::RewardedVideo)
            ++videos;
    // A chance of 0.1 predicts 100 videos in 1000 draws with a standard deviation of about 9.5, so
    // the bounds lie roughly three deviations either side.
    EXPECT_GT(videos, 70);
    EXPECT_LT(videos, 130);
}

TEST(SecondOptionOverSeededDraws, DrawsAreUniformInTheUnitInterval) {
    srand48(7);
    for (int i = 0; i < 1000; ++i) {
        const double draw = SkipLevelDialog::drawUniform();
        // ASSERT stops at the first bad draw instead of reporting up to a thousand failures.
        ASSERT_GE(draw, 0.0);
        ASSERT_LT(draw, 1.0);
    }
}

// [SECTION] The invite option

struct InviteCase {
    const char* name;
    bool networkCanInvite;
    // Invites already spent before this press, so the limit itself is out of reach: 1 of 2 still
    // acts, 2 of 2 does not.
    int used;
    int limit;
    bool acts;
};

const InviteCase INVITE_CASES[] = {
    {"first invite of the day", true, 0, 2, true},
    {"second invite of the day", true, 1, 2, true},
    {"limit reached", true, 2, 2, false},
    {"beyond the limit", true, 3, 2, false},
    {"the network cannot invite", false, 0, 2, false},
    {"a limit of zero never acts", true, 0, 0, false},
};

class Invite : public ::testing::TestWithParam<InviteCase> {};

TEST_P(Invite, ActsOnlyWhileTheNetworkCanAndInvitesAreLeft) {
    const InviteCase& c = GetParam();
    EXPECT_EQ(SkipLevelDialog::canInvite(c.networkCanInvite, c.used, c.limit), c.acts);
}

INSTANTIATE_TEST_SUITE_P(Table, Invite, ::testing::ValuesIn(INVITE_CASES),
                         [](const auto& info) { return caseName(info.param.name); });

// [SECTION] The rate offer

struct RateCase {
    const char* name;
    PostLevelOffers::RateFacts facts;
    // A raw non-negative number as lrand48 returns it, not yet reduced to a percentage.
    long draw;
    bool offered;
};

PostLevelOffers::RateFacts rate(bool rated, bool shown, int played, int level) {
    PostLevelOffers::RateFacts facts;
    facts.alreadyRated = rated;
    facts.shownThisRun = shown;
    facts.playedCount = played;
    facts.currentLevel = level;
    return facts;
}

// The draw counts modulo 100 and must be under 33, so 132 becomes 32 and passes while 33 fails.
// Seven plays and level 10 are both inclusive minimums. Each refused row breaks just one
// condition, so a failure points at the rule that changed.
const RateCase RATE_CASES[] = {
    {"everything holds", rate(false, false, 7, 10), 32, true},
    {"draw 132 is 32 in 100", rate(false, false, 7, 10), 132, true},
    {"draw 33 is outside the 33 chances", rate(false, false, 7, 10), 33, false},
    {"draw 0", rate(false, false, 50, 80), 0, true},
    {"six levels played", rate(false, false, 6, 10), 1, false},
    {"below level 10", rate(false, false, 7, 9), 1, false},
    {"already rated", rate(true, false, 7, 10), 1, false},
    {"already offered this run", rate(false, true, 7, 10), 1, false},
};

class RateOffer : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateOffer, NeedsSevenPlaysLevelTenAChanceAndNoEarlierOffer) {
    EXPECT_EQ(PostLevelOffers::shouldOfferRate(GetParam().facts, GetParam().draw), GetParam().offered);
}

INSTANTIATE_TEST_SUITE_P(Table, RateOffer, ::testing::ValuesIn(RATE_CASES),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(RateOfferOverSeededDraws, AboutOneThirdOfEligibleWinsOfferIt) {
    srand48(42);
    int offered = 0;
    // The facts are rebuilt on each pass with no earlier offer, so one success does not block the
    // next draw.
    for (int i = 0; i < 3000; ++i)
        if (PostLevelOffers::shouldOfferRate(rate(false, false, 20, 30), lrand48())) ++offered;
    // 33 in 100 predicts 990 offers; the bounds sit 90 either side, about three and a half
    // standard deviations.
    EXPECT_GT(offered, 900);
    EXPECT_LT(offered, 1080);
}

// [SECTION] The cross-promotion offer

TEST(CrossPromoThreshold, DoublesFromTen) {
    float threshold = PostLevelOffers::CROSS_PROMO_FIRST_THRESHOLD;
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i)
        seen.push_back(threshold = PostLevelOffers::nextCrossPromoThreshold(threshold));
    EXPECT_EQ(seen, (std::vector<float>{20, 40, 80, 160}));
    // Below ten the step is 10 rather than the threshold itself, so 4 gives 14 and not 8.
    EXPECT_EQ(PostLevelOffers::nextCrossPromoThreshold(4), 14);
}

struct CrossPromoCase {
    const char* name;
    int played;
    float threshold;
    long draw;
    bool offered;
    float thresholdAfter;
};

// An offer needs a draw under 20 modulo 100 and at least threshold levels played; a refusal leaves
// the threshold alone. The last row shows a single step per offer: 100 plays against 40 moves it
// to 80, not past 100.
const CrossPromoCase CROSS_PROMO_CASES[] = {
    {"tenth level, winning draw", 10, 10, 19, true, 20},
    {"ninth level", 9, 10, 0, false, 10},
    {"draw 20 is outside the 20 chances", 50, 10, 20, false, 10},
    {"draw 119 is 19 in 100", 50, 10, 119, true, 20},
    {"below the doubled threshold", 19, 20, 0, false, 20},
    {"at the doubled threshold", 20, 20, 5, true, 40},
    {"far past the threshold moves it once", 100, 40, 5, true, 80},
};

class CrossPromoOffer : public ::testing::TestWithParam<CrossPromoCase> {};

TEST_P(CrossPromoOffer, NeedsTheChanceAndTheThresholdWhichThenMovesOn) {
    const CrossPromoCase& c = GetParam();
    // A local copy, because the call advances the threshold in place and the parameter is const;
    // the check on the new value must follow the call.
    float threshold = c.threshold;
    EXPECT_EQ(PostLevelOffers::shouldOfferCrossPromo(c.played, threshold, c.draw), c.offered);
    EXPECT_EQ(threshold, c.thresholdAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, CrossPromoOffer, ::testing::ValuesIn(CROSS_PROMO_CASES),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(CrossPromoOfferOverSeededDraws, FirstPossibleAtTheTenthLevelThenAtTwentyAndForty) {
    srand48(3);
    float threshold = PostLevelOffers::CROSS_PROMO_FIRST_THRESHOLD;
    std::vector<int> offeredAt;
    for (int played = 1; played <= 200; ++played)
        if (PostLevelOffers::shouldOfferCrossPromo(played, threshold, lrand48())) offeredAt.push_back(played);
    // Stops the test before the indexing below could read past the end.
    ASSERT_GE(offeredAt.size(), 3u);
    EXPECT_GE(offeredAt[0], 10);
    EXPECT_GE(offeredAt[1], 20);
    EXPECT_GE(offeredAt[2], 40);
    // Offer i follows i doublings of the first threshold, so 10 << i is its earliest level: 10,
    // 20, 40, 80, 160. The next would need 320, beyond the 200 levels played here.
    for (size_t i = 1; i < offeredAt.size(); ++i) EXPECT_GE(offeredAt[i], 10 << i) << "offer " << i;
}

// [SECTION] Content on wide screens

struct WidthCase {
    const char* name;
    float width, limit, scale;
};

// Above the limit the scale is limit divided by width, as 600 / 800 = 0.75. At or below it the
// scale stays 1, so a 360-wide phone is not enlarged to 470 / 360, and an unknown width of 0 also
// gives 1.
const WidthCase WIDTH_CASES[] = {
    {"rate dialog on 1000 dp", 1000, 500, 0.5f}, {"cross promo on 800 dp", 800, 600, 0.75f},
    {"cross promo on 600 dp", 600, 600, 1.0f},   {"skip dialog on a phone", 360, 470, 1.0f},
    {"skip dialog on 940 dp", 940, 470, 0.5f},   {"unknown width", 0, 470, 1.0f},
};

class ContentScale : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ContentScale, ShrinksOnlyWiderScreens) {
    EXPECT_FLOAT_EQ(Dialog::contentScaleForScreenWidth(GetParam().width, GetParam().limit), GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(Table, ContentScale, ::testing::ValuesIn(WIDTH_CASES),
                         [](const auto& info) { return caseName(info.param.name); });

}  // namespace
