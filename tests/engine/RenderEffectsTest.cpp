// Filters, blend modes and cached pictures as drawn from fixture movies:
// chosen pixels worked out from each effect's definition, on sprites,
// button states and text, at two view scales.
#include "FilterBytes.h"
#include "TextRenderSupport.h"
#include "TextTagWriter.h"
#include "render/BlendMode.h"
#include "render/RenderCache.h"
#include "render/StageRenderer.h"
#include "stage/Stage.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include <gtest/gtest.h>

using namespace florvane::test;
using namespace engine::model;
using engine::Stage;

namespace {

constexpr Color Background{0, 0, 0, 255};

// Stage pixels to twips.
constexpr int tw(double pixels)
{
    return int(pixels * 20);
}

ShapeDesc square(double x, double y, double size, Color color)
{
    ShapeDesc d(3);
    d.rectangle(tw(x), tw(y), tw(size), tw(size), d.addSolidFill(color));
    return d;
}

SwfWriter stage()
{
    SwfWriter w(8, 200, 100);
    w.backgroundColor(Background);
    return w;
}

std::unique_ptr<Stage> playerOf(SwfWriter& w)
{
    w.showFrame();
    w.end();
    return std::make_unique<Stage>(loadMovie(w.toBytes()));
}

QImage draw(const Stage& stage, QSize size = {200, 100})
{
    return stage.renderImage(size);
}

// The frame drawn with a render cache of the test's own, to watch its
// pictures.
QImage draw(const Stage& stage, QSize size, engine::render::RenderCache& cache,
           const engine::render::RenderOptions& options = {})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    engine::render::renderFrame(painter, stage.movie(), stage.displayList(), QRectF(QPointF(0, 0), QSizeF(size)),
                                engine::render::ScaleMode::ShowAll, cache, options);
    return image;
}

testing::AssertionResult near(const QImage& image, int x, int y, QRgb want, int tolerance = 3)
{
    const QRgb got = image.pixel(x, y);
    const int diff = std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                               std::abs(qBlue(got) - qBlue(want))});
    if (diff <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel " << x << "," << y << " is " << qRed(got) << "," << qGreen(got)
                                       << "," << qBlue(got) << " instead of " << qRed(want) << "," << qGreen(want)
                                       << "," << qBlue(want);
}

const FilterList greenGlow{GlowFilter{{0, 255, 0, 255}, 5, 5, 2, false, false, true, 1}};

// A 40-pixel red square from (40, 20) inside sprite 2, placed with 'filters'.
std::unique_ptr<Stage> filteredSprite(const FilterList& filters, std::optional<bool> cache = {})
{
    SwfWriter w = stage();
    w.defineShape(1, square(40, 20, 40, {255, 0, 0, 255}));
    TagList inside;
    inside.place({.depth = 1, .character = 1});
    inside.showFrame();
    w.defineSprite(2, inside);
    w.place3({.depth = 1, .character = 2, .cacheAsBitmap = cache, .filterList = FilterBytes::list(filters)});
    return playerOf(w);
}

} // namespace

TEST(RenderEffects, GlowOnASpriteAtTwoViewScales)
{
    auto player = filteredSprite(greenGlow);
    // Glow 5: a 5-pixel box (radius 2), strength 2. One pixel out the box
    // covers 2 of 5 columns: 2/5 * 2 = 0.8 of green over black; two out 0.4.
    const QImage one = draw(*player);
    EXPECT_TRUE(near(one, 39, 40, qRgb(0, 204, 0)));
    EXPECT_TRUE(near(one, 38, 40, qRgb(0, 102, 0)));
    EXPECT_TRUE(near(one, 37, 40, qRgb(0, 0, 0)));
    EXPECT_TRUE(near(one, 60, 40, qRgb(255, 0, 0)));
    // At twice the size the glow is 10 device pixels (radius 5): one pixel
    // out 5/11 * 2 (clamped to 1), five out 1/11 * 2, six out nothing.
    const QImage two = draw(*player, {400, 200});
    EXPECT_TRUE(near(two, 79, 80, qRgb(0, 232, 0)));
    EXPECT_TRUE(near(two, 75, 80, qRgb(0, 46, 0)));
    EXPECT_TRUE(near(two, 74, 80, qRgb(0, 0, 0)));
}

