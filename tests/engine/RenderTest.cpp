// Pixels of rendered frames, checked at chosen points with a tolerance.
#include "TimelineFixture.h"
#include "PixelChecks.h"
#include "render/StageRenderer.h"
#include "stage/Stage.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace florvane::test;
using engine::render::ScaleMode;
using engine::Stage;

namespace {

// Every movie from stageBuilder() gets this background. Its channels differ from Red, Blue and
// White, so a check for an empty pixel cannot pass by landing on content. Blends with it also give
// distinctive numbers, such as 132,10,15 for half-transparent red.
constexpr model::Rgba Background{10, 20, 30, 255};
constexpr model::Rgba Red{255, 0, 0, 255};
constexpr model::Rgba Blue{0, 0, 255, 255};
constexpr model::Rgba White{255, 255, 255, 255};

// The stage is 200 x 100 pixels; shapes are given in pixels and stored in twips.
QRectF tw(double x, double y, double w, double h)
{
    // Twenty twips to the pixel: tw(50, 25, 100, 50) gives the rectangle at 1000,500 sized 2000 by
    // 2000... no, 2000 by 1000 twips. Placement matrices in the tests are in twips as well, so a
    // translation of 200 means 10 pixels.
    return QRectF(x * 20, y * 20, w * 20, h * 20);
}

// The default size equals the 200 by 100 stage, so ShowAll draws one stage pixel on one image
// pixel. The pixel coordinates passed to near() assume this.
QImage render(const std::shared_ptr<const model::Movie>& movie, QSize size = {200, 100},
              ScaleMode mode = ScaleMode::ShowAll)
{
    return Stage(movie).renderImage(size, mode);
}

// Only adds a default tolerance of 3. Tests raise it where antialiasing or gradient interpolation
// moves colours, e.g. 6 for linear gradients and 24 near a focal point.
testing::AssertionResult near(const QImage& image, int x, int y, model::Rgba want, int tolerance = 3)
{
    return pixelNear(image, x, y, want, tolerance);
}

// Returned by value, so each test gets its own builder with the shared background already set.
MovieBuilder stageBuilder()
{
    MovieBuilder b;
    b.movie().background = Background;
    return b;
}

// The matrix scales the 32768-twip gradient square to the rectangle and then moves its centre
// there. For tw(20, 0, 160, 100), i.e. 400,0 sized 3200 by 2000 twips, x scales by 3200/32768 and
// the centre is 2000,1000. So -16384 lands on 2000 - 1600 = 400 and +16384 on 3600, the
// rectangle's edges.
model::FillStyle gradientFill(model::FillKind kind, QRectF squareTwips, std::vector<model::GradientStop> stops,
                              model::SpreadMode spread = model::SpreadMode::Pad)
{
    model::FillStyle fill;
    fill.kind = kind;
    // The gradient square (-16384..16384) mapped onto the given rectangle.
    fill.matrix = QTransform::fromScale(squareTwips.width() / 32768.0, squareTwips.height() / 32768.0)
        * QTransform::fromTranslate(squareTwips.center().x(), squareTwips.center().y());
    fill.gradient.stops = std::move(stops);
    fill.gradient.spread = spread;
    return fill;
}

// Builds an ordinary rectangle with an empty colour and then replaces the style of its first fill.
// It relies on addRect making at least one layer with at least one fill. The returned reference
// lets callers change the shape further.
model::Shape& addFilledRect(MovieBuilder& b, std::uint16_t id, QRectF twips, const model::FillStyle& fill)
{
    model::Shape& shape = b.addRect(id, twips, {});
    shape.layers()[0].fills[0].style = fill;
    return shape;
}

// The shape is a stage-sized rectangle with its fills removed, leaving only the added stroke to
// paint. End points are in pixels and are multiplied by 20 into twips, so {0,0} to {1000,0} is a
// 20000-twip line.
model::Shape& addLine(MovieBuilder& b, std::uint16_t id, QPointF fromPx, QPointF toPx, model::LineStyle style)
{
    model::Shape& shape = b.addRect(id, tw(0, 0, 200, 100), {});
    shape.layers()[0].fills.clear();
    model::StrokePath stroke;
    stroke.style = style;
    stroke.path.moveTo(fromPx * 20);
    stroke.path.lineTo(toPx * 20);
    shape.layers()[0].strokes.push_back(stroke);
    return shape;
}

} // namespace

