// Fonts as loaded: glyph outlines, code tables in the encodings old and new
// movies use, layout, and fonts whose tags are damaged.
#include "TextTagWriter.h"
#include "model/Font.h"
#include "model/MovieLoader.h"
#include "model/MovieString.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace florvane::test;
namespace model = engine::model;

namespace {

// Closes the writer with one frame and an end tag before parsing, so each test only writes its own
// tags.
std::shared_ptr<const model::Movie> load(SwfWriter& w)
{
    w.showFrame();
    w.end();
    return model::loadMovie(w.toBytes());
}

// Qt's GBK encoder gives the code page 936 bytes that MovieStringTest feeds in as a non-UTF-8
// title.
std::vector<std::uint8_t> gbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(text);
    return {bytes.begin(), bytes.end()};
}

// font3 picks tag 75 over tag 48. emSize is the em square that tag must report.
struct EmCase {
    bool font3;
    double emSize;
};

class FontEmTest : public testing::TestWithParam<EmCase> {};

TEST_P(FontEmTest, Font2And3ReadGlyphsCodesAndLayoutInTheirOwnUnits)
{
    const EmCase c = GetParam();
    // Every outline and layout value is written, and expected, times this factor. For example,
    // glyph A's 500 width becomes 10000 in Font3.
    const int scale = c.font3 ? 20 : 1;
    SwfWriter w(8);
    // Font3 stores outlines 20 times finer; the writer takes final units.
    w.rawTag(c.font3 ? 75 : 48,
             defineFont2(1, "Box Sans",
                         {{'A', 500 * scale, 700 * scale, 600}, {'B', 300 * scale, 400 * scale, 350},
                          {0x4E2D, 900 * scale, 900 * scale, 1000}},
                         c.font3));
    const auto movie = load(w);
    const auto* font = movie->character<model::Font>(1);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->name, QStringLiteral("Box Sans"));
    // The Font3 square is 20 times the Font2 one: 1024 × 20 = 20480.
    EXPECT_EQ(font->emSize, c.emSize);
    ASSERT_EQ(font->glyphs.size(), 3u);
    EXPECT_TRUE(font->hasLayout);
    EXPECT_EQ(font->ascent, 900 * scale);
    EXPECT_EQ(font->descent, 200 * scale);
    EXPECT_EQ(font->glyphs[1].advance, 350 * scale);
    // y grows downward, so a glyph standing on the baseline spans negative y. For A in Font2 that
    // is x 0..500 and y -700..0.
    EXPECT_EQ(font->outline(0).boundingRect(), QRectF(0, -700 * scale, 500 * scale, 700 * scale));
    // The outline is filled, not only its box: its middle is inside.
    EXPECT_TRUE(font->outline(1).contains(QPointF(150 * scale, -200 * scale)));
    EXPECT_EQ(font->glyphFor(U'B'), 1u);
    EXPECT_EQ(font->glyphFor(U'中'), 2u);
    // glyphFor gives an index into glyphs, or nothing for a character the font lacks.
    EXPECT_FALSE(font->glyphFor(U'Z').has_value());
}

INSTANTIATE_TEST_SUITE_P(EmSquares, FontEmTest,
                         testing::Values(EmCase{false, 1024}, EmCase{true, 20480}));

struct InfoCase {
    // Each case pairs a version and a flag byte with one stored code and the character it must
    // turn into. The label names the encoding.
    const char* what;
    int version;
    std::uint8_t flags; // DefineFontInfo flag byte
    std::uint16_t code;
    char32_t expected;
};

class FontInfoTest : public testing::TestWithParam<InfoCase> {};

