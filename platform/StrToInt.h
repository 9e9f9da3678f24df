#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace florvane::platform {

// Integer conversion as the settings fields need it: leading spaces (only the
// space character), at most one "+" or "-", then decimal digits or, after
// "$", "x", "X", "0x" or "0X", hexadecimal digits of either case; nothing may
// follow the last digit. Decimal values must fit a signed 32-bit integer;
// hexadecimal values are any number of leading zeros and at most eight
// significant digits, taken as a 32-bit pattern and negated after "-".
// Throws ConversionError naming the whole input otherwise.
std::int32_t strToInt(QByteArrayView text);

} // namespace florvane::platform