// The rectangle covers pixels 50..150 by 25..75: 100,50 is its centre, while 5,5 and 160,50 lie
// outside it.
TEST(RenderTest, SolidFillOverTheBackground)
{
    MovieBuilder b = stageBuilder();
    b.addRect(1, tw(50, 25, 100, 50), Red);
    b.setRoot({{placeAt(1, 1)}});
    const QImage image = render(b.build());
    EXPECT_TRUE(near(image, 100, 50, Red));
    EXPECT_TRUE(near(image, 5, 5, Background));
    EXPECT_TRUE(near(image, 160, 50, Background));
}

TEST(RenderTest, LaterDepthsPaintOverEarlierOnes)
{
    MovieBuilder b = stageBuilder();
    b.addRect(1, tw(50, 25, 100, 50), Red);
    b.addRect(2, tw(90, 25, 100, 50), Blue);
    // placeAt takes the depth first and the character second. Blue sits at depth 5 and red at
    // depth 3, although blue is listed first. At x = 120, where red (50..150) and blue (90..190)
    // overlap, blue must win by depth, not by list order; x = 70 is red alone.
    b.setRoot({{placeAt(5, 2), placeAt(3, 1)}});
    const QImage image = render(b.build());
    EXPECT_TRUE(near(image, 70, 50, Red));
    EXPECT_TRUE(near(image, 120, 50, Blue));
}

TEST(RenderTest, ColourTransformsComposeDownTheSpriteTree)
{
    MovieBuilder b = stageBuilder();
    b.addRect(1, tw(0, 0, 200, 100), White);
    model::PlaceObject inner = placeAt(1, 1);
    inner.colorTransform = model::ColorTransform{0, 256, 256, 256, 0, 0, 0, 0}; // no red
    b.addSprite(2, {{inner}});
    model::PlaceObject outer = placeAt(1, 2);
    // ColorTransform lists the red, green, blue and alpha multipliers, where 256 means 1.0,
    // followed by the four additions. Here green is halved, red gets +40 and blue -55, applied
    // after the inner transform has zeroed red.
    outer.colorTransform = model::ColorTransform{256, 128, 256, 256, 40, 0, -55, 0};
    b.setRoot({{outer}});
    const QImage image = render(b.build());
    // red: 255*0 then +40; green: 255*1*0.5; blue: 255 - 55.
    EXPECT_TRUE(near(image, 100, 50, {40, 127, 200, 255}, 2));
}

TEST(RenderTest, AlphaTransformBlendsWithWhatIsBelow)
{
    MovieBuilder b = stageBuilder();
    b.addRect(1, tw(0, 0, 200, 100), Red);
    model::PlaceObject half = placeAt(1, 1);
    half.colorTransform = model::ColorTransform{256, 256, 256, 128, 0, 0, 0, 0};
    model::PlaceObject gone = placeAt(2, 1, QTransform::fromTranslate(2000, 0));
    gone.colorTransform = model::ColorTransform{256, 256, 256, 0, 0, 0, 0, 0};
    b.setRoot({{half, gone}});
    const QImage image = render(b.build());
    // Alpha 128/256 blends red over the background half and half: red 0.5*255 + 0.5*10 = 132.5,
    // green 0.5*20 = 10, blue 0.5*30 = 15. The second copy is shifted 100 px right to cover x =
    // 100..300 with alpha 0, and it must leave x = 150 at the same value.
    EXPECT_TRUE(near(image, 50, 50, {132, 10, 15, 255}, 3));
    EXPECT_TRUE(near(image, 150, 50, {132, 10, 15, 255}, 3)) << "fully transparent object drawn";
}

TEST(RenderTest, MatricesComposeDownTheSpriteTree)
{
    MovieBuilder b = stageBuilder();
    b.addRect(1, tw(0, 0, 10, 10), Red);
    b.addSprite(2, {{placeAt(1, 1, QTransform::fromTranslate(200, 0))}}); // 10 px right
    // The outer placement scales by 2 and then translates 1000,400 twips, i.e. 50,20 px. The 10 px
    // shape is moved to x = 10..20 by the inner placement, becomes 20..40 after scaling and 70..90
    // after the translation. Vertically, 0..10 becomes 20..40. Pixels 66 and 92 lie just outside
    // that square.
    b.setRoot({{placeAt(1, 2, QTransform::fromScale(2, 2) * QTransform::fromTranslate(1000, 400))}});
    const QImage image = render(b.build());
    // Sprite at 50,20 scaled 2x; the shape starts 10 px in, i.e. at 70,20 and is 20 px wide.
    EXPECT_TRUE(near(image, 75, 25, Red));
    EXPECT_TRUE(near(image, 88, 38, Red));
    EXPECT_TRUE(near(image, 66, 25, Background));
    EXPECT_TRUE(near(image, 92, 25, Background));
}

