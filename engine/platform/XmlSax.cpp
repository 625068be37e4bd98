#include "engine/platform/XmlSax.h"

#include <cstring>
#include <string>
#include <vector>

namespace engine {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// ASCII letters, '_' and ':' start a name; bytes of multi-byte UTF-8 sequences are taken as
// name characters without checking which code points they encode.
bool isNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

void appendUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

/// One pass over the text. The checking pass (no delegate) only looks; the walking pass decodes
/// text and reports events, and may assume the checks hold.
class Reader {
public:
    Reader(std::string_view text, XmlSaxDelegate* delegate)
        : p_(text.data()), end_(text.data() + text.size()), delegate_(delegate) {}

    bool document() {
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
        bool sawElement = false;
        while (p_ < end_) {
            if (isSpace(*p_)) {
                ++p_;
            } else if (*p_ != '<') {
                return false;  // text outside the root element
            } else if (startsWith("<?")) {
                if (!skipPast(2, "?>")) return false;
            } else if (startsWith("<!--")) {
                if (!skipPast(4, "-->")) return false;
            } else if (startsWith("<!DOCTYPE")) {
                if (sawElement || !skipDoctype()) return false;
            } else if (p_ + 1 < end_ && (p_[1] == '!' || p_[1] == '/')) {
                return false;
            } else {
                if (!element()) return false;
                sawElement = true;
            }
        }
        return sawElement;
    }

private:
    bool startsWith(const char* prefix) const {
        const size_t length = std::strlen(prefix);
        return size_t(end_ - p_) >= length && std::memcmp(p_, prefix, length) == 0;
    }

    /// Moves past the first `terminator` after `skip` characters.
    bool skipPast(size_t skip, std::string_view terminator) {
        const std::string_view rest(p_ + skip, size_t(end_ - p_) - skip);
        const size_t found = rest.find(terminator);
        if (found == std::string_view::npos) return false;
        p_ = rest.data() + found + terminator.size();
        return true;
    }

    /// A DOCTYPE, internal subset included; quoted literals may hold any bracket.
    bool skipDoctype() {
        p_ += 9;
        int brackets = 0;
        while (p_ < end_) {
            const char c = *p_++;
            if (c == '"' || c == '\'') {
                const void* close = std::memchr(p_, c, size_t(end_ - p_));
                if (!close) return false;
                p_ = static_cast<const char*>(close) + 1;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                if (--brackets < 0) return false;
            } else if (c == '>' && brackets == 0) {
                return true;
            }
        }
        return false;
    }

    std::string_view name() {
        const char* start = p_;
        if (p_ >= end_ || !isNameStart(static_cast<unsigned char>(*p_))) return {};
        while (p_ < end_ && isNameChar(static_cast<unsigned char>(*p_))) ++p_;
        return std::string_view(start, size_t(p_ - start));
    }

    bool skipSpaces() {
        const char* start = p_;
        while (p_ < end_ && isSpace(*p_)) ++p_;
        return p_ != start;
    }

    /// At '&': one entity or character reference, appended decoded when `out` is given.
    bool reference(std::string* out) {
        const char* semicolon = static_cast<const char*>(std::memchr(p_, ';', size_t(end_ - p_)));
        if (!semicolon) return false;
        const std::string_view body(p_ + 1, size_t(semicolon - p_ - 1));
        p_ = semicolon + 1;
        char named = 0;
        if (body == "amp") named = '&';
        else if (body == "lt") named = '<';
        else if (body == "gt") named = '>';
        else if (body == "quot") named = '"';
        else if (body == "apos") named = '\'';
        if (named) {
            if (out) out->push_back(named);
            return true;
        }
        if (body.size() < 2 || body[0] != '#') return false;
        const bool hex = body[1] == 'x';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8) return false;
        unsigned long code = 0;
        for (char c : digits) {
            int digit;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            else return false;
            code = code * (hex ? 16 : 10) + unsigned(digit);
        }
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        if (out) appendUtf8(*out, code);
        return true;
    }

    /// Character data up to the next '<'. Line ends read as "\n", as XML asks.
    bool text() {
        const char* start = p_;
        bool plain = true;
        for (; p_ < end_ && *p_ != '<'; ++p_) {
            const char c = *p_;
            if (c == '&' || c == '\r' || c == '\0') {
                plain = false;
                if (c == '\0') return false;
            }
        }
        if (plain) {
            if (delegate_) delegate_->textHandler(start, size_t(p_ - start));
            return true;
        }
        const char* stop = p_;
        p_ = start;
        std::string* out = delegate_ ? &decoded_ : nullptr;
        decoded_.clear();
        while (p_ < stop) {
            const char c = *p_;
            if (c == '&') {
                if (!reference(out) || p_ > stop) return false;
            } else if (c == '\r') {
                if (out) out->push_back('\n');
                ++p_;
                if (p_ < stop && *p_ == '\n') ++p_;
            } else {
                const char* run = p_;
                while (p_ < stop && *p_ != '&' && *p_ != '\r') ++p_;
                if (out) out->append(run, size_t(p_ - run));
            }
        }
        if (delegate_) delegate_->textHandler(decoded_.data(), decoded_.size());
        return true;
    }

