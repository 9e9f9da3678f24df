/*
 * Checks the conversions between raw bytes and QString that code page text needs. codePageText
 * guesses the encoding of a byte string: bytes that pass isValidUtf8 are read as UTF-8, and
 * anything else is read as GBK (code page 936). codePageBytes goes the other way for a chosen
 * TextEncoding. It throws std::invalid_argument when GBK cannot hold the text, or when its GBK
 * bytes would be read back as UTF-8. That refusal keeps codePageText(codePageBytes(x, e)) equal to
 * x for every text it accepts.
 */
#include "CodePageText.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using florvane::platform::codePageBytes;
using florvane::platform::codePageText;
using florvane::platform::isValidUtf8;
using florvane::platform::TextEncoding;

// One decoding case: name becomes the gtest case name, bytes is the input and text is the expected
// QString.
struct Decoding {
    const char* name;
    QByteArray bytes;
    QString text;
};

class CodePageTextDecodes : public ::testing::TestWithParam<Decoding> {};

TEST_P(CodePageTextDecodes, ToExpectedText)
{
    EXPECT_EQ(codePageText(GetParam().bytes), GetParam().text);
}

// The cases share one rule: UTF-8 wins whenever the bytes are valid UTF-8. Invalid, overlong or
// truncated sequences fall back to GBK. The BOM and NUL bytes pass through as characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageTextDecodes,
    ::testing::Values(Decoding{"Empty", {}, {}},
                      Decoding{"Ascii", "demo.swf", QStringLiteral("demo.swf")},
                      Decoding{"Utf8Chinese", "Florvane \xE6\xBC\x94\xE7\xA4\xBA", QStringLiteral("Florvane 演示")},
                      Decoding{"GbkChinese", "Florvane \xD1\xDD\xCA\xBE", QStringLiteral("Florvane 演示")},
                      Decoding{"GbkMessage", "\xC5\xE4\xD6\xC3\xD0\xC5\xCF\xA2", QStringLiteral("配置信息")},
                      // Bytes that are valid in both are taken as UTF-8.
                      Decoding{"ValidInBothIsUtf8", "\xC3\xA9", QStringLiteral("é")},
                      // An overlong encoding of "/" is not UTF-8; as GBK it is one character.
                      Decoding{"OverlongIsNotUtf8", "\xC0\xAF", QStringLiteral("蜡")},
                      Decoding{"TruncatedUtf8IsGbk", "\xE6\xBC", QStringLiteral("婕")},
                      // Single bytes as code page 936 maps them.
                      Decoding{"GbkEuro", "\x80", QStringLiteral("€")},
                      Decoding{"GbkFF", "a\xFF" "b", QStringLiteral("a\uF8F5b")},
                      // A lead byte cut off at the end gives no character.
                      Decoding{"GbkCutOffLeadByte", "a\x81", QStringLiteral("a")},
                      Decoding{"Utf8BomIsKept", "\xEF\xBB\xBF" "a", QString(QChar(0xFEFF)) + QLatin1Char('a')},
                      Decoding{"NulIsKept", QByteArray("a\0b", 3), QStringView(u"a\0b", 3).toString()}),
    [](const auto& info) { return std::string(info.param.name); });

// Empty input counts as valid UTF-8, so empty bytes take the UTF-8 path.
TEST(CodePageText, Utf8Validity)
{
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("plain"));
    EXPECT_TRUE(isValidUtf8("\xE6\xBC\x94"));
    // The first GBK pair from the GbkChinese case fails UTF-8 validation, which is why that case
    // decodes as GBK.
    EXPECT_FALSE(isValidUtf8("\xD1\xDD"));
    EXPECT_FALSE(isValidUtf8("\xE6\xBC"));
    EXPECT_FALSE(isValidUtf8("\xFF"));
}

TEST(CodePageBytes, EncodesInTheChosenEncoding)
{
    const QString title = QStringLiteral("Florvane 演示");
    EXPECT_EQ(codePageBytes(title, TextEncoding::Utf8), QByteArray("Florvane \xE6\xBC\x94\xE7\xA4\xBA"));
    EXPECT_EQ(codePageBytes(title, TextEncoding::Gbk), QByteArray("Florvane \xD1\xDD\xCA\xBE"));
    // Empty text encodes to empty bytes even in GBK, without throwing.
    EXPECT_EQ(codePageBytes({}, TextEncoding::Gbk), QByteArray());
}

// Each text, including the empty one, must survive the trip through either encoding. All of them
// are ones that GBK can hold without reading back as UTF-8.
TEST(CodePageBytes, RoundTripsThroughCodePageText)
{
    for (const QString& text : {QStringLiteral("演示 1.swf"), QStringLiteral("文件已经被破坏，无法播放"), QStringLiteral("abc"), QString()}) {
        EXPECT_EQ(codePageText(codePageBytes(text, TextEncoding::Utf8)), text);
        EXPECT_EQ(codePageText(codePageBytes(text, TextEncoding::Gbk)), text);
    }
}

TEST(CodePageBytes, RefusesGbkBytesThatReadBackAsUtf8)
{
    // "影片" is D3 B0 C6 AC in GBK, which is also valid UTF-8 ("ӰƬ").
    EXPECT_THROW(codePageBytes(QStringLiteral("影片.swf"), TextEncoding::Gbk), std::invalid_argument);
    // The same title in UTF-8 decodes correctly, so callers have a fallback when GBK is refused.
    EXPECT_EQ(codePageText(codePageBytes(QStringLiteral("影片.swf"), TextEncoding::Utf8)), QStringLiteral("影片.swf"));
}

TEST(CodePageBytes, RefusesTextThatGbkCannotHold)
{
    // An emoji and Hangul fall outside what GBK can hold. UTF-8 encodes any of them, so only the
    // GBK calls throw.
    EXPECT_THROW(codePageBytes(QStringLiteral("smile 😀"), TextEncoding::Gbk), std::invalid_argument);
    EXPECT_THROW(codePageBytes(QStringLiteral("한국어"), TextEncoding::Gbk), std::invalid_argument);
    EXPECT_NO_THROW(codePageBytes(QStringLiteral("smile 😀"), TextEncoding::Utf8));
}

} // namespace
