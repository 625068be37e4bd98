/*
 * Turns label text into lines and measures them. decodeUtf8 makes code points, and breakLines cuts
 * those into paragraphs at newlines and hands each to a ParagraphBreaker, which fills one current
 * line and appends finished ones to the shared result. lineWidth and lineStart then measure and
 * position a finished line. Widths come from the caller's advance function, which may be asked
 * about the same character more than once, so its answers must not change during a call.
 */
#include "engine/render/LabelLines.h"

#include <cmath>

namespace engine {

namespace {

// Reads the sequence length from the lead byte's top bits. A continuation byte (0x80 to 0xBF) or
// anything from 0xF8 up gives 0, which decodeOne rejects.
int utf8Length(uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 6) return 2;
    if ((lead >> 4) == 14) return 3;
    if ((lead >> 3) == 30) return 4;
    return 0;
}

/// The code point of the sequence at `at`, or false when it is cut short or malformed.
bool decodeOne(const std::string& text, size_t at, int length, uint32_t& value) {
    if (length == 0 || at + length > text.size()) return false;
    const auto lead = uint8_t(text[at]);
    // Payload bits of the lead byte, indexed by sequence length. E2 82 AC has length 3: E2 & 0F is
    // 2, then each following byte shifts in six bits, giving 0x20AC.
    static constexpr uint8_t kLeadBits[] = {0, 0xFF, 0x1F, 0x0F, 0x07};
    value = lead & kLeadBits[length];
    bool valid = true;
    for (int k = 1; k < length; ++k) {
        const auto next = uint8_t(text[at + k]);
        if ((next & 0xC0) != 0x80) valid = false;
        value = (value << 6) | (next & 0x3F);
    }
    return valid;
}

// Inverse of decodeOne: the value's range picks the byte count. 0xE9 needs two bytes, C0 | 3 and
// 80 | 29 (hex), so C3 A9.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

/// Breaks one paragraph (text between newlines) into `lines`.
class ParagraphBreaker {
public:
    ParagraphBreaker(const std::vector<uint32_t>& paragraph, const AdvanceOf& advance, float limit,
                     std::vector<std::vector<uint32_t>>& lines)
        : paragraph_(paragraph), advance_(advance), limit_(limit), lines_(lines) {}

    void run() {
        size_t i = 0;
        while (i < paragraph_.size()) i = place(i);
        // The last line is still open when the words run out. An empty paragraph also lands here
        // and yields one empty line, which keeps blank lines in the text.
        lines_.push_back(line_);
    }

private:
    /// Places the word at `i` (with the spaces in front of it); returns where the next one starts.
    size_t place(size_t i) {
        size_t wordStart = i;
        while (wordStart < paragraph_.size() && paragraph_[wordStart] == ' ') ++wordStart;
        size_t wordEnd = wordStart;
        while (wordEnd < paragraph_.size() && paragraph_[wordEnd] != ' ') ++wordEnd;
        float spaces = 0, word = 0;
        for (size_t k = i; k < wordStart; ++k) spaces += advance_(paragraph_[k]);
        for (size_t k = wordStart; k < wordEnd; ++k) word += advance_(paragraph_[k]);
        if (line_.empty()) {
            startLine(i, wordStart, wordEnd, spaces, word);
            return wordEnd;
        }
        // With a limit of 10 and advances of 1, "hello world" needs 5 + 1 + 5 = 11, so "world"
        // moves down.
        if (limit_ <= 0 || width_ + spaces + word <= limit_) {
            line_.insert(line_.end(), paragraph_.begin() + long(i), paragraph_.begin() + long(wordEnd));
            width_ += spaces + word;
            return wordEnd;
        }
        endLine();
        // Resuming at the word skips the spaces before it. The line is now empty, so the next call
        // goes to startLine and the loop moves on.
        return wordStart;
    }

    void startLine(size_t i, size_t wordStart, size_t wordEnd, float spaces, float word) {
        // Spaces that open the paragraph are kept; those at a line break are dropped.
        const size_t from = i == 0 ? 0 : wordStart;
        const float width = i == 0 ? spaces : 0;
        if (limit_ > 0 && width + word > limit_) {
            breakWord(from, wordEnd);
            return;
        }
        line_.assign(paragraph_.begin() + long(from), paragraph_.begin() + long(wordEnd));
        width_ = width + word;
    }

    /// A word wider than the line is broken between characters.
    void breakWord(size_t from, size_t to) {
        // With a limit of 10 and advances of 4, "abcde" gives "ab" and "cd", while "e" stays open
        // for the next word to join. An empty line takes its first character even if that alone is
        // too wide; otherwise the character would never be placed.
        for (size_t k = from; k < to; ++k) {
            const float a = advance_(paragraph_[k]);
            if (!line_.empty() && width_ + a > limit_) endLine();
            line_.push_back(paragraph_[k]);
            width_ += a;
        }
    }

    void endLine() {
        lines_.push_back(line_);
        line_.clear();
        width_ = 0;
    }

    const std::vector<uint32_t>& paragraph_;
    const AdvanceOf& advance_;
    const float limit_;
    std::vector<std::vector<uint32_t>>& lines_;
    std::vector<uint32_t> line_;
    // Sum of the advances in line_; the two must change together.
    float width_ = 0;
};

}  // namespace

std::vector<uint32_t> decodeUtf8(const std::string& text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const int length = utf8Length(uint8_t(text[i]));
        uint32_t value = 0;
        if (!decodeOne(text, i, length, value)) {
            out.push_back(0xFFFD);
            // Skip one byte, not the whole claimed length, so that a valid character right after a
            // bad lead byte is still decoded.
            ++i;
            continue;
        }
        out.push_back(value);
        i += size_t(length);
    }
    return out;
}

std::string encodeUtf8(const std::vector<uint32_t>& codepoints) {
    std::string out;
    for (uint32_t cp : codepoints) appendUtf8(out, cp);
    return out;
}

std::vector<std::vector<uint32_t>> breakLines(const std::vector<uint32_t>& text, const AdvanceOf& advance,
                                              float maxWidth) {
    std::vector<std::vector<uint32_t>> lines;
    // Without this, the closing run below would return one empty line for empty text.
    if (text.empty()) return lines;
    std::vector<uint32_t> paragraph;
    for (uint32_t cp : text) {
        if (cp == '\n') {
            ParagraphBreaker(paragraph, advance, maxWidth, lines).run();
            paragraph.clear();
        } else if (cp != '\r') {
            paragraph.push_back(cp == '\t' ? ' ' : cp);
        }
    }
    // The text after the last newline has no newline to trigger it. "a\n" therefore gives two
    // lines, the second empty.
    ParagraphBreaker(paragraph, advance, maxWidth, lines).run();
    return lines;
}

float lineWidth(const std::vector<uint32_t>& line, const AdvanceOf& advance) {
    float width = 0;
    for (uint32_t cp : line) width += advance(cp);
    return width;
}

float lineStart(TextHAlignment alignment, float boxWidth, float width) {
    float pen = alignment == TextHAlignment::Left     ? 0
                : alignment == TextHAlignment::Center ? (boxWidth - width) / 2
                                                      : boxWidth - width;
    // Rounds towards negative infinity, also for a line wider than its box: centring 15 in 10
    // gives -2.5, which becomes -3.
    return std::floor(pen);
}

}  // namespace engine
