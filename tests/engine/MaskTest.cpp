// Clip-depth masks: ranges, nesting, masks in sprites and sprites as masks,
// and masks or masked content that move from frame to frame.
#include "CorpusFrame.h"
#include "PixelChecks.h"
#include "TimelineFixture.h"
#include "model/Text.h"
#include "render/StageRenderer.h"
#include "stage/Stage.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace florvane::test;
using engine::Stage;

namespace {

// A pixel still this colour was drawn by nothing, which is how the tests show that a region was
// masked away.
constexpr model::Rgba Background{10, 20, 30, 255};
constexpr model::Rgba Red{255, 0, 0, 255};
constexpr model::Rgba Green{0, 255, 0, 255};
constexpr model::Rgba Blue{0, 0, 255, 255};
constexpr model::Rgba White{255, 255, 255, 255};

// The stage is 200 x 100 pixels; rectangles are given in pixels.
QRectF px(double x, double y, double w, double h)
{
    // Multiplies by 20 to turn stage pixels into the movie's units, so px(150, 0, 50, 50) is
    // QRectF(3000, 0, 1000, 1000).
    return QRectF(x * 20, y * 20, w * 20, h * 20);
}

QTransform movedBy(double x, double y)
{
    // Uses the same ×20 scale as px, so movedBy(80, 30) shifts content by 80 and 30 stage pixels.
    return QTransform::fromTranslate(x * 20, y * 20);
}

model::PlaceObject maskAt(std::uint16_t depth, std::uint16_t characterId, std::uint16_t clipDepth,
                          QTransform matrix = {})
{
    model::PlaceObject tag = placeAt(depth, characterId, matrix);
    // A nonzero clipDepth turns the placement into a mask over the depths above it, up to
    // clipDepth.
    tag.clipDepth = clipDepth;
    return tag;
}

QImage render(const Stage& player)
{
    // Renders at the stage's own 200 x 100, so image pixel coordinates equal stage pixels.
    return player.renderImage({200, 100});
}

QImage render(const std::shared_ptr<const model::Movie>& movie)
{
    // A fresh Stage shows the movie's first frame.
    return render(Stage(movie));
}

testing::AssertionResult near(const QImage& image, int x, int y, model::Rgba want)
{
    // Allows a tolerance of 3, so edge smoothing near a checked pixel does not fail a test.
    return pixelNear(image, x, y, want, 3);
}

class MaskTest : public testing::Test {
protected:
    MaskTest()
    {
        // Both halves are green, so any green in an image means a mask shape was drawn as content.
        b.movie().background = Background;
        b.addRect(Stage, px(0, 0, 200, 100), Red);
        b.addRect(LeftHalf, px(0, 0, 100, 100), Green);
        b.addRect(TopHalf, px(0, 0, 200, 50), Green);
        b.addRect(Block, px(0, 0, 40, 40), Blue);
    }

