#include "GuiUtils.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace GuiUtils {

// [SECTION] Colours

namespace {

std::vector<std::string> splitAtCommas(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

/// Stream extraction: leading white space skipped, stops at the first character that cannot
/// continue the number, 0 when the text does not start with one; only the low 8 bits count.
uint8_t channelFromDecimal(const std::string& part) {
    std::istringstream stream(part);
    int number = 0;
    stream >> number;
    return static_cast<uint8_t>(static_cast<unsigned>(number) & 0xffu);
}

uint8_t byteAt(uint32_t value, int shift) {
    return static_cast<uint8_t>((value >> shift) & 0xffu);
}

enum class AlphaPosition { First, Last };

engine::Color4B colorFromHexadecimal(const std::string& text, AlphaPosition alpha) {
    const auto value = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    if (text.size() == 8) {
        if (alpha == AlphaPosition::First)
            return {byteAt(value, 16), byteAt(value, 8), byteAt(value, 0), byteAt(value, 24)};
        return {byteAt(value, 24), byteAt(value, 16), byteAt(value, 8), byteAt(value, 0)};
    }
    if (text.size() == 6) return {byteAt(value, 16), byteAt(value, 8), byteAt(value, 0), 255};
    return engine::Color4B::WHITE;
}

}  // namespace

engine::Color4B getColorRGBAFromString(const std::string& text) {
    if (text.find(',') != std::string::npos) {
        std::vector<std::string> parts = splitAtCommas(text);
        if (parts.size() >= 3) {
            uint8_t alpha = parts.size() >= 4 ? channelFromDecimal(parts[3]) : 255;
            return {channelFromDecimal(parts[0]), channelFromDecimal(parts[1]), channelFromDecimal(parts[2]),
                    alpha};
        }
    }
    return colorFromHexadecimal(text, AlphaPosition::Last);
}

engine::Color4B getColorARGBFromString(const std::string& text) {
    if (text.find(',') != std::string::npos) {
        std::vector<std::string> parts = splitAtCommas(text);
        if (parts.size() == 4)
            return {channelFromDecimal(parts[1]), channelFromDecimal(parts[2]), channelFromDecimal(parts[3]),
                    channelFromDecimal(parts[0])};
        if (parts.size() == 3)
            return {channelFromDecimal(parts[0]), channelFromDecimal(parts[1]), channelFromDecimal(parts[2]),
                    255};
    }
    return colorFromHexadecimal(text, AlphaPosition::First);
}

}  // namespace GuiUtils
