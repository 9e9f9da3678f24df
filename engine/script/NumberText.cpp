/*
 * Converts between doubles and the text that scripts see. numberToText prints with 15 significant
 * digits and a bare exponent, and numberToRadixText prints the whole part in bases 2 to 36.
 * textToNumber, parseIntText and parseFloatText read text back with different strictness:
 * textToNumber wants the whole string, after leading blanks and a sign, to be a hex literal or a
 * decimal, while the two parse functions stop at the first character that does not fit. The
 * decimal readers share decimalPrefix to find where a number ends and pass just that span to
 * strtod.
 */
#include "NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace engine::script {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// These four are the only blanks skipped; other whitespace counts as text.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // 99 is above every radix up to 36, so any character that is not a letter or digit ends a
    // digit loop and fails the hex check.
    return 99;
}

// Length of the longest [digits][.digits][e[sign]digits] prefix that holds at
// least one digit, or 0.
std::size_t decimalPrefix(std::string_view s)
{
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    // A lone "." or empty text has no digit and gives 0. "5." and ".5" both give 2.
    if (digits == 0)
        return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        std::size_t expDigits = 0;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9')
            ++j, ++expDigits;
        // An exponent counts only when it has digits: "1e5" gives 3, while "1e" and "1e+" give 1,
        // which leaves the 'e' outside the prefix.
        if (expDigits > 0)
            i = j;
    }
    return i;
}

double parseDecimal(std::string_view s)
{
    // The view is copied because strtod needs a terminated string. Callers pass exactly a
    // decimalPrefix span, so strtod reads all of it.
    std::string copy(s);
    return std::strtod(copy.c_str(), nullptr);
}

} // namespace

std::string numberToText(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0)
        return "0";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    // %g pads the exponent to two digits; the runtime prints it bare.
    std::string text(buffer);
    // With %.15g, 1e-7 prints as "1e-07". Here e is 1 and digits is 3, so the '0' at index 3 is
    // erased, giving "1e-7". The loop always leaves at least one exponent digit.
    if (auto e = text.find('e'); e != std::string::npos) {
        std::size_t digits = e + 2;
        while (digits + 1 < text.size() && text[digits] == '0')
            text.erase(digits, 1);
    }
    return text;
}

std::string numberToRadixText(double value, int radix)
{
    // Radix 10 and any radix outside 2 to 36 print as plain decimal.
    if (radix == 10 || radix < 2 || radix > 36)
        return numberToText(value);
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // The fraction is dropped, so 255.9 in radix 16 gives "ff". -0.5 gives "0" with no minus sign,
    // because of the "0" check below.
    double magnitude = std::trunc(std::fabs(value));
    // At 2^53 and above, the text falls back to decimal.
    if (magnitude >= 9007199254740992.0)
        return numberToText(value);
    auto n = static_cast<std::uint64_t>(magnitude);
    std::string digits;
    do {
        // Digits are prepended as the remainder is taken: 10 in radix 2 gives "1010".
        digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % unsigned(radix)]);
        n /= unsigned(radix);
    } while (n > 0);
    if (value < 0 && digits != "0")
        digits.insert(digits.begin(), '-');
    return digits;
}

double textToNumber(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    s.remove_prefix(i);
    if (s.empty())
        return kNaN;
    bool negative = false;
    std::string_view body = s;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    // "0x1F" gives 31 and "-0x10" gives -16; any non-hex character makes NaN. A bare "0x" has size
    // 2, so it falls through to the decimal check and fails there.
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        double n = 0;
        for (char c : body.substr(2)) {
            int d = digitValue(c);
            if (d >= 16)
                return kNaN;
            n = n * 16 + d;
        }
        return negative ? -n : n;
    }
    std::size_t len = decimalPrefix(body);
    // The whole body must be decimal: "12 ", "12abc" and "Infinity" all give NaN.
    if (len == 0 || len != body.size())
        return kNaN;
    double n = parseDecimal(body);
    return negative ? -n : n;
}

double parseIntText(std::string_view s, int radix)
{
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    auto hasHexPrefix = [&] { return i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X'); };
    // Radix 0 picks the base from the text: "0x1A" reads as hex 26, "017" as octal 15, and a lone
    // "0" as decimal.
    if (radix == 0) {
        if (hasHexPrefix()) {
            radix = 16;
            i += 2;
        } else if (i + 1 < s.size() && s[i] == '0') {
            radix = 8;
        } else {
            radix = 10;
        }
    } else if (radix == 16 && hasHexPrefix()) {
        i += 2;
    }
    // Radices such as 1 or 37, given explicitly, give NaN.
    if (radix < 2 || radix > 36)
        return kNaN;
    double n = 0;
    std::size_t start = i;
    // Reading stops at the first character that is not a digit in the radix: "12px" in radix 10
    // gives 12.
    while (i < s.size() && digitValue(s[i]) < radix)
        n = n * radix + digitValue(s[i++]);
    // No digits read gives NaN: "9" in radix 8, or "0x" with radix 0, where the prefix is skipped
    // and nothing follows.
    if (i == start)
        return kNaN;
    return negative ? -n : n;
}

double parseFloatText(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    s.remove_prefix(i);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    std::size_t len = decimalPrefix(s);
    // Only a decimal prefix is read: "3.5em" gives 3.5, and "Infinity" gives NaN.
    if (len == 0)
        return kNaN;
    double n = parseDecimal(s.substr(0, len));
    return negative ? -n : n;
}

} // namespace engine::script
