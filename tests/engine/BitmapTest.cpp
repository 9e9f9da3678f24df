// Bitmap tags of every kind decoded from fixture movies, checked pixel by
// pixel in premultiplied ARGB.
#include "MediaTags.h"
#include "PixelChecks.h"
#include "SwfWriter.h"
#include "model/Bitmap.h"
#include "model/MovieLoader.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace florvane::test;
using namespace florvane::test::media;
using engine::model::Bitmap;
using engine::model::Movie;

namespace {

enum Tag { DefineBits = 6, JpegTables = 8, Lossless = 20, Jpeg2 = 21, Jpeg3 = 35, Lossless2 = 36, Jpeg4 = 90 };

struct RawTag {
    int code;
    std::vector<std::uint8_t> body;
};

std::shared_ptr<const Movie> movieWith(const std::vector<RawTag>& tags)
{
    SwfWriter w(8, 100, 100);
    for (const RawTag& t : tags)
        w.rawTag(t.code, t.body, true);
    w.showFrame();
    w.end();
    return engine::model::loadMovie(w.toBytes());
}

const QImage& imageOf(const Movie& movie, std::uint16_t id)
{
    const Bitmap* bitmap = movie.character<Bitmap>(id);
    EXPECT_NE(bitmap, nullptr) << "bitmap " << id << " not defined";
    static const QImage none;
    return bitmap ? bitmap->image() : none;
}

std::string problemsOf(const Movie& movie)
{
    std::string all;
    for (const auto& p : movie.problems)
        all += p + "\n";
    return all;
}

// Premultiplied values, as stored.
struct PixelCheck {
    int x;
    int y;
    QRgb premultiplied;
};

testing::AssertionResult pixelNear(const QImage& image, int x, int y, QRgb want, int tolerance)
{
    return florvane::test::storedPixelNear(image, x, y, want, tolerance);
}

// ---- lossless ----------------------------------------------------------

struct LosslessCase {
    const char* name;
    int tag;
    int format;
    int width;
    int height;
    int paletteEntries;
    std::vector<std::uint8_t> inflated;
    std::vector<PixelCheck> checks;
};

void PrintTo(const LosslessCase& c, std::ostream* os)
{
    *os << c.name;
}

class BitmapLosslessTest : public testing::TestWithParam<LosslessCase> {};

TEST_P(BitmapLosslessTest, DecodesEveryPixelFormat)
{
    const LosslessCase& c = GetParam();
    auto movie = movieWith({{c.tag, lossless(1, c.format, c.width, c.height, c.inflated, c.paletteEntries)}});
    const QImage& image = imageOf(*movie, 1);
    ASSERT_EQ(image.size(), QSize(c.width, c.height));
    for (const PixelCheck& p : c.checks)
        EXPECT_TRUE(pixelNear(image, p.x, p.y, p.premultiplied, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, BitmapLosslessTest,
    testing::Values(
        // Three pixels a row: each index row is padded to four bytes, and an
        // index past the palette stays transparent.
        LosslessCase{"Palette", Lossless, 3, 3, 2, 2,
                     {255, 0, 0, 0, 255, 0, /* rows */ 0, 1, 0, 9, 1, 1, 5, 9},
                     {{0, 0, qRgb(255, 0, 0)}, {1, 0, qRgb(0, 255, 0)}, {2, 0, qRgb(255, 0, 0)},
                      {0, 1, qRgb(0, 255, 0)}, {2, 1, 0}}},
        // 15-bit pixels read as bit fields (0RRRRRGG GGGBBBBB), two bytes of
        // padding after each odd-width row, five bits widened to eight.
        LosslessCase{"Pix15", Lossless, 4, 3, 2, 0,
                     {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0xAA, 0xAA, /* row 2 */ 0x40, 0x00, 0x00, 0x00, 0x7F, 0xFF,
                      0xAA, 0xAA},
                     {{0, 0, qRgb(255, 0, 0)}, {1, 0, qRgb(0, 255, 0)}, {2, 0, qRgb(0, 0, 255)},
                      {0, 1, qRgb(132, 0, 0)}, {1, 1, qRgb(0, 0, 0)}, {2, 1, qRgb(255, 255, 255)}}},
        // 24-bit: the reserved byte (0xFF in many files) is not alpha.
        LosslessCase{"Pix24", Lossless, 5, 2, 1, 0,
                     {0xFF, 16, 32, 48, 0x00, 200, 100, 50},
                     {{0, 0, qRgb(16, 32, 48)}, {1, 0, qRgb(200, 100, 50)}}},
        // RGBA palette, kept premultiplied; colour above alpha is held down.
        LosslessCase{"PaletteWithAlpha", Lossless2, 3, 2, 1, 2,
                     {128, 0, 0, 128, 200, 10, 10, 100, /* row */ 0, 1, 0, 0},
                     {{0, 0, qRgba(128, 0, 0, 128)}, {1, 0, qRgba(100, 10, 10, 100)}}},
        // ARGB, premultiplied as stored.
        LosslessCase{"Argb", Lossless2, 5, 3, 1, 0,
                     {128, 64, 32, 0, 255, 1, 2, 3, 0, 0, 0, 0},
                     {{0, 0, qRgba(64, 32, 0, 128)}, {1, 0, qRgb(1, 2, 3)}, {2, 0, 0}}},
        // Data that stops after the first row: the rest is transparent.
        LosslessCase{"ShortData", Lossless, 5, 2, 2, 0,
                     {0, 9, 9, 9, 0, 9, 9, 9},
                     {{1, 0, qRgb(9, 9, 9)}, {0, 1, 0}, {1, 1, 0}}}),
    [](const testing::TestParamInfo<LosslessCase>& info) { return std::string(info.param.name); });

TEST(BitmapTest, SizesPastTheCapAreRefusedBeforeAllocating)
{
    // 9000 x 9000 claims 324 MB; the stream holds almost nothing.
    auto movie = movieWith({{Lossless, lossless(1, 5, 9000, 9000, {0, 1, 2, 3})},
                            {Lossless2, lossless(2, 5, 2, 1, {255, 1, 2, 3, 255, 4, 5, 6})}});
    EXPECT_TRUE(imageOf(*movie, 1).isNull());
    EXPECT_NE(problemsOf(*movie).find("too large"), std::string::npos) << problemsOf(*movie);
    EXPECT_TRUE(pixelNear(imageOf(*movie, 2), 1, 0, qRgb(4, 5, 6), 0)) << "the next bitmap is still read";
}

TEST(BitmapTest, UnknownLosslessFormatDefinesAnEmptyBitmap)
{
    auto movie = movieWith({{Lossless, lossless(1, 7, 2, 2, {1, 2, 3, 4})}});
    EXPECT_TRUE(imageOf(*movie, 1).isNull());
    EXPECT_NE(problemsOf(*movie).find("format 7"), std::string::npos) << problemsOf(*movie);
}

// ---- JPEG, PNG and GIF payloads -----------------------------------------

// 32 x 16: the left half red, the right half blue, on block boundaries so
// that JPEG keeps both colours clean away from the seam.
QImage twoColours(QColor left = Qt::red, QColor right = Qt::blue)
{
    QImage image(32, 16, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, 16, 16, left);
    p.fillRect(16, 0, 16, 16, right);
    return image;
}

const std::vector<std::uint8_t> ErroneousHeader = {0xFF, 0xD9, 0xFF, 0xD8};

// A 1 x 1 GIF89a whose only pixel is palette entry 0, red.
const std::vector<std::uint8_t> RedGif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 0,
                                          ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, ';'};

struct JpegCase {
    const char* name;
    std::vector<RawTag> tags;
};

std::vector<JpegCase> jpegCases()
{
    const auto jpeg = encoded(twoColours(), "JPG");
    const SplitJpeg split = splitJpeg(jpeg);
    const std::vector<std::uint8_t> opaque(32 * 16, 255);
    return {
        {"Jpeg2", {{Jpeg2, idThen(1, jpeg)}}},
        {"Jpeg2ErroneousHeader", {{Jpeg2, idThen(1, concat({ErroneousHeader, jpeg}))}}},
        // Tables section, then image section: an EOI and an SOI meet inside.
        {"Jpeg2TablesThenImage", {{Jpeg2, idThen(1, concat({split.tables, split.image}))}}},
        {"DefineBitsAfterTables", {{JpegTables, split.tables}, {DefineBits, idThen(1, split.image)}}},
        {"DefineBitsBeforeTables", {{DefineBits, idThen(1, split.image)}, {JpegTables, split.tables}}},
        {"DefineBitsTablesWithHeaderQuirk",
         {{JpegTables, concat({ErroneousHeader, split.tables})}, {DefineBits, idThen(1, concat({ErroneousHeader, split.image}))}}},
        {"DefineBitsCompleteWithEmptyTables", {{JpegTables, {}}, {DefineBits, idThen(1, jpeg)}}},
        {"Jpeg3Opaque", {{Jpeg3, jpegWithAlpha(1, jpeg, opaque)}}},
        {"Jpeg4", {{Jpeg4, jpegWithAlpha(1, jpeg, opaque, true)}}},
        {"Png", {{Jpeg2, idThen(1, encoded(twoColours(), "PNG"))}}},
    };
}

void PrintTo(const JpegCase& c, std::ostream* os)
{
    *os << c.name;
}

class BitmapJpegTest : public testing::TestWithParam<JpegCase> {};

TEST_P(BitmapJpegTest, DecodesRedLeftBlueRight)
{
    auto movie = movieWith(GetParam().tags);
    const QImage& image = imageOf(*movie, 1);
    ASSERT_EQ(image.size(), QSize(32, 16)) << problemsOf(*movie);
    EXPECT_TRUE(pixelNear(image, 4, 8, qRgb(255, 0, 0), 12));
    EXPECT_TRUE(pixelNear(image, 27, 8, qRgb(0, 0, 255), 12));
    EXPECT_EQ(problemsOf(*movie), "");
}

INSTANTIATE_TEST_SUITE_P(Payloads, BitmapJpegTest, testing::ValuesIn(jpegCases()),
                         [](const testing::TestParamInfo<JpegCase>& info) { return std::string(info.param.name); });

TEST(BitmapTest, GifPayload)
{
    auto movie = movieWith({{Jpeg2, idThen(1, RedGif)}});
    const QImage& image = imageOf(*movie, 1);
    ASSERT_EQ(image.size(), QSize(1, 1)) << problemsOf(*movie);
    EXPECT_TRUE(pixelNear(image, 0, 0, qRgb(255, 0, 0), 0));
}

// The alpha plane: the left half opaque, the right half at 128. Authoring
// tools store the JPEG colour already multiplied by its alpha.
TEST(BitmapTest, Jpeg3AlphaPlaneOverPremultipliedColour)
{
    std::vector<std::uint8_t> alpha(32 * 16, 255);
    for (int y = 0; y < 16; ++y)
        std::fill_n(alpha.begin() + y * 32 + 16, 16, 128);
    const auto jpeg = encoded(twoColours(Qt::red, QColor(0, 0, 128)), "JPG");
    for (bool version4 : {false, true}) {
        auto movie = movieWith({{version4 ? Jpeg4 : Jpeg3, jpegWithAlpha(1, jpeg, alpha, version4)}});
        const QImage& image = imageOf(*movie, 1);
        EXPECT_TRUE(pixelNear(image, 4, 8, qRgba(255, 0, 0, 255), 12));
        EXPECT_TRUE(pixelNear(image, 27, 8, qRgba(0, 0, 128, 128), 12)) << "version 4: " << version4;
    }
}

// A file whose JPEG colour ignores the alpha (bright colour under zero
// alpha) is premultiplied on reading, so nothing shows where alpha is 0.
TEST(BitmapTest, Jpeg3StraightColourIsPremultiplied)
{
    std::vector<std::uint8_t> alpha(32 * 16, 255);
    for (int y = 0; y < 16; ++y) {
        std::fill_n(alpha.begin() + y * 32 + 16, 8, 0);
        std::fill_n(alpha.begin() + y * 32 + 24, 8, 64);
    }
    const auto jpeg = encoded(twoColours(Qt::red, Qt::white), "JPG");
    auto movie = movieWith({{Jpeg3, jpegWithAlpha(1, jpeg, alpha)}});
    const QImage& image = imageOf(*movie, 1);
    EXPECT_TRUE(pixelNear(image, 4, 8, qRgba(255, 0, 0, 255), 12));
    EXPECT_TRUE(pixelNear(image, 19, 8, qRgba(0, 0, 0, 0), 0));
    EXPECT_TRUE(pixelNear(image, 28, 8, qRgba(64, 64, 64, 64), 4));
}

TEST(BitmapTest, ShortAlphaPlaneLeavesTheRestOpaque)
{
    const std::vector<std::uint8_t> firstRowClear(32, 0);
    const auto jpeg = encoded(twoColours(Qt::black, Qt::black), "JPG");
    auto movie = movieWith({{Jpeg3, jpegWithAlpha(1, jpeg, firstRowClear)}});
    const QImage& image = imageOf(*movie, 1);
    EXPECT_TRUE(pixelNear(image, 3, 0, qRgba(0, 0, 0, 0), 4));
    EXPECT_TRUE(pixelNear(image, 3, 8, qRgba(0, 0, 0, 255), 12));
}

// PNG and GIF carry their own transparency; an alpha plane after them is not used.
TEST(BitmapTest, Jpeg3WithPngKeepsThePngAlpha)
{
    QImage png(4, 4, QImage::Format_ARGB32);
    png.fill(QColor(0, 255, 0, 255));
    const std::vector<std::uint8_t> clear(16, 0);
    auto movie = movieWith({{Jpeg3, jpegWithAlpha(1, encoded(png, "PNG"), clear)}});
    EXPECT_TRUE(pixelNear(imageOf(*movie, 1), 2, 2, qRgba(0, 255, 0, 255), 0));
}

// Every tag cut at every length still loads: the bitmap is defined, empty
// or partial, and nothing is read past the tag.
TEST(BitmapTest, TagsCutAtAnyLengthStillLoad)
{
    const auto jpeg = encoded(twoColours(), "JPG");
    const std::vector<RawTag> whole = {
        {Lossless, lossless(1, 3, 3, 2, {255, 0, 0, 0, 255, 0, 0, 1, 0, 9, 1, 1, 5, 9}, 2)},
        {Lossless2, lossless(1, 5, 2, 1, {128, 64, 32, 0, 255, 1, 2, 3})},
        {Jpeg3, jpegWithAlpha(1, jpeg, std::vector<std::uint8_t>(32 * 16, 200))},
        {Jpeg4, jpegWithAlpha(1, jpeg, std::vector<std::uint8_t>(32 * 16, 200), true)},
    };
    for (const RawTag& tag : whole) {
        for (std::size_t length = 0; length < tag.body.size(); ++length) {
            const std::vector<std::uint8_t> cut(tag.body.begin(), tag.body.begin() + long(length));
            auto movie = movieWith({{tag.code, cut}});
            if (length >= 2) {
                EXPECT_NE(movie->character<Bitmap>(1), nullptr) << "tag " << tag.code << " cut at " << length;
            }
        }
    }
}

TEST(BitmapTest, UndecodableDataIsNotedAndLeavesAnEmptyBitmap)
{
    auto movie = movieWith({{Jpeg2, idThen(1, {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x03, 0x00, 0xFF, 0xD9})},
                            {DefineBits, idThen(2, {0x01, 0x02, 0x03})}});
    EXPECT_TRUE(imageOf(*movie, 1).isNull());
    EXPECT_TRUE(imageOf(*movie, 2).isNull());
    EXPECT_NE(problemsOf(*movie).find("bitmap 1"), std::string::npos) << problemsOf(*movie);
    EXPECT_NE(problemsOf(*movie).find("bitmap 2"), std::string::npos) << problemsOf(*movie);
}

} // namespace
