#pragma once
// One share through the system share sheet: a text, a link and an image, each optional.
//     ShareManager share;
//     share.text = message;
//     share.linkUrl = settingsShareUrl;
//     share.imageFilePath = screenshotPath;
//     share.doShare();
#include <string>

#include "engine/base/Geometry.h"

class ShareManager {
public:
    static constexpr const char* JAVA_CLASS = "com/veltrix/libs/support/ShareManager";

    /// Resolved through the engine's file search paths before it is handed on.
    std::string imageFilePath;
    std::string text;
    std::string linkUrl;
    /// Where the share was started from, in world points (used by popover share sheets only).
    engine::Rect sourceRect;

    /// Hands the non-empty parts to a new Java share request and opens the share sheet.
    void doShare();
};
