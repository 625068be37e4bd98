#pragma once
// Numbers as text, the same on every desktop: "." before the fraction, no digit grouping,
// whatever locale the process runs in (the JVM sets the user's, a Russian or German one writes
// 1,5). Every file, flag and layout number goes through these.
//
//     double seconds = 0;
//     if (!engine::parseNumber("0.25", seconds)) ...;   // refuses "0,25", " 1", "1e999"
//     engine::formatNumber(0.1);                         // "0.1"
//     engine::formatFixed(2.0, 3);                       // "2.000", printf's "%.3f"
#include <locale.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

struct NumberPrefix {
    /// Characters read, 0 when the text does not start with a number.
    size_t length = 0;
    /// The number lies beyond double's range: read as plus or minus infinity, or as 0 below it.
    bool outOfRange = false;
};

/// Reads the number at the start of `text` as strtod does in the C locale: white space, an
/// optional sign, decimal digits (or "0x" and hexadecimal ones) with an optional exponent, or
/// "inf"/"nan". `value` is 0 when there is none.
NumberPrefix readNumberPrefix(std::string_view text, double& value);

/// The leading number of `text`, 0 when there is none: atof in the C locale.
double leadingNumber(std::string_view text);

/// The whole of `text` is one finite number within double's range, nothing before or after it.
bool parseNumber(std::string_view text, double& value);

/// The shortest text that reads back as the same double.
std::string formatNumber(double value);
/// printf's "%.*f" in the C locale.
std::string formatFixed(double value, int decimals);
/// printf's "%.*g" in the C locale.
std::string formatSignificant(double value, int digits);

/// For the printf family where a format string has to stay: while alive, this thread formats
/// and reads numbers as the C locale does (logs, the tools' tables).
class CLocaleNumbers {
public:
    CLocaleNumbers();
    ~CLocaleNumbers();
    CLocaleNumbers(const CLocaleNumbers&) = delete;
    CLocaleNumbers& operator=(const CLocaleNumbers&) = delete;

private:
    locale_t previous_;
};

}  // namespace engine
