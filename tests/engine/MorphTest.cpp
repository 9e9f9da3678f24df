// Morph shapes read from fixture movies and drawn at the placement's ratio:
// outlines, colours, line widths, curves and gradient matrices in between.
#include "CorpusFrame.h"
#include "PixelChecks.h"
#include "MediaTags.h"
#include "SwfWriter.h"
#include "TestPaths.h"
#include "model/MorphShape.h"
#include "model/MovieLoader.h"
#include "render/StageRenderer.h"
#include "render/RenderCache.h"
#include "stage/Stage.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace florvane::test;
using namespace florvane::test::media;
using engine::Stage;

namespace {

constexpr Color Background{10, 20, 30, 255};
constexpr Color Red{255, 0, 0, 255};
constexpr Color Blue{0, 0, 255, 255};
constexpr Color Black{0, 0, 0, 255};

MorphOutline square(int x, int y, int size)
{
    return {{x, y}, {{false, {}, {x + size, y}}, {false, {}, {x + size, y + size}}, {false, {}, {x, y + size}},
                     {false, {}, {x, y}}}};
}

// A movie that shows the morph at one ratio per frame.
std::shared_ptr<const engine::model::Movie> morphMovie(const MorphDesc& d, std::vector<std::uint16_t> ratios,
                                                       QTransform at = {})
{
    SwfWriter w(8, 200, 100);
    w.backgroundColor(Background);
    w.rawTag(d.version2 ? 84 : 46, morphShape(1, d), true);
    for (std::size_t i = 0; i < ratios.size(); ++i) {
        Placement p;
        p.depth = 1;
        p.move = i > 0;
        if (i == 0) {
            p.character = 1;
            p.matrix = at;
        }
        p.ratio = ratios[i];
        w.place(p);
        w.showFrame();
    }
    w.end();
    return engine::model::loadMovie(w.toBytes());
}

std::vector<QImage> renderFrames(const std::shared_ptr<const engine::model::Movie>& movie)
{
    Stage player(movie);
    std::vector<QImage> frames;
    for (int i = 0; i < player.frameCount(); ++i) {
        frames.push_back(player.renderImage({200, 100}));
        player.advance();
    }
    return frames;
}

testing::AssertionResult near(const QImage& image, int x, int y, Color want, int tolerance = 4)
{
    return pixelNear(image, x, y, want, tolerance);
}

// A 20 px red square with a 1 px outline at the left becomes a 40 px blue
// square with a 10 px outline at x = 100.
MorphDesc growingSquare(bool version2)
{
    MorphDesc d;
    d.startFill = Red;
    d.endFill = Blue;
    d.startLineWidth = 20;
    d.endLineWidth = 200;
    d.startLine = Black;
    d.endLine = Black;
    d.start = square(0, 0, 400);
    d.end = square(2000, 0, 800);
    d.version2 = version2;
    return d;
}

class MorphRatioTest : public testing::TestWithParam<bool> {};

TEST_P(MorphRatioTest, OutlineColourAndLineWidthFollowTheRatio)
{
    const auto frames = renderFrames(morphMovie(growingSquare(GetParam()), {0, 32768, 65535}));
    ASSERT_EQ(frames.size(), 3u);

    // Start: x 0..20.
    EXPECT_TRUE(near(frames[0], 10, 10, Red));
    EXPECT_TRUE(near(frames[0], 3, 10, Red)) << "the start outline is 1 px";
    EXPECT_TRUE(near(frames[0], 60, 15, Background));

    // Half way: x 50..80, y 0..30, purple, a 5.5 px outline.
    EXPECT_TRUE(near(frames[1], 65, 15, {128, 0, 127, 255}, 3));
    EXPECT_TRUE(near(frames[1], 51, 15, Black)) << "the outline is not half way between 1 and 10 px";
    EXPECT_TRUE(near(frames[1], 56, 15, {128, 0, 127, 255}, 3));
    EXPECT_TRUE(near(frames[1], 10, 10, Background));
    EXPECT_TRUE(near(frames[1], 120, 20, Background));

    // End: x 100..140, y 0..40, a 10 px outline.
    EXPECT_TRUE(near(frames[2], 120, 20, Blue));
    EXPECT_TRUE(near(frames[2], 103, 20, Black));
    EXPECT_TRUE(near(frames[2], 65, 15, Background));
}

INSTANTIATE_TEST_SUITE_P(Tags, MorphRatioTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "DefineMorphShape2" : "DefineMorphShape");
                         });