TEST_P(FontInfoTest, CodeTableBecomesUnicode)
{
    const InfoCase c = GetParam();
    SwfWriter w(c.version);
    // The font is written before the info that names it. Info for an id with no font is only
    // noted, as FontInfoForAMissingFontIsNoted shows.
    w.rawTag(10, defineFont1(3, {{'x', 400, 400, 0}}));
    w.rawTag(13, defineFontInfo(3, "Old Face", c.flags, {c.code}));
    const auto movie = load(w);
    const auto* font = movie->character<model::Font>(3);
    ASSERT_NE(font, nullptr) << c.what;
    ASSERT_EQ(font->glyphs.size(), 1u) << c.what;
    EXPECT_EQ(font->name, QStringLiteral("Old Face")) << c.what;
    EXPECT_EQ(std::uint32_t(font->glyphs[0].code), std::uint32_t(c.expected)) << c.what;
    EXPECT_FALSE(font->outline(0).isEmpty()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, FontInfoTest,
    testing::Values(InfoCase{"ASCII byte", 5, 0x08, 'q', U'q'},
                    InfoCase{"Windows-1252 byte in SWF 5", 5, 0x08, 0xE9, U'é'},
                    InfoCase{"code page 936 pair in SWF 5", 5, 0x01, 0xD6D0, U'中'},
                    InfoCase{"Shift-JIS pair in SWF 5", 5, 0x11, 0x93FA, U'日'},
                    InfoCase{"UCS-2 in SWF 6", 6, 0x01, 0x6587, U'文'}));

TEST(FontInfoTest, BoldItalicAndTrailingZeroInTheName)
{
    SwfWriter w(6);
    w.rawTag(10, defineFont1(3, {{'x', 400, 400, 0}}));
    // The length argument keeps the trailing zero byte in the name. The expectation then requires
    // the loaded name to drop it.
    w.rawTag(13, defineFontInfo(3, std::string("Arial\0", 6), 0x04 | 0x02 | 0x01, {'x'}));
    const auto movie = load(w);
    const auto* font = movie->character<model::Font>(3);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->name, QStringLiteral("Arial"));
    EXPECT_TRUE(font->bold);
    EXPECT_TRUE(font->italic);
}

TEST(FontDamageTest, OffsetsOutsideTheTagAndCutLayoutsKeepWhatWasRead)
{
    SwfWriter w(8);
    std::vector<std::uint8_t> font = defineFont2(4, "Cut", {{'A', 500, 500, 600}, {'B', 500, 500, 600}});
    font.resize(font.size() - 12); // into the layout's bounds table
    // The cut font and the wild font sit in one movie, so each must be kept despite the other's
    // damage.
    w.rawTag(48, font);
    // A font whose second glyph offset points far past its end.
    std::vector<std::uint8_t> wild = defineFont2(5, "Wild", {{'A', 500, 500, 600}, {'B', 500, 500, 600}});
    const std::size_t offsets = 2 + 1 + 1 + 1 + 4 + 2; // id, flags, language, name length, name, count
    // Both bytes set to 0xFF push that glyph's offset past the end of the tag.
    wild[offsets + 4] = 0xFF;
    wild[offsets + 5] = 0xFF;
    w.rawTag(48, wild);
    const auto movie = load(w);

    const auto* cut = movie->character<model::Font>(4);
    ASSERT_NE(cut, nullptr);
    ASSERT_EQ(cut->glyphs.size(), 2u);
    EXPECT_FALSE(cut->outline(1).isEmpty());
    EXPECT_EQ(cut->glyphFor(U'B'), 1u);

    const auto* broken = movie->character<model::Font>(5);
    ASSERT_NE(broken, nullptr);
    ASSERT_EQ(broken->glyphs.size(), 2u);
    EXPECT_FALSE(broken->outline(0).isEmpty());
    // The glyph whose offset is out of range keeps its slot, but with an empty outline, while
    // glyph 0 is still drawn.
    EXPECT_TRUE(broken->outline(1).isEmpty());
    // Damage is reported in the movie's problems instead of dropping the font.
    EXPECT_FALSE(movie->problems.empty());
}

TEST(FontDamageTest, FontInfoForAMissingFontIsNoted)
{
    SwfWriter w(6);
    w.rawTag(13, defineFontInfo(9, "Ghost", 0x01, {'x'}));
    const auto movie = load(w);
    EXPECT_EQ(movie->character<model::Font>(9), nullptr);
    EXPECT_FALSE(movie->problems.empty());
}

TEST(MovieStringTest, Utf8WhenValidOtherwiseCodePage936)
{
    const std::vector<std::uint8_t> chinese = gbk(QStringLiteral("中文标题"));
    // These GBK bytes do not decode as UTF-8, so movieString falls back to code page 936.
    EXPECT_EQ(model::movieString({reinterpret_cast<const char*>(chinese.data()), chinese.size()}),
              QStringLiteral("中文标题"));
    const QByteArray utf8 = QStringLiteral("中文 ok").toUtf8();
    EXPECT_EQ(model::movieString({utf8.constData(), std::size_t(utf8.size())}), QStringLiteral("中文 ok"));
    // Plain ASCII reads the same either way.
    EXPECT_EQ(model::movieString("plain"), QStringLiteral("plain"));
}

} // namespace
