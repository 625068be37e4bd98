#include "Classes/GameApplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(GameApplicationTest, ResolutionFoldersFollowTheFrameWidth) {
    struct Case {
        float frameWidth;
        std::vector<std::string> folders;
        float factor;
    };
    const Case cases[] = {
        {480, {"resources-iphone"}, 1},
        {543, {"resources-iphone"}, 1},  // ratio 1.697: below the first step
        {544, {"resources-iphone"}, 1},  // exactly 1.7: the steps are strict
        {545, {"resources-iphonehd", "resources-iphone"}, 2},
        {640, {"resources-iphonehd", "resources-iphone"}, 2},
        {720, {"resources-iphonehd", "resources-iphone"}, 2},
        {864, {"resources-iphonehd", "resources-iphone"}, 2},  // exactly 2.7
        {865, {"resources-ipad", "resources-iphonehd", "resources-iphone"}, 3},
        {1080, {"resources-ipad", "resources-iphonehd", "resources-iphone"}, 3},
        {1184, {"resources-ipad", "resources-iphonehd", "resources-iphone"}, 3},  // exactly 3.7
        {1185, {"resources-ipadhd", "resources-ipad", "resources-iphonehd", "resources-iphone"}, 4},
        {1440, {"resources-ipadhd", "resources-ipad", "resources-iphonehd", "resources-iphone"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameWidth);
        float factor = 0;
        EXPECT_EQ(GameApplication::resolutionFoldersForFrameWidth(c.frameWidth, 320, factor), c.folders);
        EXPECT_EQ(factor, c.factor);
    }
}

TEST(GameApplicationTest, TheReminderComesFourToSevenDaysLater) {
    const long day = 86400;
    EXPECT_EQ(GameApplication::reminderDelayForDraw(0), 4 * day);
    EXPECT_EQ(GameApplication::reminderDelayForDraw(1), 5 * day);
    EXPECT_EQ(GameApplication::reminderDelayForDraw(6), 6 * day);
    EXPECT_EQ(GameApplication::reminderDelayForDraw(2147483647), 7 * day);
}