TEST(MorphTest, StraightEdgePairedWithACurveBendsThroughItsMidpoint)
{
    // The top edge is straight at the start; at the end it is a curve whose
    // control point is 40 px up, a bulge of 20 px. Half way the control point
    // lies between the straight edge's midpoint and that, 20 px up, for a
    // bulge of 10 px. The square's top is at y = 50, its middle at x = 70.
    MorphDesc d;
    d.startFill = Red;
    d.endFill = Red;
    d.start = square(0, 0, 800);
    d.end = square(0, 0, 800);
    d.end.edges[0] = {true, {400, -800}, {800, 0}};
    const auto frames = renderFrames(morphMovie(d, {0, 32768, 65535}, QTransform::fromTranslate(1000, 1000)));
    EXPECT_TRUE(near(frames[0], 70, 51, Red));
    EXPECT_TRUE(near(frames[0], 70, 48, Background));
    EXPECT_TRUE(near(frames[1], 70, 42, Red));
    EXPECT_TRUE(near(frames[1], 70, 38, Background));
    EXPECT_TRUE(near(frames[1], 51, 46, Background)) << "the bulge is a curve, not a raised edge";
    EXPECT_TRUE(near(frames[2], 70, 32, Red));
    EXPECT_TRUE(near(frames[2], 70, 28, Background));
}

TEST(MorphTest, GradientMatrixMorphs)
{
    // Red to blue across 40 px at the start, across 80 px at the end.
    MorphDesc d;
    d.gradient = true;
    d.startFill = Red;
    d.endFill = Blue;
    d.start = square(0, 0, 800);
    d.end = square(0, 0, 800);
    d.startGradientMatrix = QTransform::fromScale(800 / 32768.0, 1) * QTransform::fromTranslate(400, 0);
    d.endGradientMatrix = QTransform::fromScale(1600 / 32768.0, 1) * QTransform::fromTranslate(800, 0);
    const auto frames = renderFrames(morphMovie(d, {0, 65535}));
    EXPECT_TRUE(near(frames[0], 20, 20, {128, 0, 127, 255}, 8));
    EXPECT_TRUE(near(frames[1], 20, 20, {191, 0, 64, 255}, 8));
}

TEST(MorphTest, DrawingKeepsTheLastRatiosShown)
{
    auto movie = morphMovie(growingSquare(false), {0});
    const auto* morph = movie->character<engine::model::MorphShape>(1);
    ASSERT_NE(morph, nullptr);
    EXPECT_EQ(morph->startEdges.size(), 4u);
    EXPECT_EQ(morph->endEdges.size(), 4u);
    engine::render::RenderCache cache;
    const auto half = cache.morphShape(*morph, 32768);
    EXPECT_EQ(cache.morphShape(*morph, 32768), half) << "the same ratio built twice";
    EXPECT_NE(cache.morphShape(*morph, 0), half);
    ASSERT_EQ(half->layers().size(), 1u);
    EXPECT_EQ(half->layers()[0].fills[0].path.boundingRect(), QRectF(1000, 0, 600, 600));
    // Past its bound the cache lets the ratio used longest ago go.
    for (std::uint16_t ratio = 1; ratio <= engine::render::RenderCache::ratiosPerMorph; ++ratio)
        cache.morphShape(*morph, ratio);
    EXPECT_NE(cache.morphShape(*morph, 32768), half) << "kept beyond the bound";
}

