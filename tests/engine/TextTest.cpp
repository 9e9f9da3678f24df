// Static text (DefineText, DefineText2) drawn from glyph outlines: pen
// positions carried across records, heights scaled from both EM squares,
// colours with alpha, the text matrix and the instance's colour transform.
#include "TextRenderSupport.h"
#include "TextTagWriter.h"
#include "model/Text.h"

#include <gtest/gtest.h>

using namespace florvane::test;
namespace model = engine::model;

namespace {

// Background is the unpainted stage; Red and Blue are the text colours used below, expected in the
// renders.
const QColor Background(255, 255, 255);
const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);

// Glyph 0 is a box half an EM wide and high: at a height of 800 twips it
// covers 20 x 20 pixels above the baseline.
void writeFont(SwfWriter& w, bool font3)
{
    // DefineFont3 glyph units are 20 times finer, so the box gets the same factor defineFont2
    // applies to advances and stays half an EM each way.
    const int s = font3 ? 20 : 1;
    w.rawTag(font3 ? 75 : 48, defineFont2(1, "Boxes", {{'A', 512 * s, 512 * s, 600}}, font3));
}

// Red boxes at x 10..30 and 50..70 on the baseline y = 50; then a blue box
// on y = 90 where the pen stopped (x = 50).
std::vector<TextRecordDesc> twoRecords()
{
    // x 200 twips is 10 px and y 1000 is 50 px. The first glyph's advance of 800 moves the pen to
    // 1000 twips (50 px), and the second glyph, with advance 0, leaves it there.
    TextRecordDesc first;
    first.fontId = 1;
    first.height = 800;
    first.color = Color{255, 0, 0, 255};
    first.x = 200;
    first.y = 1000;
    first.glyphs = {{0, 800}, {0, 0}};
    TextRecordDesc second;
    // The second record sets only colour and y, so font, height and the pen's x of 1000 carry
    // over: a blue box at 50..70 px, from y 70 to 90.
    second.color = Color{0, 0, 255, 255};
    second.y = 1800;
    second.glyphs = {{0, 800}};
    return {first, second};
}

// Adds the placement, one frame and the end tag, then loads the bytes into a Stage.
engine::Stage playerFor(SwfWriter& w, const Placement& placement)
{
    w.place(placement);
    w.showFrame();
    w.end();
    return engine::Stage(model::loadMovie(w.toBytes()));
}

struct Variant {
    const char* what;
    bool font3;
    bool text2;
};

class TextRunTest : public testing::TestWithParam<Variant> {};

TEST_P(TextRunTest, GlyphsLandWhereRecordsPutThePen)
{
    const Variant v = GetParam();
    SwfWriter w(8, 200, 100);
    writeFont(w, v.font3);
    w.rawTag(v.text2 ? 33 : 11, defineText(2, QRect(0, 0, 4000, 2000), {}, twoRecords(), v.text2));
    Placement p;
    p.character = 2;
    const engine::Stage player = playerFor(w, p);

    const auto* text = player.movie().character<model::Text>(2);
    ASSERT_NE(text, nullptr) << v.what;
    ASSERT_EQ(text->runs.size(), 2u) << v.what;
    EXPECT_EQ(text->runs[1].glyphs[0].x, 1000) << v.what << ": the second record goes on from the pen";

    const QImage image = player.renderImage({200, 100});
    // The first red box spans x 10..30 and y 30..50, so (20, 40) is inside it. (40, 40) falls in
    // the gap and (20, 25) is above the box.
    EXPECT_TRUE(pixelNear(image, 20, 40, Red)) << v.what;
    EXPECT_TRUE(pixelNear(image, 40, 40, Background)) << v.what << ": the advance leaves a gap";
    EXPECT_TRUE(pixelNear(image, 60, 40, Red)) << v.what;
    EXPECT_TRUE(pixelNear(image, 20, 25, Background)) << v.what << ": glyphs sit on the baseline";
    EXPECT_TRUE(pixelNear(image, 60, 80, Blue)) << v.what;
    EXPECT_TRUE(pixelNear(image, 20, 80, Background)) << v.what;
    EXPECT_TRUE(pixelNear(image, 100, 80, Background)) << v.what;
}

