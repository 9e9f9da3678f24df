// Scaling grids: the nine parts' geometry, and a sprite drawn with a grid at
// two scales so that its corners keep their size.
#include "TextRenderSupport.h"
#include "model/Sprite.h"
#include "render/NineSlice.h"

#include <gtest/gtest.h>

using namespace florvane::test;
using engine::Stage;

namespace {

constexpr int tw(double pixels)
{
    return int(pixels * 20);
}

// Sprite 4: a 60-pixel red square with a green 10-pixel top-left corner and a
// blue 10-pixel bottom-right corner; its grid leaves 10 pixels on each side.
std::unique_ptr<Stage> slicedSprite(const QTransform& matrix, bool withGrid = true)
{
    SwfWriter w(8, 200, 100);
    ShapeDesc body(3);
    body.rectangle(0, 0, tw(60), tw(60), body.addSolidFill({255, 0, 0, 255}));
    ShapeDesc green(3);
    green.rectangle(0, 0, tw(10), tw(10), green.addSolidFill({0, 255, 0, 255}));
    ShapeDesc blue(3);
    blue.rectangle(tw(50), tw(50), tw(10), tw(10), blue.addSolidFill({0, 0, 255, 255}));
    w.defineShape(1, body);
    w.defineShape(2, green);
    w.defineShape(3, blue);
    TagList inside;
    inside.place({.depth = 1, .character = 1});
    inside.place({.depth = 2, .character = 2});
    inside.place({.depth = 3, .character = 3});
    inside.showFrame();
    w.defineSprite(4, inside);
    if (withGrid) {
        BitWriter grid;
        grid.u16(4);
        grid.rect(tw(10), tw(50), tw(10), tw(50));
        w.rawTag(78, grid.data());
    }
    w.place({.depth = 1, .character = 4, .matrix = matrix});
    w.showFrame();
    w.end();
    return std::make_unique<Stage>(engine::model::loadMovie(w.toBytes()));
}

const QColor Red(255, 0, 0);
const QColor Green(0, 255, 0);
const QColor Blue(0, 0, 255);

} // namespace

TEST(NineSlice, CornersKeepTheirSizeAtTwoScales)
{
    // Scaled 1.5 x 1.25 from (20, 10): the sprite spans 20..110 x 10..85.
    auto grown = slicedSprite(QTransform(1.5, 0, 0, 1.25, tw(20), tw(10)));
    const QImage big = grown->renderImage({200, 100});
    EXPECT_TRUE(pixelNear(big, 27, 17, Green));
    EXPECT_TRUE(pixelNear(big, 33, 17, Red)) << "the corner did not stretch across";
    EXPECT_TRUE(pixelNear(big, 25, 21, Red)) << "the corner did not stretch down";
    EXPECT_TRUE(pixelNear(big, 105, 80, Blue));
    EXPECT_TRUE(pixelNear(big, 98, 80, Red));
    EXPECT_TRUE(pixelNear(big, 108, 83, Blue)) << "the far edge stays where the matrix puts it";

    // Halved from (20, 10): 20..50 x 10..40, the blue corner still 10 pixels.
    auto shrunk = slicedSprite(QTransform(0.5, 0, 0, 0.5, tw(20), tw(10)));
    const QImage small = shrunk->renderImage({200, 100});
    EXPECT_TRUE(pixelNear(small, 42, 32, Blue));
    EXPECT_TRUE(pixelNear(small, 27, 17, Green));
    EXPECT_TRUE(pixelNear(small, 35, 25, Red));

    // Without the grid the same matrix stretches the corner.
    auto plain = slicedSprite(QTransform(1.5, 0, 0, 1.25, tw(20), tw(10)), false);
    EXPECT_TRUE(pixelNear(plain->renderImage({200, 100}), 33, 17, Green));
}

TEST(NineSlice, PiecesAndWhenThereAreNone)
{
    const QRectF bounds(0, 0, 60, 60);
    const QRectF grid(10, 10, 40, 40);
    const auto pieces = engine::render::nineSlices(bounds, grid, QTransform(2, 0, 0, 3, 100, 0));
    ASSERT_TRUE(pieces.has_value());
    EXPECT_EQ((*pieces)[0].target, QRectF(100, 0, 10, 10));   // corner
    EXPECT_EQ((*pieces)[1].target, QRectF(110, 0, 100, 10));  // top edge stretches across
    EXPECT_EQ((*pieces)[3].target, QRectF(100, 10, 10, 160)); // left edge stretches down
    EXPECT_EQ((*pieces)[8].target, QRectF(210, 170, 10, 10)); // far corner
    EXPECT_EQ((*pieces)[4].matrix.map(QPointF(30, 30)), QPointF(160, 90));

    // Smaller than the corners together: they shrink in proportion.
    const auto tiny = engine::render::nineSlices(bounds, grid, QTransform(0.1, 0, 0, 0.1, 0, 0));
    ASSERT_TRUE(tiny.has_value());
    EXPECT_DOUBLE_EQ((*tiny)[0].target.width(), 3.0);
    EXPECT_DOUBLE_EQ((*tiny)[2].target.right(), 6.0);

    QTransform rotated;
    rotated.rotate(30);
    EXPECT_FALSE(engine::render::nineSlices(bounds, grid, rotated).has_value());
    EXPECT_FALSE(engine::render::nineSlices(bounds, grid, QTransform(1, 0.2, 0, 1, 0, 0)).has_value());
    EXPECT_FALSE(engine::render::nineSlices(bounds, QRectF(70, 70, 10, 10), QTransform()).has_value());
}

TEST(NineSlice, TheLoaderAttachesTheGridToItsSprite)
{
    const auto player = slicedSprite(QTransform());
    const auto* sprite = player->movie().character<engine::model::Sprite>(4);
    ASSERT_NE(sprite, nullptr);
    ASSERT_TRUE(sprite->scalingGrid.has_value());
    EXPECT_EQ(*sprite->scalingGrid, QRectF(tw(10), tw(10), tw(40), tw(40)));
}