    bool cdata() {
        const char* start = p_ + 9;
        if (!skipPast(9, "]]>")) return false;
        const std::string_view body(start, size_t(p_ - 3 - start));
        if (!delegate_) return body.find('\0') == std::string_view::npos;
        if (body.find('\r') == std::string_view::npos) {
            delegate_->textHandler(body.data(), body.size());
            return true;
        }
        decoded_.clear();
        for (size_t i = 0; i < body.size(); ++i) {
            if (body[i] != '\r') {
                decoded_.push_back(body[i]);
            } else {
                decoded_.push_back('\n');
                if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
            }
        }
        delegate_->textHandler(decoded_.data(), decoded_.size());
        return true;
    }

    /// After the name of a start tag: attributes up to '>' or "/>"; `open` tells which.
    bool attributes(bool& open) {
        for (;;) {
            const bool spaced = skipSpaces();
            if (p_ >= end_) return false;
            if (*p_ == '>') {
                ++p_;
                open = true;
                return true;
            }
            if (*p_ == '/') {
                if (p_ + 1 >= end_ || p_[1] != '>') return false;
                p_ += 2;
                open = false;
                return true;
            }
            if (!spaced || name().empty()) return false;
            skipSpaces();
            if (p_ >= end_ || *p_ != '=') return false;
            ++p_;
            skipSpaces();
            if (p_ >= end_ || (*p_ != '"' && *p_ != '\'')) return false;
            const char quote = *p_++;
            while (p_ < end_ && *p_ != quote) {
                if (*p_ == '<' || *p_ == '\0') return false;
                if (*p_ == '&') {
                    if (!reference(nullptr)) return false;
                } else {
                    ++p_;
                }
            }
            if (p_ >= end_) return false;
            ++p_;
        }
    }

    /// The names reported to the delegate end in a zero byte; they are kept one after another.
    const char* pushName(std::string_view elementName) {
        nameStarts_.push_back(names_.size());
        names_.append(elementName);
        names_.push_back('\0');
        return names_.data() + nameStarts_.back();
    }

    void popName() {
        names_.resize(nameStarts_.back());
        nameStarts_.pop_back();
    }

    /// At the '<' of a start tag: the element and everything in it.
    bool element() {
        open_.clear();
        for (;;) {
            // A start tag.
            ++p_;
            const std::string_view elementName = name();
            bool open = false;
            if (elementName.empty() || !attributes(open)) return false;
            if (open_.size() >= XmlSax::MAX_DEPTH) return false;
            if (delegate_) {
                const char* reported = pushName(elementName);
                delegate_->startElement(reported);
                if (!open) {
                    delegate_->endElement(reported);
                    popName();
                }
            }
            if (open) {
                open_.push_back(elementName);
            } else if (open_.empty()) {
                return true;
            }
            // Content up to the next start tag, or to the end of the element begun first.
            for (;;) {
                if (p_ >= end_) return false;
                if (*p_ != '<') {
                    if (!text()) return false;
                } else if (startsWith("</")) {
                    p_ += 2;
                    const std::string_view closing = name();
                    skipSpaces();
                    if (closing != open_.back() || p_ >= end_ || *p_ != '>') return false;
                    ++p_;
                    open_.pop_back();
                    if (delegate_) {
                        delegate_->endElement(names_.data() + nameStarts_.back());
                        popName();
                    }
                    if (open_.empty()) return true;
                } else if (startsWith("<!--")) {
                    if (!skipPast(4, "-->")) return false;
                } else if (startsWith("<![CDATA[")) {
                    if (!cdata()) return false;
                } else if (startsWith("<?")) {
                    if (!skipPast(2, "?>")) return false;
                } else if (p_ + 1 < end_ && p_[1] == '!') {
                    return false;
                } else {
                    break;  // a child's start tag
                }
            }
        }
    }

    const char* p_;
    const char* end_;
    XmlSaxDelegate* delegate_;
    std::vector<std::string_view> open_;  // names of the open elements, in the text
    std::string names_;
    std::vector<size_t> nameStarts_;
    std::string decoded_;
};

}  // namespace

bool XmlSax::parse(std::string_view text, XmlSaxDelegate& delegate) {
    if (text.empty() || !Reader(text, nullptr).document()) return false;
    Reader(text, &delegate).document();
    return true;
}

}  // namespace engine