    // Character ids used by the fixture; tests add their own from 10 up so they do not clash.
    enum : std::uint16_t { Stage = 1, LeftHalf = 2, TopHalf = 3, Block = 4 };
    MovieBuilder b;
};

TEST_F(MaskTest, ClipsTheDepthsAboveItUpToTheClipDepth)
{
    b.addRect(10, px(150, 0, 50, 50), Blue);
    b.addRect(11, px(150, 50, 50, 50), White);
    b.addRect(12, px(0, 0, 50, 100), Red);
    // Depth 1 masks depths 2 and 3. Depth 2 (red, x 0–50) lies inside the left half and shows;
    // depth 3 (blue, x 150–200) lies outside it and is hidden. Depth 4 is beyond the clip depth
    // and shows everywhere.
    b.setRoot({{maskAt(1, LeftHalf, 3), placeAt(2, 12), placeAt(3, 10), placeAt(4, 11)}});
    const QImage image = render(b.build());
    EXPECT_TRUE(near(image, 25, 50, Red));
    EXPECT_TRUE(near(image, 75, 50, Background)) << "the mask itself was drawn";
    EXPECT_TRUE(near(image, 175, 25, Background)) << "the clip depth itself is masked too";
    EXPECT_TRUE(near(image, 175, 75, White)) << "a depth past the clip depth was masked";
}

TEST_F(MaskTest, NestedMasksIntersect)
{
    b.addRect(10, px(0, 60, 200, 40), White);
    // The outer mask covers depths 2–10 and the inner mask depths 3–5. Depth 3 (red) needs both
    // masks, so it shows only in the top-left quarter. Depth 6 (the white strip at y 60–100) needs
    // only the left half.
    b.setRoot({{maskAt(1, LeftHalf, 10), maskAt(2, TopHalf, 5), placeAt(3, Stage), placeAt(6, 10)}});
    const QImage image = render(b.build());
    EXPECT_TRUE(near(image, 50, 25, Red));
    EXPECT_TRUE(near(image, 150, 25, Background));
    EXPECT_TRUE(near(image, 50, 55, Background));
    EXPECT_TRUE(near(image, 50, 80, White)) << "the outer mask alone applies past the inner clip depth";
    EXPECT_TRUE(near(image, 150, 80, Background));
}

TEST_F(MaskTest, MaskedContentThatMoves)
{
    // The block slides right under a left-half mask and disappears as it
    // passes the mask's edge.
    b.setRoot({{maskAt(1, LeftHalf, 2), placeAt(2, Block, movedBy(0, 30))},
               {moveAt(2, movedBy(80, 30))},
               {moveAt(2, movedBy(150, 30))}});
    // One Stage is kept so advance() steps through the three frames. The 40 px block sits at x 0,
    // 80 and 150; in the second frame it spans 80–120, so x 90 shows and x 110 falls past the mask
    // edge at 100.
    engine::Stage player(b.build());
    QImage image = render(player);
    EXPECT_TRUE(near(image, 20, 50, Blue));
    player.advance();
    image = render(player);
    EXPECT_TRUE(near(image, 90, 50, Blue));
    EXPECT_TRUE(near(image, 110, 50, Background));
    player.advance();
    image = render(player);
    EXPECT_TRUE(near(image, 170, 50, Background));
}

TEST_F(MaskTest, MaskThatMoves)
{
    // The 40 px block mask first covers 0–40 on both axes. After the move it covers 150–190 by
    // 50–90, which brings (170, 70) in and leaves (20, 20) out.
    b.setRoot({{maskAt(1, Block, 2, movedBy(0, 0)), placeAt(2, Stage)}, {moveAt(1, movedBy(150, 50))}});
    engine::Stage player(b.build());
    QImage image = render(player);
    EXPECT_TRUE(near(image, 20, 20, Red));
    EXPECT_TRUE(near(image, 170, 70, Background));
    player.advance();
    image = render(player);
    EXPECT_TRUE(near(image, 20, 20, Background));
    EXPECT_TRUE(near(image, 170, 70, Red));
}

TEST_F(MaskTest, MaskInsideAMovedSprite)
{
    // The sprite's mask and content move with the sprite; the root's next
    // object is no longer clipped once the sprite is done.
    b.addSprite(20, {{maskAt(1, Block, 2), placeAt(2, Stage)}});
    b.addRect(10, px(0, 80, 200, 20), White);
    // The sprite at (100, 10) puts its block mask at 100–140 by 10–50. The white strip at root
    // depth 2 is outside the sprite's mask, so it shows at (20, 90).
    b.setRoot({{placeAt(1, 20, movedBy(100, 10)), placeAt(2, 10)}});
    const QImage image = render(b.build());
    EXPECT_TRUE(near(image, 120, 30, Red));
    EXPECT_TRUE(near(image, 20, 30, Background));
    EXPECT_TRUE(near(image, 145, 30, Background));
    EXPECT_TRUE(near(image, 20, 90, White));
}

TEST_F(MaskTest, SpriteAsMaskCoversTheUnionOfItsShapes)
{
    // Two overlapping blocks and one apart: the overlap must not cancel out.
    b.addSprite(20, {{placeAt(1, Block), placeAt(2, Block, movedBy(20, 20)), placeAt(3, Block, movedBy(140, 0))}});
    b.setRoot({{maskAt(1, 20, 2), placeAt(2, Stage)}});
    const QImage image = render(b.build());
    EXPECT_TRUE(near(image, 10, 10, Red));
    EXPECT_TRUE(near(image, 30, 30, Red)) << "overlap of two mask shapes left out";
    EXPECT_TRUE(near(image, 50, 50, Red));
    EXPECT_TRUE(near(image, 150, 10, Red));
    EXPECT_TRUE(near(image, 100, 10, Background));
    EXPECT_TRUE(near(image, 10, 80, Background));
}

TEST_F(MaskTest, MasksClipNestedSpriteContent)
{
    b.addSprite(20, {{placeAt(1, Stage)}});
    b.addSprite(21, {{placeAt(1, 20)}});
    // The stage is two sprites deep, and the root mask must still clip it.
    b.setRoot({{maskAt(1, TopHalf, 2), placeAt(2, 21)}});
    const QImage image = render(b.build());
    EXPECT_TRUE(near(image, 100, 25, Red));
    EXPECT_TRUE(near(image, 100, 75, Background));
}

TEST_F(MaskTest, ClipDepthNotAboveItsOwnDepthMasksNothing)
{
    // Neither clip depth is above its own depth. The content stays unmasked, and a blue pixel at
    // (20, 20) would show a mask drawn as content.
    b.setRoot({{placeAt(1, Stage), maskAt(2, Block, 2), maskAt(3, Block, 1)}});
    const QImage image = render(b.build());
    EXPECT_TRUE(near(image, 20, 20, Red)) << "a mask was drawn";
    EXPECT_TRUE(near(image, 150, 50, Red));
}

TEST_F(MaskTest, MaskOutsideTheViewHidesItsContent)
{
    // The mask sits entirely off the view, so depth 2 is hidden everywhere. Depth 3 is beyond the
    // clip depth and still shows blue.
    b.setRoot({{maskAt(1, Block, 2, movedBy(500, 500)), placeAt(2, Stage), placeAt(3, Block)}});
    const QImage image = render(b.build());
    EXPECT_TRUE(near(image, 100, 50, Background));
    EXPECT_TRUE(near(image, 20, 20, Blue));
}

TEST_F(MaskTest, StaticTextAsMask)
{
    // Two square "glyphs" 1024 units on a side, drawn 20 px high, the second
    // 100 px along the baseline: the stage shows through both and nowhere else.
    auto font = std::make_shared<model::Font>(30);
    // The single glyph is a 1024-unit square above the baseline. A height of 400 (20 px) scales it
    // to 20 px and the y of 1000 puts the baseline at 50 px, so the glyphs cover y 30–50 and x
    // 0–20 and 100–120.
    font->glyphs.push_back(model::Glyph{});
    QPainterPath square;
    square.addRect(0, -1024, 1024, 1024);
    font->setOutlines({square});
    auto text = std::make_shared<model::Text>(31);
    text->bounds = px(0, 0, 200, 100);
    model::TextRun run;
    run.font = font;
    run.height = 400;
    run.y = 1000;
    run.glyphs = {{0, 0}, {0, 2000}};
    text->runs.push_back(run);
    b.movie().characters[31] = text;
    b.setRoot({{maskAt(1, 31, 2), placeAt(2, Stage)}});
    const QImage image = render(b.build());
    EXPECT_TRUE(near(image, 10, 40, Red));
    EXPECT_TRUE(near(image, 110, 40, Red));
    EXPECT_TRUE(near(image, 60, 40, Background));
    EXPECT_TRUE(near(image, 10, 60, Background));
}

// pk_uyg6_v15 reveals a lake picture through a growing oval mask (itself a
// morph shape) on a white stage.
TEST(MaskCorpusTest, OvalMaskRevealsThePicture)
{
    // Skipped, rather than failed, when no corpus folder is configured.
    if (corpusDir().isEmpty())
        GTEST_SKIP() << "corpus folder not found (set FLORVANE_CORPUS_DIR)";
    // The picture pixel allows a wider tolerance (16) than the flat white (3).
    EXPECT_TRUE(corpusPixelMatches({"pk_uyg6_v15.swf", 10, 275, 110, QColor(98, 91, 133), "lake inside the oval"}, 16));
    EXPECT_TRUE(corpusPixelMatches({"pk_uyg6_v15.swf", 10, 100, 50, QColor(255, 255, 255), "white outside the oval"}, 3));
}

} // namespace
