#include "engine/base/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace engine {
namespace {

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

/// Whether a number that from_chars found out of range lies above double's range (else below
/// it): its digits before the point, or minus the zeros after it, plus its exponent. Only the
/// sign matters, as only numbers hundreds of decimal places away from 1 are out of range.
bool aboveRange(std::string_view number, bool hexadecimal) {
    const char exponentMark = hexadecimal ? 'p' : 'e';
    long long scale = 0;
    bool point = false, significant = false;
    size_t i = 0;
    for (; i < number.size() && lower(number[i]) != exponentMark; ++i) {
        if (number[i] == '.') {
            point = true;
        } else if (!significant && number[i] == '0') {
            if (point) --scale;
        } else {
            significant = true;
            if (!point) ++scale;
        }
    }
    long long exponent = 0;
    bool negative = false;
    if (++i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
    for (; i < number.size() && exponent < 1000000000; ++i) exponent = exponent * 10 + (number[i] - '0');
    if (hexadecimal) scale *= 4;  // hexadecimal digits against a binary exponent
    return scale + (negative ? -exponent : exponent) > 0;
}

/// from_chars of the digits after "0x", or nothing when no hexadecimal number follows.
std::optional<std::from_chars_result> readHexadecimal(const char* first, const char* last, double& value) {
    if (last - first < 3 || first[0] != '0' || lower(first[1]) != 'x') return std::nullopt;
    // from_chars takes a sign of its own, strtod none after the "0x".
    if (first[2] == '-' || first[2] == '+') return std::nullopt;
    std::from_chars_result result = std::from_chars(first + 2, last, value, std::chars_format::hex);
    if (result.ptr == first + 2) return std::nullopt;
    return result;
}

template <typename Write>
std::string written(Write write) {
    char small[64];
    std::to_chars_result result = write(small, small + sizeof small);
    if (result.ec == std::errc()) return std::string(small, result.ptr);
    // Fixed notation of a large value: up to 309 digits before the point.
    std::string text(size_t(1) << 12, '\0');
    result = write(text.data(), text.data() + text.size());
    text.resize(result.ec == std::errc() ? size_t(result.ptr - text.data()) : 0);
    return text;
}

}  // namespace

NumberPrefix readNumberPrefix(std::string_view text, double& value) {
    value = 0;
    size_t at = 0;
    while (at < text.size() && isCSpace(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    // from_chars takes a "-" of its own, strtod only one sign.
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) return {};
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    double magnitude = 0;
    bool hexadecimal = true;
    std::optional<std::from_chars_result> result = readHexadecimal(first, last, magnitude);
    if (!result) {
        hexadecimal = false;
        result = std::from_chars(first, last, magnitude, std::chars_format::general);
    }
    if (result->ptr == first) return {};
    NumberPrefix prefix{size_t(result->ptr - text.data()), false};
    if (result->ec == std::errc::result_out_of_range) {
        prefix.outOfRange = true;
        magnitude = aboveRange(std::string_view(first, size_t(result->ptr - first)), hexadecimal)
                        ? std::numeric_limits<double>::infinity()
                        : 0.0;
    }
    value = negative ? -magnitude : magnitude;
    return prefix;
}

double leadingNumber(std::string_view text) {
    double value = 0;
    readNumberPrefix(text, value);
    return value;
}

bool parseNumber(std::string_view text, double& value) {
    if (text.empty() || isCSpace(text.front())) return false;
    double number = 0;
    const NumberPrefix prefix = readNumberPrefix(text, number);
    if (prefix.length != text.size() || prefix.outOfRange || !std::isfinite(number)) return false;
    value = number;
    return true;
}

std::string formatNumber(double value) {
    return written([value](char* first, char* last) { return std::to_chars(first, last, value); });
}

std::string formatFixed(double value, int decimals) {
    return written([value, decimals](char* first, char* last) {
        return std::to_chars(first, last, value, std::chars_format::fixed, decimals);
    });
}

std::string formatSignificant(double value, int digits) {
    return written([value, digits](char* first, char* last) {
        return std::to_chars(first, last, value, std::chars_format::general, digits);
    });
}

CLocaleNumbers::CLocaleNumbers() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    previous_ = c ? uselocale(c) : locale_t(nullptr);
}

CLocaleNumbers::~CLocaleNumbers() {
    if (previous_) uselocale(previous_);
}

}  // namespace engine
