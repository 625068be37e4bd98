#pragma once
// Device and package facts from the Java host (com/veltrix/libs/support/AppUtils). Each answers
// its default when the Java method is missing.
#include <string>

#include "engine/base/Geometry.h"

namespace AppUtils {

constexpr const char* JAVA_CLASS = "com/veltrix/libs/support/AppUtils";

/// The application's package name; "" when unknown.
std::string getBundleIdentifier();
/// Whether the package is installed; false when unknown.
bool isInstalledAppWithScheme(const std::string& packageName);
/// The device's preferred language code ("en", "ru"); "" when unknown.
std::string getPreferredLanguage();
bool isTablet();
/// Always false on this platform.
bool isSlowDevice();
/// The screen in dp (width, height); (0, 0) when unknown, a missing element counting as 0.
engine::Size getScreenSizeInDpi();

}  // namespace AppUtils
