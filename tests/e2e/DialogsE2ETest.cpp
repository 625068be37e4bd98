// The three dialogs in the real program (`ringshot --headless --show NAME`), pressed through
// replayed touches: the rate link it would open, the skip by invite that the Java host answers,
// and a promoted game whose catalogue and banner come from the API server on loopback. Each run
// leaves a screenshot under the build folder for a look.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "server/ApiServer.h"
#include "tests/TestSupport.h"
#include "tests/e2e/E2ESupport.h"

namespace {

using e2e::COMMON;
using e2e::ProgramRun;
using e2e::runRingshot;

using testing_support::readFile;

/// A touch file pressing one point (design points, y up) after the dialog has appeared.
std::string tapAt(const testing_support::ScratchDir& data, float x, float y) {
    const std::string path = data.file("touches.txt");
    std::ofstream(path) << "1.0 " << x << " " << y << " began\n1.05 " << x << " " << y << " ended\n";
    return path;
}

/// Whether the pixel is the dialog panel's near-white.
bool isPanel(const uint8_t* pixel) {
    return pixel[0] > 230 && pixel[1] > 230 && pixel[2] > 230;
}

/// Whether a dialog's backdrop dims the screen (its corner is dark; the game's playfield is light).
bool isDimmed(const std::string& shot) {
    return e2e::loadShot(shot).pixelAt(10, 10)[0] < 130;
}

TEST(DialogsE2ETest, ARatePressOpensTheShippedRateLinkAndMarksTheGameRated) {
    testing_support::ScratchDir data("e2e-rate");
    const std::string shot = data.file("rate.png");
    // The rate button sits 44 points above the bottom of a 250-point panel centred 36 points above
    // the middle of the screen.
    ProgramRun run = runRingshot(std::string(COMMON) + " --data-dir " + data.path() + " --show rate --touches " +
                                 tapAt(data, 160, 276 - 125 + 44) + " --frames 45 --screenshot " + shot);
    ASSERT_EQ(run.status, 0) << run.output;
    e2e::keepForLooking(shot, "rate-dialog.png");
    EXPECT_TRUE(isDimmed(shot));
    EXPECT_TRUE(isPanel(e2e::loadShot(shot).pixelAt(80, 480))) << "the dialog is up before the press";

    run = runRingshot(std::string(COMMON) + " --data-dir " + data.path() + " --show rate --touches " +
                      tapAt(data, 160, 276 - 125 + 44) + " --frames 120");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("URL opener: would open https://play.google.com/store/apps/details?id=com.veltrix.ringshot"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(e2e::defaultsIn(data.path())->getBoolForKey("KTAlreadyRated", false));
    const std::string host = readFile(data.file("host-events.log"));
    EXPECT_NE(host.find(R"("args":["Rate Dialog","Show Dialog",""])"), std::string::npos) << host;
    EXPECT_NE(host.find(R"("args":["Rate Dialog","Pressed Rate",""])"), std::string::npos) << host;
    EXPECT_NE(host.find(R"("args":["Rate","From Rate Dialog",""])"), std::string::npos) << host;
}

TEST(DialogsE2ETest, TheBackKeyClosesTheDialogAndLeavesTheMenuRunning) {
    testing_support::ScratchDir data("e2e-back");
    const std::string shot = data.file("back.png");
    const std::string touches = data.file("touches.txt");
    std::ofstream(touches) << "1.0 back\n";
    ProgramRun run = runRingshot(std::string(COMMON) + " --data-dir " + data.path() + " --show rate --touches " +
                                 touches + " --frames 120 --screenshot " + shot);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("the back key quits"), std::string::npos) << run.output;
    EXPECT_FALSE(isDimmed(shot));
    EXPECT_FALSE(e2e::defaultsIn(data.path())->getBoolForKey("KTAlreadyRated", false));
}

TEST(DialogsE2ETest, AnInviteThroughTheJavaHostSkipsTheLevelAndStartsTheNextOne) {
    testing_support::ScratchDir data("e2e-skip");
    const std::string shot = data.file("skip.png");
    ProgramRun run = runRingshot(std::string(COMMON) + " --data-dir " + data.path() +
                                 " --show skip --frames 30 --screenshot " + shot);
    ASSERT_EQ(run.status, 0) << run.output;
    e2e::keepForLooking(shot, "skip-dialog.png");
    EXPECT_TRUE(isDimmed(shot));
    EXPECT_TRUE(isPanel(e2e::loadShot(shot).pixelAt(80, 480)));

    // The invite option is the left one, 138 points above the bottom of a 326-point panel.
    run = runRingshot(std::string(COMMON) + " --data-dir " + data.path() + " --show skip --touches " +
                      tapAt(data, 160 - 64, 240 - 163 + 138) + " --frames 200 --screenshot " + shot);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto [current, completed] = e2e::progressIn(data.path());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(current, 2);
    const std::string host = readFile(data.file("host-events.log"));
    EXPECT_NE(host.find(R"("class":"FacebookManager","method":"inviteFriends")"), std::string::npos) << host;
    EXPECT_NE(host.find(R"("args":["Skip","Skipped Level","1",1])"), std::string::npos) << host;
    EXPECT_NE(host.find(R"("args":["Skip","Skipped From","InviteFacebook"])"), std::string::npos) << host;
    // One second after the answer the game runs again, with no dialog left over it.
    e2e::keepForLooking(shot, "skip-dialog-after-invite.png");
    EXPECT_FALSE(isDimmed(shot));
}

TEST(DialogsE2ETest, ACrossPromotionBannerArrivesFromTheLoopbackServer) {
    ringshot_server::ServerOptions options;
    options.dataDir = RINGSHOT_SOURCE_DIR "/server/data";
    ringshot_server::ApiServer server(options);
    ASSERT_TRUE(server.start()) << server.getError();
    testing_support::ScratchDir data("e2e-cross-promo");
    const std::string shot = data.file("cross-promo.png");
    ProgramRun run = runRingshot(std::string(COMMON) + " --data-dir " + data.path() +
                                     " --show cross-promo --frames 150 --screenshot " + shot,
                                 "RINGSHOT_API_BASE=" + server.getBaseUrl() + " ");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(server.countRequests("GET", "/promo/info.json"), 1u);
    size_t banners = 0;
    for (const char* game : {"glyphdrop", "tidalblocks", "pulserunner"})
        banners += server.countRequests("GET", std::string("/promo/") + game + "/banner.png");
    EXPECT_EQ(banners, 1u) << "one promoted game, one banner";
    const std::string host = readFile(data.file("host-events.log"));
    EXPECT_NE(host.find(R"("args":["Cross Promo","Show Dialog",")"), std::string::npos) << host;
    e2e::keepForLooking(shot, "cross-promo-dialog.png");
    // Every banner has a dark blue sky at its top; the banner box is centred 146 points below
    // the top of the 404-point panel.
    const uint8_t* sky = e2e::loadShot(shot).pixelAt(320, 960 - 2 * (240 + 202 - 146 + 50));
    EXPECT_LT(sky[0], 120) << int(sky[0]) << "," << int(sky[1]) << "," << int(sky[2]);
    EXPECT_GT(sky[2], sky[0]);
}

}  // namespace
