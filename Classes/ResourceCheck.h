#pragma once
// The layouts and images of the resource table (R.h) that the game opens by name. A launch
// checks them before anything else, so a damaged install fails at once, naming what is missing,
// instead of showing an empty screen.
#include <string>
#include <vector>

namespace ResourceCheck {

/// Every layout and image path of the R table.
const std::vector<const char*>& requiredFiles();

/// The first of requiredFiles() that no screen would find: neither in the resource root nor in
/// "resources-iphone", the resolution folder every screen searches. "" when all are there.
std::string firstMissingFile();

}  // namespace ResourceCheck