TEST(RenderEffects, KnockoutAndInnerShadowOnASprite)
{
    // Hard drop shadow 10 pixels right, knocked out: the square's own place
    // is empty, the strip right of it dark blue.
    auto knockout
        = filteredSprite({DropShadowFilter{{0, 0, 255, 255}, 0, 0, 0, 10, 1, false, true, true, 1}});
    const QImage k = draw(*knockout);
    EXPECT_TRUE(near(k, 60, 40, qRgb(0, 0, 0)));
    EXPECT_TRUE(near(k, 85, 40, qRgb(0, 0, 255)));
    auto inner = filteredSprite({DropShadowFilter{{0, 0, 255, 255}, 0, 0, 0, 10, 1, true, false, true, 1}});
    const QImage i = draw(*inner);
    EXPECT_TRUE(near(i, 45, 40, qRgb(0, 0, 255)));
    EXPECT_TRUE(near(i, 60, 40, qRgb(255, 0, 0)));
    EXPECT_TRUE(near(i, 85, 40, qRgb(0, 0, 0)));
}

TEST(RenderEffects, ChainRunsInOrder)
{
    // A colour matrix that turns red into green, then a hard shadow: the
    // shadow is taken from the recoloured picture, and stays its own blue.
    ColorMatrixFilter toGreen;
    toGreen.matrix = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    auto player = filteredSprite({toGreen, DropShadowFilter{{0, 0, 255, 255}, 0, 0, 0, 10, 1, false, false, true, 1}});
    const QImage image = draw(*player);
    EXPECT_TRUE(near(image, 60, 40, qRgb(0, 255, 0)));
    EXPECT_TRUE(near(image, 85, 40, qRgb(0, 0, 255)));
}

TEST(RenderEffects, FilterOnAButtonState)
{
    SwfWriter w = stage();
    w.defineShape(1, square(40, 20, 40, {255, 0, 0, 255}));
    const FilterList shadow{DropShadowFilter{{255, 255, 255, 255}, 0, 0, 3.14159265 / 2, 10, 1, false, false, true, 1}};
    w.rawTag(34, defineButton(5, {{.states = 0x0F, .characterId = 1, .depth = 1, .filterList = FilterBytes::list(shadow)}},
                              {}));
    w.place({.depth = 1, .character = 5});
    auto player = playerOf(w);
    // The shadow falls 10 pixels below the square.
    const QImage image = draw(*player);
    EXPECT_TRUE(near(image, 60, 65, qRgb(255, 255, 255)));
    EXPECT_TRUE(near(image, 60, 40, qRgb(255, 0, 0)));
    EXPECT_TRUE(near(image, 60, 75, qRgb(0, 0, 0)));
}

TEST(RenderEffects, GlowOnStaticText)
{
    SwfWriter w = stage();
    // One box glyph 10 pixels square: 512 of 1024 EM units at 20 pixels high.
    w.rawTag(48, defineFont2(1, "Box", {{.code = 'A'}}));
    w.rawTag(11, defineText(2, QRect(0, -tw(20), tw(20), tw(20)), QTransform(),
                            {{.fontId = 1, .height = 400, .color = Color{255, 255, 255, 255}, .x = 0, .y = 0,
                              .glyphs = {{0, 600}}}}));
    const FilterList glow{GlowFilter{{255, 255, 255, 255}, 9, 9, 1, false, false, true, 1}};
    w.place3({.depth = 1, .character = 2, .matrix = QTransform::fromTranslate(tw(40), tw(50)),
              .filterList = FilterBytes::list(glow)});
    auto player = playerOf(w);
    const QImage image = draw(*player);
    // The glyph covers x 40..49, y 40..49. On its middle row a 9-pixel box
    // two pixels out covers 3 of 9 columns: a third of white.
    EXPECT_TRUE(near(image, 45, 45, qRgb(255, 255, 255)));
    EXPECT_TRUE(near(image, 38, 45, qRgb(85, 85, 85), 8));
    EXPECT_TRUE(near(image, 34, 45, qRgb(0, 0, 0)));
}

