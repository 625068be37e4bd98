/*
 * Plain functions over std::string that keep no state between calls. Searches move forward past
 * what they have already handled, and number conversion goes through streams fixed to the classic
 * locale, so results do not depend on the device's regional settings.
 */
#include "Support/data/StringUtils.h"

#include <cctype>
#include <locale>
#include <sstream>

namespace StringUtils {

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    // An empty separator is found at every position without moving start, so the loop below would
    // never end.
    if (separator.empty()) {
        if (!text.empty()) pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    // For "a//b" the separator is found at 1 and 2, giving "a" and "", and start ends at 3, where
    // "b" remains.
    for (size_t found; (found = text.find(separator, start)) != std::string::npos;
         start = found + separator.size())
        pieces.push_back(text.substr(start, found - start));
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

std::string join(const std::vector<std::string>& pieces, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += separator;
        out += pieces[i];
    }
    return out;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty text matches everywhere, so the loop would not finish.
    if (from.empty()) return;
    // Stepping over the inserted text lets the replacement contain the searched text: "a" to "aa"
    // turns "aa" into "aaaa" and stops.
    for (size_t position = 0; (position = text.find(from, position)) != std::string::npos;
         position += to.size())
        text.replace(position, from.size(), to);
}

std::string formatString(const std::string& pattern, const std::vector<std::string>& arguments) {
    std::string out = pattern;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // Built in two steps: GCC 12 at -O3 warns falsely (-Wrestrict) on "%" + std::string.
        std::string field = "%";
        // Fields count from 1, so arguments[0] fills "%1"; an argument without a field is dropped.
        field += std::to_string(i + 1);
        size_t position = out.find(field);
        if (position != std::string::npos) out.replace(position, field.size(), arguments[i]);
    }
    return out;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    if (text.empty() || prefix.empty() || prefix.size() > text.size()) return false;
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Signs, spaces and points are refused, but length is not limited, so a true result does not mean
// the number fits an int.
bool isNumber(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

namespace {
bool isSpace(char c) {
    // std::isspace is undefined for negative values, which bytes above 127 become where char is
    // signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
}  // namespace

void ltrim(std::string& text) {
    size_t first = 0;
    while (first < text.size() && isSpace(text[first])) ++first;
    text.erase(0, first);
}

void rtrim(std::string& text) {
    size_t end = text.size();
    while (end > 0 && isSpace(text[end - 1])) --end;
    text.erase(end);
}

void trim(std::string& text) {
    // Cutting the end first leaves fewer bytes for ltrim to move.
    rtrim(text);
    ltrim(text);
}

std::string trimConst(const std::string& text) {
    std::string copy = text;
    trim(copy);
    return copy;
}

namespace {
template <typename Number>
Number extract(const std::string& text) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    Number number{};
    stream >> number;  // stores 0 when there are no digits, the nearest limit on overflow
    return number;
}
}  // namespace

template <>
int toNumber<int>(const std::string& text) {
    return extract<int>(text);
}

template <>
uint64_t toNumber<uint64_t>(const std::string& text) {
    return extract<uint64_t>(text);
}

std::string toString(int number) {
    std::ostringstream stream;
    // Another global locale could group digits and write 1,234 for 1234.
    stream.imbue(std::locale::classic());
    stream << number;
    return stream.str();
}

std::string toString(uint64_t number) {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << number;
    return stream.str();
}

}  // namespace StringUtils
