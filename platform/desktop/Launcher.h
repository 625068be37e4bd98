#pragma once
// The launcher's run: files and folders, the display, audio, the first scene and the frame loop.
// main() parses the flags and hands them here.
#include <string>

#include "platform/desktop/LaunchOptions.h"

namespace ringshot {

/// Runs until the window closes, the game ends or the frame count is reached. Answers the exit
/// status; on failure `error` holds the one-line reason.
int runLauncher(const LaunchOptions& options, std::string& error);

/// What decides the pause after a frame.
struct FramePacing {
    /// Seconds per frame of --fixed-dt; 0 for real time.
    double fixedDt = 0;
    /// Drawing offscreen (no window to watch).
    bool offscreen = false;
    /// The App's animation interval, seconds.
    double interval = 1.0 / 60;
    /// Wall time the frame took so far, seconds.
    double frameSeconds = 0;
};
/// Seconds to sleep before the next frame: what is left of the animation interval, except in an
/// offscreen fixed-step run, which does not wait.
double pauseAfterFrame(const FramePacing& pacing);

/// The screenshot's file name: every "{level}" in `pattern` becomes the level number ("none" for 0).
std::string screenshotFileName(const std::string& pattern, int level);

}  // namespace ringshot