TEST(MorphTest, EndEdgesFoundWithoutAnOffset)
{
    // Offset 0: the end edges are read straight after the start edges.
    std::vector<std::uint8_t> tag = morphShape(1, growingSquare(false));
    // id (2) + two one-byte-aligned rects: find the offset field by size.
    BitWriter rects;
    rects.rect(-4000, 8000, -4000, 8000);
    const std::size_t offsetAt = 2 + 2 * rects.data().size();
    std::fill_n(tag.begin() + long(offsetAt), 4, 0);
    SwfWriter w(8, 200, 100);
    w.rawTag(46, tag, true);
    w.showFrame();
    w.end();
    auto movie = engine::model::loadMovie(w.toBytes());
    const auto* morph = movie->character<engine::model::MorphShape>(1);
    ASSERT_NE(morph, nullptr);
    ASSERT_EQ(morph->endEdges.size(), 4u);
    EXPECT_EQ(morph->endEdges[1].to.x, 2800);
    EXPECT_TRUE(movie->problems.empty());
}

// Morphs in real movies as their authors drew them: a translucent white
// morph fading over the black container in oic_06_sun, and a translucent
// dark-blue box over the sky in mj_lo06_1349f.
TEST(MorphTest, CorpusMorphsOverTheirPictures)
{
    if (corpusDir().isEmpty())
        GTEST_SKIP() << "corpus folder not found (set FLORVANE_CORPUS_DIR)";
    EXPECT_TRUE(corpusPixelMatches({"oic_06_sun.swf", 20, 300, 150, QColor(78, 78, 78), "fading veil over black"}, 8));
    EXPECT_TRUE(corpusPixelMatches({"mj_lo06_1349f.swf", 965, 60, 40, QColor(37, 77, 120), "blue box over the sky"}, 12));
}

TEST(MorphTest, TagCutAtAnyLengthStillLoadsAndDraws)
{
    for (bool version2 : {false, true}) {
        MorphDesc d = growingSquare(version2);
        d.end.edges[1] = {true, {2900, 400}, {2800, 800}};
        const std::vector<std::uint8_t> whole = morphShape(1, d);
        for (std::size_t length = 2; length < whole.size(); ++length) {
            SwfWriter w(8, 200, 100);
            w.rawTag(version2 ? 84 : 46, std::vector<std::uint8_t>(whole.begin(), whole.begin() + long(length)), true);
            Placement p;
            p.character = 1;
            p.ratio = 30000;
            w.place(p);
            w.showFrame();
            w.end();
            auto movie = engine::model::loadMovie(w.toBytes());
            const auto* morph = movie->character<engine::model::MorphShape>(1);
            ASSERT_NE(morph, nullptr) << "cut at " << length;
            EXPECT_FALSE(movie->problems.empty()) << "cut at " << length << " went unnoticed";
            renderFrames(movie);
        }
    }
}

// Every morph of the real movies pairs its start and end edges one to one.
TEST(MorphTest, CorpusMorphsPairEveryEdge)
{
    const QString corpus = corpusDir();
    if (corpus.isEmpty())
        GTEST_SKIP() << "corpus folder not found";
    int morphs = 0;
    for (const char* name : {"tf_morph.swf", "pk_uyg6_v15.swf", "oic_06_sun.swf", "au_planerotator.swf",
                             "mj_lo06_1349f.swf", "bf_ag_focal.swf"}) {
        auto movie = engine::model::loadMovieFile(QDir(corpus).filePath(name));
        for (const auto& [id, character] : movie->characters) {
            const auto* morph = dynamic_cast<const engine::model::MorphShape*>(character.get());
            if (!morph)
                continue;
            ++morphs;
            EXPECT_FALSE(morph->startEdges.empty()) << name << " morph " << id;
            EXPECT_EQ(morph->startEdges.size(), morph->endEdges.size()) << name << " morph " << id;
            EXPECT_FALSE(morph->build(32768)->layers().empty()) << name << " morph " << id;
        }
        for (const auto& p : movie->problems)
            EXPECT_EQ(p.find("morph"), std::string::npos) << name << ": " << p;
    }
    EXPECT_EQ(morphs, 1 + 2 + 1 + 3 + 2 + 10);
}

} // namespace