TEST(RenderTest, LinearGradientRunsAcrossTheGradientSquare)
{
    MovieBuilder b = stageBuilder();
    addFilledRect(b, 1, tw(20, 0, 160, 100),
                  gradientFill(model::FillKind::LinearGradient, tw(20, 0, 160, 100), {{0, Red}, {255, Blue}}));
    b.setRoot({{placeAt(1, 1)}});
    const QImage image = render(b.build());
    EXPECT_TRUE(near(image, 21, 50, Red, 6));
    EXPECT_TRUE(near(image, 178, 50, Blue, 6));
    // The gradient square matches the shape, 20..180 px, so x = 100 is halfway and both red and
    // blue are about 127. Pixels 21 and 178 sit within a pixel or two of the ends.
    EXPECT_TRUE(near(image, 100, 50, {127, 0, 127, 255}, 6));
}

struct SpreadCase {
    const char* name;
    model::SpreadMode spread;
    model::Rgba at60; // the colour at 60 % of the width, 1.2 gradient lengths in
};

class RenderSpreadTest : public testing::TestWithParam<SpreadCase> {};

TEST_P(RenderSpreadTest, BeyondTheEndFollowsTheSpreadMode)
{
    // The gradient spans the left half of a stage-wide rectangle.
    MovieBuilder b = stageBuilder();
    addFilledRect(b, 1, tw(0, 0, 200, 100),
                  gradientFill(model::FillKind::LinearGradient, tw(0, 0, 100, 100), {{0, Red}, {255, Blue}},
                               GetParam().spread));
    b.setRoot({{placeAt(1, 1)}});
    const QImage image = render(b.build());
    EXPECT_TRUE(near(image, 120, 50, GetParam().at60, 8));
}

// The gradient covers 0..100 px, and x = 120 lies 0.2 of a length past its end. Pad holds the last
// stop, blue. Reflect runs back to 0.8 of the way: red 0.2*255 = 51, blue 0.8*255 = 204. Repeat
// starts again at 0.2: red 204, blue 51.
INSTANTIATE_TEST_SUITE_P(Spread, RenderSpreadTest,
                         testing::Values(SpreadCase{"pad", model::SpreadMode::Pad, Blue},
                                         SpreadCase{"reflect", model::SpreadMode::Reflect, {51, 0, 204, 255}},
                                         SpreadCase{"repeat", model::SpreadMode::Repeat, {204, 0, 51, 255}}),
                         [](const testing::TestParamInfo<SpreadCase>& info) { return std::string(info.param.name); });

TEST(RenderTest, RadialAndFocalGradientsStartWhereTheyShould)
{
    MovieBuilder b = stageBuilder();
    // A radial gradient of radius 40 px centred at 50,50 and a focal one
    // centred at 150,50 with its focus 80 % to the right.
    addFilledRect(b, 1, tw(0, 0, 100, 100),
                  gradientFill(model::FillKind::RadialGradient, tw(10, 10, 80, 80), {{0, White}, {255, Red}}));
    // The second square, 110..190 px, gives centre 150,50 and radius 40. A focus 0.8 of the radius
    // to the right sits at 150 + 32 = 182, which is where the start colour must appear.
    model::FillStyle focal =
        gradientFill(model::FillKind::FocalGradient, tw(110, 10, 80, 80), {{0, White}, {255, Red}});
    focal.gradient.focalPoint = 0.8;
    addFilledRect(b, 2, tw(100, 0, 100, 100), focal);
    b.setRoot({{placeAt(1, 1), placeAt(2, 2)}});
    const QImage image = render(b.build());
    EXPECT_TRUE(near(image, 50, 50, White, 8));
    // 95,50 is 45 px from the first centre, beyond the radius of 40, so it shows the end stop.
    EXPECT_TRUE(near(image, 95, 50, Red, 8)) << "padded beyond the radius";
    EXPECT_TRUE(near(image, 182, 50, White, 24)) << "the focus is the start colour";
    EXPECT_FALSE(near(image, 150, 50, White, 24)) << "the centre is not";
}

