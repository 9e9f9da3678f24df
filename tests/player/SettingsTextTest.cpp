/*
 * Checks the settings codec and the record it feeds. DecodeSettingsText reads hexadecimal digit
 * pairs and combines each with an 8-byte key that starts over at key byte 0 on every call.
 * EncodeSettingsText writes the uppercase form that decoding reverses. SplitOnSeparator cuts the
 * decoded line into fields at a given byte. SeekBarEnabled and the named SettingsRecord accessors
 * then read single fields by number. Bad pairs raise a ConversionError that carries the pair with
 * a "$" in front.
 */
#include "SettingsFixture.h"

#include "ConversionError.h"
#include "SettingsKey.h"
#include "SettingsRecord.h"
#include "SettingsText.h"

#include <gtest/gtest.h>

namespace {

using namespace florvane::player;
using florvane::platform::ConversionError;
using florvane::test::scramble;
using florvane::test::settingsKeyBytes;

// The key is compared byte by byte with the fixture's copy, so a change to either side fails with
// the index of the first differing byte.
TEST(SettingsKey, IsTheBuildSettingInFileOrder)
{
    const QByteArray expected = settingsKeyBytes();
    ASSERT_EQ(expected.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(SettingsKey[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(expected[i])) << "key byte " << i;
}

// The name member becomes the test-name suffix through the lambda given to the instantiation.
struct Decoding {
    const char* name;
    QByteArray text;
    QByteArray plain;
};

class DecodeSettingsTextDecodes : public ::testing::TestWithParam<Decoding> {};

TEST_P(DecodeSettingsTextDecodes, ToThePlainBytes)
{
    EXPECT_EQ(DecodeSettingsText(GetParam().text), GetParam().plain);
}

// Nine bytes is one more than the key length, so the ninth byte tests that the key wraps back to
// byte 0.
const QByteArray nineBytes("Florvane!");
// These are the separator and NUL bytes, which plain field text cannot hold; scrambled into hex
// digits they pass through unchanged.
const QByteArray allSeparatorsAndNul = QByteArray("`\0`", 3);

// Trailing unpaired characters are dropped without a check. MixedCase upper-cases the first 9 of
// 18 digits, so the fifth pair has an uppercase first digit and a lowercase second one. OddLength
// scrambles 25 bytes into 50 digits and adds one more; the 51st is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeSettingsTextDecodes,
    ::testing::Values(Decoding{"Empty", "", ""},
                      Decoding{"LoneDigit", "7", ""},
                      Decoding{"LoneNonDigitIsIgnoredToo", "Z", ""},
                      // Nine bytes: the key starts again at byte 0 for the ninth.
                      Decoding{"KeyWrapsAfterEightBytes", scramble(nineBytes), nineBytes},
                      Decoding{"UpperCase", scramble(nineBytes).toUpper(), nineBytes},
                      // Upper and lower case even inside one pair.
                      Decoding{"MixedCase", scramble(nineBytes).left(9).toUpper() + scramble(nineBytes).mid(9), nineBytes},
                      Decoding{"OddLengthDropsTheLastDigit", scramble(QByteArray(25, 'x')) + "F", QByteArray(25, 'x')},
                      Decoding{"OddLengthDropsANonDigitToo", scramble("ok") + "G", "ok"},
                      Decoding{"AnyByteValue", scramble(allSeparatorsAndNul), allSeparatorsAndNul}),
    [](const auto& info) { return std::string(info.param.name); });

// The name member is the test-name suffix.
struct BadPair {
    const char* name;
    QByteArray text;
    QByteArray pair; // the offending pair, without "$"
};

class DecodeSettingsTextRejects : public ::testing::TestWithParam<BadPair> {};

TEST_P(DecodeSettingsTextRejects, WithTheConversionTextOfThePair)
{
    // If decoding does not throw, ADD_FAILURE prints the unexpected result in hex so the wrongly
    // accepted bytes can be seen.
    try {
        const QByteArray plain = DecodeSettingsText(GetParam().text);
        ADD_FAILURE() << "decoded to " << plain.toHex().constData();
    } catch (const ConversionError& error) {
        // input() holds the pair with "$" in front, exactly as the conversion saw it.
        EXPECT_EQ(error.input(), "$" + GetParam().pair);
        const QByteArray expected = "'$" + GetParam().pair + "' is not a valid integer value";
        // what() is a C string, so it ends at a NUL in the pair.
        EXPECT_EQ(QByteArray(error.what()), QByteArray(expected.constData()));
    }
}

// Pairs are taken strictly two characters at a time from the start, and nothing is skipped. "41
// 4243" fails on " 4", and "41Q1" decodes "41" and then stops at "Q1". The byte order mark's first
// two bytes form the first pair. Signs and "$" inside a pair are rejected, even though "$" is the
// prefix the error adds.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeSettingsTextRejects,
    ::testing::Values(BadPair{"NonHexLetters", "ZZ", "ZZ"},
                      BadPair{"SecondDigitBad", "4G", "4G"},
                      BadPair{"FirstOfManyBad", "41Q1", "Q1"},
                      BadPair{"ByteOrderMark", "\xEF\xBB\xBF" "4142", "\xEF\xBB"},
                      BadPair{"SpaceBetweenPairs", "41 4243", " 4"},
                      BadPair{"LeadingSpace", " 41", " 4"},
                      BadPair{"SignInPair", "-1", "-1"},
                      BadPair{"PlusInPair", "+1", "+1"},
                      BadPair{"DollarInPair", "$1", "$1"},
                      BadPair{"CarriageReturn", "41\r\n", "\r\n"},
                      BadPair{"Nul", QByteArray("41\0" "0", 4), QByteArray("\0" "0", 2)}),
    [](const auto& info) { return std::string(info.param.name); });

// Decoding the same title before and after another call gives the same bytes, so no key position
// carries over between calls.
TEST(DecodeSettingsText, EveryCallStartsAtKeyByteZero)
{
    // A title scrambled on its own decodes the same wherever it stood.
    const QByteArray title = scramble("Title");
    EXPECT_EQ(DecodeSettingsText(title), "Title");
    EXPECT_EQ(DecodeSettingsText(scramble("123")), "123");
    EXPECT_EQ(DecodeSettingsText(title), "Title");
}

// All 256 byte values are used. The lengths cover empty input, both sides of the 8-byte key length
// and several wraps of the key.
TEST(EncodeSettingsText, IsTheInverseForEveryByteAndLength)
{
    QByteArray allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.append(static_cast<char>(b));
    for (qsizetype length : {0, 1, 7, 8, 9, 17, 256}) {
        const QByteArray plain = allBytes.left(length);
        const QByteArray encoded = EncodeSettingsText(plain);
        // toUpper brings the scrambled form to the uppercase digits the encoder writes.
        EXPECT_EQ(encoded, scramble(plain).toUpper()) << "length " << length;
        EXPECT_EQ(DecodeSettingsText(encoded), plain) << "length " << length;
    }
}

struct Split {
    const char* name;
    QByteArray text;
    QByteArrayList parts;
};

// Each entry in the parts list is one field, in order.
class SplitOnSeparatorSplits : public ::testing::TestWithParam<Split> {};

TEST_P(SplitOnSeparatorSplits, IntoTheExpectedEntries)
{
    EXPECT_EQ(SplitOnSeparator(GetParam().text, '`'), GetParam().parts);
}

// Empty input gives no entry at all, while a lone separator gives two empty ones. Every separator
// adds one entry, so 25 separators give the 26 entries of a full settings line. NUL is kept inside
// an entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitOnSeparatorSplits,
    ::testing::Values(Split{"EmptyGivesNoEntry", "", {}},
                      Split{"NoSeparator", "abc", {"abc"}},
                      Split{"Two", "a`b", {"a", "b"}},
                      Split{"Leading", "`a", {"", "a"}},
                      Split{"Trailing", "a`", {"a", ""}},
                      Split{"Doubled", "a``b", {"a", "", "b"}},
                      Split{"OnlySeparator", "`", {"", ""}},
                      Split{"OtherCharactersStay", " a,b\t`'c'", {" a,b\t", "'c'"}},
                      Split{"NulIsAnOrdinaryByte", QByteArray("a\0`b", 4), {QByteArray("a\0", 2), "b"}},
                      Split{"TwentyFiveSeparators", QByteArray(25, '`'), QByteArrayList(26)}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the byte passed in splits the text; a grave accent is kept inside a field when "|" is the
// separator.
TEST(SplitOnSeparator, UsesTheGivenSeparator)
{
    EXPECT_EQ(SplitOnSeparator("a`b|c", '|'), (QByteArrayList{"a`b", "c"}));
}

struct SeekBarCase {
    const char* name;
    QByteArray field;
    bool enabled;
};

class SeekBarEnabledFor : public ::testing::TestWithParam<SeekBarCase> {};

// Only the seek-bar field is set; the record's other fields stay default.
TEST_P(SeekBarEnabledFor, Field18)
{
    SettingsRecord::Fields fields;
    fields[SettingsRecord::SeekBarEnabledField] = GetParam().field;
    SettingsRecord record;
    record.assign(fields);
    EXPECT_EQ(SeekBarEnabled(record), GetParam().enabled);
}

// Only the exact single byte "1" counts. Spaces, leading zeros, "true", "11", a trailing NUL and a
// full-width digit all read as off.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeekBarEnabledFor,
    ::testing::Values(SeekBarCase{"One", "1", true},
                      SeekBarCase{"Empty", "", false},
                      SeekBarCase{"Zero", "0", false},
                      SeekBarCase{"TrailingSpace", "1 ", false},
                      SeekBarCase{"LeadingSpace", " 1", false},
                      SeekBarCase{"LeadingZero", "01", false},
                      SeekBarCase{"True", "true", false},
                      SeekBarCase{"Eleven", "11", false},
                      SeekBarCase{"OneThenNul", QByteArray("1\0", 2), false},
                      SeekBarCase{"FullWidthOne", "\xEF\xBC\x91", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every other field is "1" and this one is "0", so the result can come only from the seek-bar
// field.
TEST(SeekBarEnabled, OnlyField18Counts)
{
    SettingsRecord::Fields fields;
    fields.fill("1");
    fields[SettingsRecord::SeekBarEnabledField] = "0";
    SettingsRecord record;
    record.assign(fields);
    EXPECT_FALSE(SeekBarEnabled(record));
}

// Each field holds its own index as text, so each accessor's result names the field it reads.
// WindowHeight reads field 8, WindowWidth field 9, MovieFileName field 11 and EncodedTitle field
// 23.
TEST(SettingsRecord, NamedFieldsAndReset)
{
    SettingsRecord::Fields fields;
    for (int i = 0; i < SettingsRecord::FieldCount; ++i)
        fields[static_cast<std::size_t>(i)] = QByteArray::number(i);
    SettingsRecord record;
    EXPECT_TRUE(record.isEmpty());
    record.assign(fields);
    EXPECT_EQ(record.WindowHeight(), "8");
    EXPECT_EQ(record.WindowWidth(), "9");
    EXPECT_EQ(record.MovieFileName(), "11");
    EXPECT_EQ(record.EncodedTitle(), "23");
    EXPECT_EQ(record.field(25), "25");
    EXPECT_FALSE(record.isEmpty());
    // reset brings the record back to the empty state it had before assign.
    record.reset();
    EXPECT_TRUE(record.isEmpty());
}

} // namespace
