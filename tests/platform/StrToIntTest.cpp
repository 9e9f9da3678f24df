/*
 * Checks strToInt, which turns text into a 32-bit int and throws ConversionError naming the whole
 * input. Decimal text may have leading spaces and one sign. Hexadecimal takes an optional sign,
 * then one of $, x, X, 0x or 0X, then digits. Hex values are read as a 32-bit pattern, which the
 * sign then negates. Trailing or inner whitespace, stray characters and values that do not fit are
 * rejected.
 */
#include "ConversionError.h"
#include "StrToInt.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using florvane::platform::ConversionError;
using florvane::platform::strToInt;

struct Accepted {
    const char* text;
    std::int32_t value;
};

class StrToIntAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(StrToIntAccepts, Converts)
{
    EXPECT_EQ(strToInt(GetParam().text), GetParam().value) << "input: '" << GetParam().text << "'";
}

// Leading spaces and one sign are accepted, and the full int range converts, including INT_MIN.
INSTANTIATE_TEST_SUITE_P(Decimal, StrToIntAccepts,
                         ::testing::Values(Accepted{"0", 0}, Accepted{"640", 640}, Accepted{"   640", 640},
                                           Accepted{"+5", 5}, Accepted{"-5", -5}, Accepted{"-0", 0},
                                           Accepted{"000123", 123}, Accepted{"2147483647", INT_MAX},
                                           Accepted{"-2147483648", INT_MIN}, Accepted{" -12", -12}));

// Eight hex digits are a bit pattern: $FFFFFFFF is -1, so -$FFFFFFFF is 1. $80000000 is INT_MIN,
// and negating it wraps back to INT_MIN.
INSTANTIATE_TEST_SUITE_P(Hexadecimal, StrToIntAccepts,
                         ::testing::Values(Accepted{"$280", 640}, Accepted{"x280", 640}, Accepted{"X280", 640},
                                           Accepted{"0x280", 640}, Accepted{"0X280", 640}, Accepted{"$ff", 255},
                                           Accepted{"$FF", 255}, Accepted{"$aBc", 0xABC}, Accepted{"-$10", -16},
                                           Accepted{"+$10", 16}, Accepted{"  -0x1a", -26},
                                           Accepted{"$7FFFFFFF", INT_MAX}, Accepted{"$80000000", INT_MIN},
                                           Accepted{"$FFFFFFFF", -1}, Accepted{"-$FFFFFFFF", 1},
                                           Accepted{"-$80000000", INT_MIN}, Accepted{"$0", 0},
                                           // Leading zeros do not count against the eight digits.
                                           Accepted{"$0000000000000001", 1}, Accepted{"0x00000000FFFFFFFF", -1}));

class StrToIntRejects : public ::testing::TestWithParam<const char*> {};

// The error keeps the exact input and a message of the form '<input>' is not a valid integer
// value.
TEST_P(StrToIntRejects, ThrowsNamingTheWholeInput)
{
    const QByteArray input(GetParam());
    try {
        const auto value = strToInt(input);
        ADD_FAILURE() << "'" << GetParam() << "' converted to " << value;
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.input(), input);
        EXPECT_EQ(QByteArray(error.what()), "'" + input + "' is not a valid integer value");
    }
}

// Leading spaces are fine but a trailing space, tab or newline is not. A sign after the prefix is
// rejected, and so are a BOM and a fullwidth digit.
INSTANTIATE_TEST_SUITE_P(Malformed, StrToIntRejects,
                         ::testing::Values("", " ", "640 ", "\t640", "6 40", "12a", "1e3", "+", "-", "+-5",
                                           "--5", "++5", "+ 5", "- 5", "$", "x", "X", "0x", "0X", "$ 1", "$-1",
                                           "0x-5", "0xx1", "$G", "0$10", "5$", "$10 ", "\n5", "5\n", "0b101",
                                           "\xEF\xBB\xBF" "5", "\xEF\xBC\x95" /* fullwidth 5 */));

// "$00000001000000000" has seven leading zeros, then ten significant digits, two more than the
// eight allowed.
INSTANTIATE_TEST_SUITE_P(OutOfRange, StrToIntRejects,
                         ::testing::Values("2147483648", "-2147483649", "+2147483648", "99999999999999999999",
                                           "$100000000", "-$100000000", "0x123456789", "$00000001000000000"));

TEST(StrToInt, EmbeddedNulIsNotTheEnd)
{
    // The length 4 keeps the NUL inside the input, so it is rejected instead of being read as
    // "12".
    const QByteArray input("12\0" "3", 4);
    EXPECT_THROW(strToInt(input), ConversionError);
}

} // namespace