TEST(RenderEffects, BlendModesMatchTheirFormulaOverTheBackdrop)
{
    constexpr Color backdrop{200, 100, 50, 255};
    constexpr Color source{100, 200, 250, 255};
    for (int mode = 2; mode <= 14; ++mode) {
        if (mode == int(engine::io::BlendMode::Alpha) || mode == int(engine::io::BlendMode::Erase))
            continue;
        SwfWriter w = stage();
        w.defineShape(1, square(20, 20, 60, backdrop));
        w.defineShape(2, square(40, 40, 40, source));
        w.place({.depth = 1, .character = 1});
        w.place3({.depth = 2, .character = 2, .blendMode = std::uint8_t(mode)});
        auto player = playerOf(w);
        const QImage image = draw(*player);
        const QRgb want = engine::render::blendPixel(qRgb(backdrop.r, backdrop.g, backdrop.b),
                                                     qRgb(source.r, source.g, source.b),
                                                     engine::io::BlendMode(mode));
        EXPECT_TRUE(near(image, 60, 60, want, 2)) << "mode " << mode;
        EXPECT_TRUE(near(image, 30, 30, qRgb(backdrop.r, backdrop.g, backdrop.b), 0)) << "mode " << mode;
    }
}

TEST(RenderEffects, EraseActsOnItsLayerOnly)
{
    // A layer sprite holds a red square and an eraser over its left half: the
    // backdrop (green, outside the sprite) shows through the erased half.
    SwfWriter w = stage();
    w.defineShape(1, square(0, 0, 200, {0, 255, 0, 255}));
    w.defineShape(2, square(40, 20, 40, {255, 0, 0, 255}));
    w.defineShape(3, square(30, 10, 30, {0, 0, 0, 255}));
    TagList inside;
    inside.place({.depth = 1, .character = 2});
    inside.place3({.depth = 2, .character = 3, .blendMode = std::uint8_t(engine::io::BlendMode::Erase)});
    inside.showFrame();
    w.defineSprite(4, inside);
    w.place({.depth = 1, .character = 1});
    w.place3({.depth = 2, .character = 4, .blendMode = std::uint8_t(engine::io::BlendMode::Layer)});
    // Outside a layer an eraser has nothing to act on.
    w.place3({.depth = 3, .character = 3, .matrix = QTransform::fromTranslate(tw(100), tw(50)),
              .blendMode = std::uint8_t(engine::io::BlendMode::Erase)});
    auto player = playerOf(w);
    const QImage image = draw(*player);
    EXPECT_TRUE(near(image, 45, 25, qRgb(0, 255, 0)));
    EXPECT_TRUE(near(image, 70, 50, qRgb(255, 0, 0)));
    EXPECT_TRUE(near(image, 140, 70, qRgb(0, 255, 0)));
}

