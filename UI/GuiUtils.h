#pragma once
// GuiUtils: free helpers for screens and widgets.
//
// [SECTION] Colours — colour parsing from text (palette files, layout properties)
#include <string>

#include "engine/base/Color.h"

namespace GuiUtils {

// [SECTION] Colours

/// "r,g,b" or "r,g,b,a" (decimal, only the low 8 bits of each count; alpha 255 when absent), or
/// hexadecimal "rrggbb" / "rrggbbaa". Anything else gives opaque white; a leading "#" is not
/// accepted. Example: "255,128,0" and "ff8000" both give (255, 128, 0, 255).
engine::Color4B getColorRGBAFromString(const std::string& text);

/// Like getColorRGBAFromString with alpha first: "a,r,g,b" (exactly four parts) or "r,g,b"
/// (exactly three), or hexadecimal "aarrggbb" / "rrggbb". Example: "40ff8000" and "64,255,128,0"
/// both give (255, 128, 0, 64).
engine::Color4B getColorARGBFromString(const std::string& text);

}  // namespace GuiUtils
