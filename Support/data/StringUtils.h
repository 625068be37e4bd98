#pragma once
// StringUtils: byte-string helpers (splitting, joining, trimming, replacing, number conversion).
// They work on bytes, not characters; the in-place ones modify only their argument.
#include <cstdint>
#include <string>
#include <vector>

namespace StringUtils {

/// Every piece before a separator (even empty ones), and the last piece only when not empty:
/// "a//b" gives {"a", "", "b"}, "/a" gives {"", "a"}, "a/" gives {"a"}, "" gives {}.
/// An empty separator gives the whole text as one piece (or nothing for an empty text).
std::vector<std::string> split(const std::string& text, const std::string& separator);
std::string join(const std::vector<std::string>& pieces, const std::string& separator);

/// Replaces every occurrence left to right, never rescanning inserted text; an empty `from`
/// changes nothing.
void replaceAll(std::string& text, const std::string& from, const std::string& to);

/// For i = 1, 2, ... replaces the first "%i" with argument i; other occurrences stay.
std::string formatString(const std::string& pattern, const std::vector<std::string>& arguments);

/// False for an empty text or prefix, or a prefix longer than the text.
bool startsWith(const std::string& text, const std::string& prefix);
/// Not empty and only the digits 0 to 9.
bool isNumber(const std::string& text);

void ltrim(std::string& text);
void rtrim(std::string& text);
void trim(std::string& text);
std::string trimConst(const std::string& text);

/// Reads like stream extraction: leading spaces skipped, stops at the first character that does
/// not fit; 0 when there is no number.
template <typename Number>
Number toNumber(const std::string& text);
template <>
int toNumber<int>(const std::string& text);
template <>
uint64_t toNumber<uint64_t>(const std::string& text);

std::string toString(int number);
std::string toString(uint64_t number);

}  // namespace StringUtils
