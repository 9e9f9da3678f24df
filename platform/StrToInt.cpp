#include "StrToInt.h"

#include "ConversionError.h"
#include "HexDigit.h"

#include <optional>

namespace florvane::platform {

namespace {

// Reads the digits after a hexadecimal prefix as a 32-bit pattern.
std::optional<std::uint32_t> parseHex(QByteArrayView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        if (value == 0 && digit == 0)
            continue; // leading zeros never count against the eight digits
        if (++significant > 8)
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// Reads decimal digits as a magnitude; the sign decides the limit, so that
// -2147483648 converts while 2147483648 does not.
std::optional<std::int32_t> parseDecimal(QByteArrayView digits, bool negative)
{
    if (digits.isEmpty())
        return std::nullopt;
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::optional<std::int32_t> convert(QByteArrayView text)
{
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    QByteArrayView rest = text.sliced(pos);

    qsizetype prefix = 0;
    if (rest.startsWith('$') || rest.startsWith('x') || rest.startsWith('X'))
        prefix = 1;
    else if (rest.startsWith("0x") || rest.startsWith("0X"))
        prefix = 2;
    if (prefix == 0)
        return parseDecimal(rest, negative);

    const auto pattern = parseHex(rest.sliced(prefix));
    if (!pattern)
        return std::nullopt;
    // Unsigned negation wraps modulo 2^32, which is exactly the 32-bit
    // pattern's two's-complement negation.
    const std::uint32_t bits = negative ? 0u - *pattern : *pattern;
    return static_cast<std::int32_t>(bits);
}

} // namespace

std::int32_t strToInt(QByteArrayView text)
{
    if (const auto value = convert(text))
        return *value;
    throw ConversionError(text.toByteArray());
}

} // namespace florvane::platform