// Three of the four tag pairings; DefineText2 with DefineFont3 is not among them.
INSTANTIATE_TEST_SUITE_P(Tags, TextRunTest,
                         testing::Values(Variant{"DefineText, DefineFont2", false, false},
                                         Variant{"DefineText2, DefineFont2", false, true},
                                         Variant{"DefineText, DefineFont3", true, false}));

TEST(TextTransformTest, TextMatrixThenPlacementThenColourTransform)
{
    SwfWriter w(8, 200, 100);
    writeFont(w, false);
    TextRecordDesc r;
    r.fontId = 1;
    r.height = 800;
    r.color = Color{255, 0, 0, 255};
    // With baseline 400 and height 800 twips, the half-EM box spans y 0..400 twips in text space.
    r.y = 400;
    r.glyphs = {{0, 0}};
    // Twice the size through the text matrix: a 40 x 40 box from the top,
    // moved 100 pixels right by the placement.
    w.rawTag(11, defineText(2, QRect(0, 0, 800, 800), QTransform::fromScale(2, 2), {r}));
    Placement p;
    p.character = 2;
    p.matrix = QTransform::fromTranslate(2000, 0);
    // The red multiply is 0 and the blue add is 255, so red (255, 0, 0) becomes (0, 0, 255). 256
    // leaves a channel unchanged.
    p.colorMultiply = std::array<int, 4>{0, 256, 256, 256};
    p.colorAdd = std::array<int, 4>{0, 0, 255, 0};
    const engine::Stage player = playerFor(w, p);
    const QImage image = player.renderImage({200, 100});
    // The matrix doubles the box to 0..40 px, and the placement's 2000 twips move it to x
    // 100..140. (142, 20) and (120, 42) fall just outside it.
    EXPECT_TRUE(pixelNear(image, 102, 2, Blue)) << "red made blue by the colour transform";
    EXPECT_TRUE(pixelNear(image, 138, 38, Blue));
    EXPECT_TRUE(pixelNear(image, 142, 20, Background));
    EXPECT_TRUE(pixelNear(image, 120, 42, Background));
    EXPECT_TRUE(pixelNear(image, 20, 20, Background));
}

TEST(TextTransformTest, Text2ColourAlphaBlends)
{
    SwfWriter w(8, 200, 100);
    writeFont(w, false);
    TextRecordDesc r;
    r.fontId = 1;
    r.height = 800;
    r.color = Color{255, 0, 0, 128};
    r.x = 200;
    r.y = 1000;
    r.glyphs = {{0, 0}};
    w.rawTag(33, defineText(2, QRect(0, 0, 4000, 2000), {}, {r}, true));
    Placement p;
    p.character = 2;
    const QImage image = playerFor(w, p).renderImage({200, 100});
    // Alpha 128 over white keeps red at 255, while green and blue become 255 - 128 = 127.
    EXPECT_TRUE(pixelNear(image, 20, 40, QColor(255, 127, 127)));
}

TEST(TextDamageTest, MissingFontsAndGlyphIndicesDrawNothingAndDoNotFail)
{
    SwfWriter w(8, 200, 100);
    writeFont(w, false);
    TextRecordDesc unknownFont;
    unknownFont.fontId = 77;
    unknownFont.color = Color{255, 0, 0, 255};
    unknownFont.x = 200;
    unknownFont.y = 1000;
    unknownFont.glyphs = {{0, 800}};
    TextRecordDesc badIndex;
    badIndex.fontId = 1;
    badIndex.height = 800;
    // Glyph index 9 lies past the font's one glyph. This record sets no colour or x, so red and
    // the pen carry over.
    badIndex.glyphs = {{9, 800}, {0, 0}};
    w.rawTag(11, defineText(2, QRect(0, 0, 4000, 2000), {}, {unknownFont, badIndex}));
    Placement p;
    p.character = 2;
    const engine::Stage player = playerFor(w, p);
    EXPECT_FALSE(player.movie().problems.empty());
    const QImage image = player.renderImage({200, 100});
    EXPECT_TRUE(pixelNear(image, 20, 40, Background)) << "a font that is not there draws nothing";
    EXPECT_TRUE(pixelNear(image, 60, 40, Background)) << "a glyph index past the font draws nothing";
    // The pen advances through the skipped glyphs: 200 + 800 + 800 = 1800 twips puts the last box
    // at 90..110 px, over x 100.
    EXPECT_TRUE(pixelNear(image, 100, 40, Red)) << "the next glyph still draws, red carried over";
}

} // namespace
