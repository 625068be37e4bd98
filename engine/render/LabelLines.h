#pragma once
// How a label's text falls into lines, on plain data: code points and their advances in, lines
// out. No font or GL here, so the rules can be tested on their own.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class TextHAlignment { Left, Center, Right };

/// UTF-8 to code points; a malformed byte becomes U+FFFD.
std::vector<uint32_t> decodeUtf8(const std::string& text);
std::string encodeUtf8(const std::vector<uint32_t>& codepoints);

/// Pen advance of one code point, in the units the width is given in.
using AdvanceOf = std::function<float(uint32_t codepoint)>;

/// Lines break at "\n" ("\r" is dropped, a tab counts as a space) and, when `maxWidth` is above 0,
/// between words; a word wider than the line breaks between characters. Spaces that open a
/// paragraph are kept, those at a break are dropped. No text, no lines. `advance` is asked in
/// reading order (a glyph atlas fills in the order its glyphs are first asked for).
std::vector<std::vector<uint32_t>> breakLines(const std::vector<uint32_t>& text, const AdvanceOf& advance,
                                              float maxWidth);

/// The sum of the advances of a line's code points.
float lineWidth(const std::vector<uint32_t>& line, const AdvanceOf& advance);

/// Where a line of `width` starts in a box of `boxWidth`, in whole units.
float lineStart(TextHAlignment alignment, float boxWidth, float width);

}  // namespace engine