TEST(RenderTest, GradientStopsGoThroughTheColourTransform)
{
    MovieBuilder b = stageBuilder();
    addFilledRect(b, 1, tw(0, 0, 200, 100),
                  gradientFill(model::FillKind::LinearGradient, tw(0, 0, 200, 100), {{0, Red}, {255, Blue}}));
    model::PlaceObject tag = placeAt(1, 1);
    // Red multiplier 0 and green addition 255 turn the red stop 255,0,0 into 0,255,0 and the blue
    // stop 0,0,255 into 0,255,255. This shows the transform reaching the gradient stops, checked
    // at x = 1 and x = 198.
    tag.colorTransform = model::ColorTransform{0, 256, 256, 256, 0, 255, 0, 0};
    b.setRoot({{tag}});
    const QImage image = render(b.build());
    EXPECT_TRUE(near(image, 1, 50, {0, 255, 0, 255}, 6));
    EXPECT_TRUE(near(image, 198, 50, {0, 255, 255, 255}, 6));
}

TEST(RenderTest, StrokesHaveWidthColourAndStayVisibleWhenThin)
{
    MovieBuilder b = stageBuilder();
    model::LineStyle thick;
    // 100 twips is 5 px, so the green line at y = 20 spans about 17.5..22.5. Rows 18 and 20 are
    // inside; row 25 is background.
    thick.width = 100; // 5 px
    thick.color = {0, 255, 0, 255};
    addLine(b, 1, {20, 20}, {180, 20}, thick);
    model::LineStyle hairline;
    hairline.width = 0;
    hairline.color = White;
    addLine(b, 2, {20, 50}, {180, 50}, hairline);
    model::LineStyle thin = thick;
    thin.width = 20; // 1 px, then shrunk 10 times by its placement
    thin.color = White;
    addLine(b, 3, {0, 0}, {1000, 0}, thin);
    b.setRoot({{placeAt(1, 1), placeAt(2, 2), placeAt(3, 3, QTransform::fromScale(0.1, 0.1) * QTransform::fromTranslate(400, 1600))}});
    const QImage image = render(b.build());
    EXPECT_TRUE(near(image, 100, 20, {0, 255, 0, 255}));
    EXPECT_TRUE(near(image, 100, 18, {0, 255, 0, 255}));
    EXPECT_TRUE(near(image, 100, 25, Background));
    // Hairlines: at least one pixel, wherever the line falls between pixels.
    const auto brightest = [&](int x, int y0, int y1) {
        int best = 0;
        for (int y = y0; y <= y1; ++y)
            best = std::max(best, image.pixelColor(x, y).green());
        return best;
    };
    EXPECT_GT(brightest(100, 48, 52), 120);
    EXPECT_GT(brightest(60, 78, 82), 120);
}

TEST(RenderTest, StrokePaintedWithAGradient)
{
    MovieBuilder b = stageBuilder();
    model::LineStyle line;
    // 200 twips is a 10 px stroke. The gradient spans 10..190 px like the line, so 14 and 186 lie
    // 4 px inside either end.
    line.width = 200;
    line.fill = gradientFill(model::FillKind::LinearGradient, tw(10, 0, 180, 100), {{0, Red}, {255, Blue}});
    addLine(b, 1, {10, 50}, {190, 50}, line);
    b.setRoot({{placeAt(1, 1)}});
    const QImage image = render(b.build());
    EXPECT_TRUE(near(image, 14, 50, Red, 12));
    EXPECT_TRUE(near(image, 186, 50, Blue, 12));
}

TEST(RenderTest, MasksAreNotDrawnAsContent)
{
    MovieBuilder b = stageBuilder();
    b.addRect(1, tw(0, 0, 200, 100), Red);
    model::PlaceObject mask = placeAt(1, 1);
    // A clip depth turns the placement into a mask. With nothing above it, the stage must show
    // only the background.
    mask.clipDepth = 5;
    b.setRoot({{mask}});
    const QImage image = render(b.build());
    EXPECT_TRUE(near(image, 100, 50, Background));
}

TEST(RenderTest, FillOfAMissingBitmapDrawsNothing)
{
    MovieBuilder b = stageBuilder();
    model::FillStyle bitmap;
    bitmap.kind = model::FillKind::Bitmap;
    // No character with id 0xFFFF is added to this movie, so the bitmap fill has nothing to draw
    // and the pixel must stay background.
    bitmap.bitmapId = 0xFFFF;
    addFilledRect(b, 1, tw(0, 0, 200, 100), bitmap);
    b.setRoot({{placeAt(1, 1)}});
    EXPECT_TRUE(near(render(b.build()), 100, 50, Background));
}