TEST(RenderEffects, CachedPictureFollowsMovesAndRedrawsOnScale)
{
    SwfWriter w = stage();
    w.defineShape(1, square(0, 0, 20, {255, 0, 0, 255}));
    w.place3({.depth = 1, .character = 1, .matrix = QTransform::fromTranslate(tw(20), tw(20)),
              .cacheAsBitmap = true, .filterList = FilterBytes::list(greenGlow)});
    w.showFrame();
    w.place3({.depth = 1, .move = true, .matrix = QTransform::fromTranslate(tw(60), tw(30))});
    w.showFrame();
    w.place3({.depth = 1, .move = true, .matrix = QTransform(3, 0, 0, 3, tw(60), tw(30))});
    auto player = playerOf(w);

    engine::render::RenderCache cache;
    const engine::render::LayerCache& pictures = cache.layers();
    const QImage first = draw(*player, {200, 100}, cache);
    EXPECT_EQ(pictures.drawCount(), 1);
    EXPECT_TRUE(near(first, 19, 30, qRgb(0, 204, 0)));
    EXPECT_TRUE(near(draw(*player, {200, 100}, cache), 19, 30, qRgb(0, 204, 0)));
    EXPECT_EQ(pictures.drawCount(), 1) << "an unchanged frame reuses the picture";

    player->advance();
    const QImage moved = draw(*player, {200, 100}, cache);
    EXPECT_EQ(pictures.drawCount(), 1) << "a move reuses the picture";
    EXPECT_TRUE(near(moved, 59, 40, qRgb(0, 204, 0)));
    EXPECT_TRUE(near(moved, 70, 40, qRgb(255, 0, 0)));
    EXPECT_TRUE(near(moved, 30, 30, qRgb(0, 0, 0)));

    draw(*player, {400, 200}, cache);
    EXPECT_EQ(pictures.drawCount(), 2) << "a new view scale redraws";

    player->advance();
    const QImage scaled = draw(*player, {200, 100}, cache);
    EXPECT_EQ(pictures.drawCount(), 3) << "a scaled object redraws";
    EXPECT_TRUE(near(scaled, 115, 85, qRgb(255, 0, 0)));
}

namespace {

// Two gradients over most of the stage: costly enough to be kept once still.
ShapeDesc twoGradients()
{
    ShapeDesc d(3);
    const QRectF box(0, 0, tw(200), tw(100));
    d.rectangle(tw(10), tw(5), tw(170), tw(85),
                d.addLinearGradient(box, {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}}));
    d.rectangle(tw(30), tw(15), tw(130), tw(65),
                d.addRadialGradient(box, {{0, {255, 255, 255, 160}}, {255, {0, 255, 0, 40}}}));
    return d;
}

SwfWriter stillGradients()
{
    SwfWriter w = stage();
    w.defineShape(1, twoGradients());
    w.place({.depth = 1, .character = 1});
    w.showFrame();
    w.showFrame();
    w.place({.depth = 1, .move = true, .matrix = QTransform::fromTranslate(tw(4), 0)});
    w.showFrame();
    // A quarter of a stage pixel is half a device pixel at twice the size.
    w.place({.depth = 1, .move = true, .matrix = QTransform::fromTranslate(tw(4.25), 0)});
    return w;
}

int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

struct KeptPictureStep {
    const char* what;
    int pictures; // drawn so far
};

// Draws each step's frame with a cache kept across the steps and with a
// fresh one, compares the two and counts the pictures kept so far, then
// advances the movie.
void expectKeptPictures(Stage& player, std::initializer_list<KeptPictureStep> steps)
{
    const QSize size(400, 200);
    engine::render::RenderCache cache;
    const engine::render::LayerCache& pictures = cache.layers();
    for (const KeptPictureStep& step : steps) {
        engine::render::RenderCache fresh;
        EXPECT_LE(largestDifference(draw(player, size, cache), draw(player, size, fresh)), 2) << step.what;
        EXPECT_EQ(pictures.drawCount(), step.pictures) << step.what;
        player.advance();
    }
}

} // namespace

TEST(RenderEffects, StillCostlyContentIsKeptAndRedrawnOffTheGrid)
{
    SwfWriter w = stillGradients();
    expectKeptPictures(*playerOf(w), {{"first seen: drawn, not kept", 0}, {"held still: kept", 1},
                                      {"moved by whole pixels: reused", 1}, {"moved half a pixel: drawn afresh", 1}});
}

