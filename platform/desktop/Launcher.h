#pragma once
// The launcher's run: files and folders, the display, audio, the first scene and the frame loop.
// main() parses the flags and hands them here.
#include <string>

#include "platform/desktop/LaunchOptions.h"

namespace ringshot {

/// Runs until the window closes, the game ends or the frame count is reached. Answers the exit
/// status; on failure `error` holds the one-line reason.
int runLauncher(const LaunchOptions& options, std::string& error);

/// The screenshot's file name: every "{level}" in `pattern` becomes the level number ("none" for 0).
std::string screenshotFileName(const std::string& pattern, int level);

}  // namespace ringshot