struct ModeCase {
    const char* name;
    ScaleMode mode;
    QPoint backgroundAt; // a pixel outside the stage, or -1,-1 when none is
    QPoint stageAt;
    model::Rgba corners; // at the top-left and bottom-right pixels: stage or background
};

class RenderScaleModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(RenderScaleModeTest, OutsideTheStageIsBackground)
{
    MovieBuilder b = stageBuilder();
    b.addRect(1, tw(0, 0, 200, 100), Red); // covers the stage exactly
    b.setRoot({{placeAt(1, 1)}});
    const QImage image = render(b.build(), {400, 400}, GetParam().mode);
    const ModeCase& c = GetParam();
    EXPECT_TRUE(near(image, c.stageAt.x(), c.stageAt.y(), Red));
    if (c.backgroundAt.x() >= 0) {
        EXPECT_TRUE(near(image, c.backgroundAt.x(), c.backgroundAt.y(), Background));
    }
    for (QPoint corner : {QPoint(0, 0), QPoint(399, 399)})
        EXPECT_TRUE(near(image, corner.x(), corner.y(), c.corners)) << "the whole area is painted";
}

// A 200 by 100 stage goes into a 400 by 400 image. ShowAll scales by the smaller factor 2 to 400
// by 200, leaving bands above and below, so 200,50 and the corners are background. NoBorder takes
// the larger factor 4 and crops, and ExactFit stretches 2 by 4, so both fill the image with red.
// NoScale keeps 200 by 100, so 50,200 lies beside the stage.
INSTANTIATE_TEST_SUITE_P(Modes, RenderScaleModeTest,
                         testing::Values(ModeCase{"showAll", ScaleMode::ShowAll, {200, 50}, {200, 200}, Background},
                                         ModeCase{"noBorder", ScaleMode::NoBorder, {-1, -1}, {2, 2}, Red},
                                         ModeCase{"exactFit", ScaleMode::ExactFit, {-1, -1}, {398, 398}, Red},
                                         ModeCase{"noScale", ScaleMode::NoScale, {50, 200}, {200, 200}, Background}),
                         [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST(RenderTest, DrawsIntoPartOfADeviceOnly)
{
    MovieBuilder b = stageBuilder();
    b.addRect(1, tw(-1000, -1000, 3000, 3000), Red); // far beyond the stage
    b.setRoot({{placeAt(1, 1)}});
    Stage player(b.build());
    QImage image(300, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    // The target rectangle covers x = 100..300 of a 300-wide image. The shape reaches far past the
    // stage, so x = 50 left magenta shows drawing stays inside the rectangle; 200,50 is the stage
    // centre. painter.end() finishes painting before pixels are read.
    player.render(painter, QRectF(100, 0, 200, 100), ScaleMode::ShowAll);
    painter.end();
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::magenta)) << "nothing drawn outside the area";
    EXPECT_TRUE(near(image, 200, 50, Red));
}

TEST(RenderTest, DeepNestingWithHugeScalesAndColourTermsDrawsSafely)
{
    // Sixty sprites inside each other, each scaling by 100 and multiplying
    // colour by 117: matrices reach infinity and colour terms would overflow.
    MovieBuilder b = stageBuilder();
    b.addRect(1, tw(0, 0, 10, 10), Red);
    constexpr std::uint16_t First = 100;
    constexpr int Levels = 60;
    for (int i = 0; i < Levels; ++i) {
        const auto id = std::uint16_t(First + i);
        // Sprite 100 holds 101, and so on up to 159, whose child is shape 1. This gives 60 nested
        // placements, each at depth 1.
        const std::uint16_t child = i + 1 < Levels ? std::uint16_t(id + 1) : 1;
        model::PlaceObject tag = placeAt(1, child, QTransform::fromScale(100, 100));
        // Each level multiplies every channel by 30000/256, about 117, adds 30000 to red and
        // subtracts 30000 from green.
        tag.colorTransform = model::ColorTransform{30000, 30000, 30000, 30000, 30000, -30000, 0, 0};
        b.addSprite(id, {{tag}});
    }
    b.setRoot({{placeAt(1, First)}});
    const QImage image = render(b.build());
    // The square at the origin, grown 100^60 times, covers the stage, and its
    // colour terms saturate: red gains, green loses, blue stays 0.
    EXPECT_TRUE(near(image, 0, 0, Red));
    EXPECT_TRUE(near(image, 199, 99, Red));
}