// An object on a layer of its own for its blend mode keeps the picture of
// that layer once it holds still; what lies below it may change, as the
// picture is blended over it afresh each frame.
TEST(RenderEffects, StillBlendedLayerIsKeptAndBlendedOverWhatIsBelowNow)
{
    SwfWriter w = stage();
    w.defineShape(1, square(0, 0, 200, {200, 100, 50, 255}));
    w.defineShape(2, twoGradients());
    w.place({.depth = 1, .character = 1});
    w.place3({.depth = 2, .character = 2, .blendMode = std::uint8_t(engine::io::BlendMode::Multiply)});
    w.showFrame();
    w.showFrame();
    w.place({.depth = 1, .move = true, .colorMultiply = std::array{128, 256, 256, 256}});
    w.showFrame();
    w.place3({.depth = 2, .move = true, .matrix = QTransform::fromTranslate(tw(0.25), 0)});
    expectKeptPictures(*playerOf(w), {{"first seen: drawn, not kept", 0}, {"held still: kept", 1},
                                      {"the backdrop changed: reused", 1}, {"moved half a pixel: drawn afresh", 1}});
}

// Glyphs large in the view cost a fill of their own each, row by row: a
// still line of them is costly enough to keep.
TEST(RenderEffects, StillLargeTextIsKept)
{
    SwfWriter w = stage();
    w.rawTag(48, defineFont2(1, "Box", {{.code = 'A'}}));
    TextRecordDesc line{.fontId = 1, .height = tw(50), .color = Color{255, 255, 255, 255}, .x = 0, .y = 0, .glyphs = {}};
    for (int i = 0; i < 6; ++i)
        line.glyphs.push_back({0, std::int16_t(tw(30))});
    w.rawTag(11, defineText(2, QRect(0, -tw(50), tw(180), tw(50)), QTransform(), {line}));
    w.place({.depth = 1, .character = 2, .matrix = QTransform::fromTranslate(tw(5), tw(70))});
    w.showFrame();
    auto player = playerOf(w);
    const QSize size(400, 200);
    engine::render::RenderCache cache;
    for (const auto& [what, pictures] : {std::pair{"first seen: drawn, not kept", 0}, std::pair{"held still: kept", 1},
                                         std::pair{"still: reused", 1}}) {
        engine::render::RenderCache fresh;
        EXPECT_LE(largestDifference(draw(*player, size, cache), draw(*player, size, fresh)), 2) << what;
        EXPECT_EQ(cache.layers().drawCount(), pictures) << what;
    }
}

TEST(RenderEffects, LayersDrawnSmallerStayCloseToFullResolution)
{
    // Effects that reach far past a small view take more work than a layer
    // is given, and layers under wide blurs need less detail along them:
    // both are drawn and filtered at a lower resolution, and compared here
    // with the same frame drawn in full. Soft parts come out nearly the
    // same; the square's own edges, enlarged, are softer and are left out.
    struct Row {
        const char* what;
        FilterList filters;
    };
    const Row rows[] = {
        {"blur past the budget", {BlurFilter{255, 255, 2}}},
        {"glow past the budget", {GlowFilter{{0, 255, 0, 255}, 200, 200, 3, false, false, true, 3}}},
        {"drop shadow past the budget",
         {DropShadowFilter{{0, 0, 255, 255}, 160, 160, 0.5, 30, 2, false, false, true, 3}}},
        {"wide blur across only", {BlurFilter{60, 0, 1}}},
        {"two blurs, wide down", {BlurFilter{2, 40, 2}, BlurFilter{0, 20, 1}}},
    };
    const QSize size(400, 200);
    const QRect squareEdges(80 - 3, 40 - 3, 80 + 6, 80 + 6);
    const QRect squareInside = squareEdges.adjusted(6, 6, -6, -6);
    engine::render::RenderOptions unreduced;
    unreduced.reducedLayers = false;
    for (const Row& row : rows) {
        auto player = filteredSprite(row.filters);
        engine::render::RenderCache full;
        engine::render::RenderCache reduced;
        const QImage reference = draw(*player, size, full, unreduced);
        const QImage cheaper = draw(*player, size, reduced);
        int largest = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                if (squareEdges.contains(x, y) && !squareInside.contains(x, y))
                    continue;
                const QRgb p = reference.pixel(x, y);
                const QRgb q = cheaper.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            }
        EXPECT_GT(largestDifference(reference, cheaper), 0) << row.what << ": the smaller layer was not used";
        EXPECT_LE(largest, 6) << row.what;
    }
}
