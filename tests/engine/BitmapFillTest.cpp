// Bitmap fills and placed bitmaps drawn from fixture movies: tiling,
// clamping at the edges, smoothing, colour transforms and alpha.
#include "MediaTags.h"
#include "PixelChecks.h"
#include "SwfWriter.h"
#include "model/MovieLoader.h"
#include "render/StageRenderer.h"
#include "stage/Stage.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace florvane::test;
using namespace florvane::test::media;

namespace {

constexpr Color Background{10, 20, 30, 255};

// 2 x 2: red, green on top; blue, white below.
std::vector<std::uint8_t> quadBitmap(std::uint16_t id)
{
    return lossless(id, 5, 2, 2, {0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 255, 255});
}

// Each bitmap pixel 10 screen pixels wide, origin at the stage's corner.
const QTransform TenPixelsEach = QTransform::fromScale(200, 200);

struct Scene {
    std::uint8_t fillType = 0x40;
    std::uint16_t bitmapId = 1;
    QTransform fillMatrix = TenPixelsEach;
    QRect shapePixels{0, 0, 60, 60};
    std::optional<std::array<int, 4>> multiply{};
    std::optional<std::array<int, 4>> add{};
    std::vector<std::uint8_t> bitmapTag = quadBitmap(1);
    int bitmapTagCode = 20;
};

QImage render(const QByteArray& file)
{
    return engine::Stage(engine::model::loadMovie(file)).renderImage({200, 100});
}

QImage renderScene(const Scene& s)
{
    SwfWriter w(8, 200, 100);
    w.backgroundColor(Background);
    w.rawTag(s.bitmapTagCode, s.bitmapTag, true);
    ShapeDesc shape(3);
    FillDesc fill;
    fill.type = s.fillType;
    fill.bitmapId = s.bitmapId;
    fill.matrix = s.fillMatrix;
    const int f = shape.addFill(fill);
    const QRect r = s.shapePixels;
    shape.rectangle(r.x() * 20, r.y() * 20, r.width() * 20, r.height() * 20, f);
    w.defineShape(2, shape);
    Placement p;
    p.depth = 1;
    p.character = 2;
    p.colorMultiply = s.multiply;
    p.colorAdd = s.add;
    w.place(p);
    w.showFrame();
    w.end();
    return render(w.toBytes());
}

// Smoothed fills scaled up ten times blend up to a tenth of the neighbours in.
constexpr int SmoothTolerance = 30;

testing::AssertionResult near(const QImage& image, int x, int y, Color want, int tolerance = 3)
{
    return pixelNear(image, x, y, want, tolerance);
}

constexpr Color Red{255, 0, 0, 255};
constexpr Color Green{0, 255, 0, 255};
constexpr Color Blue{0, 0, 255, 255};
constexpr Color White{255, 255, 255, 255};

// Points inside the 60 x 60 shape, away from pixel seams, and the colour each
// fill type gives there.
struct FillCase {
    const char* name;
    std::uint8_t type;
    std::vector<std::pair<QPoint, Color>> expected;
    int tolerance = 3;
};

void PrintTo(const FillCase& c, std::ostream* os)
{
    *os << c.name;
}

class BitmapFillModeTest : public testing::TestWithParam<FillCase> {};

TEST_P(BitmapFillModeTest, PaintsTheImageWhereTheMatrixPutsIt)
{
    Scene s;
    s.fillType = GetParam().type;
    const QImage image = renderScene(s);
    for (const auto& [point, colour] : GetParam().expected)
        EXPECT_TRUE(near(image, point.x(), point.y(), colour, GetParam().tolerance)) << GetParam().name;
    EXPECT_TRUE(near(image, 100, 50, Background)) << "drawn outside the shape";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BitmapFillModeTest,
    testing::Values(
        // Repeating: the 20 x 20 image comes round again every 20 pixels.
        FillCase{"RepeatingSmoothed", 0x40, {{{5, 5}, Red}, {{15, 5}, Green}, {{25, 5}, Red}, {{35, 35}, White},
                                             {{45, 35}, Blue}}, SmoothTolerance},
        FillCase{"RepeatingHard", 0x42, {{{5, 5}, Red}, {{9, 5}, Red}, {{10, 5}, Green}, {{21, 21}, Red},
                                         {{55, 55}, White}}},
        // Clipped: past the image the edge pixels carry on.
        FillCase{"ClippedSmoothed", 0x41, {{{5, 5}, Red}, {{45, 5}, Green}, {{5, 45}, Blue}, {{45, 45}, White},
                                           {{55, 15}, White}, {{1, 1}, Red}}, SmoothTolerance},
        FillCase{"ClippedHard", 0x43, {{{9, 9}, Red}, {{10, 9}, Green}, {{58, 2}, Green}, {{2, 58}, Blue},
                                       {{58, 58}, White}}}),
    [](const testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

TEST(BitmapFillTest, SmoothingBlendsNeighboursAndHardFillsDoNot)
{
    // Scaled up 10 times, the pixel column at 10 sits where red meets green:
    // a smoothed fill mixes them there, a hard one shows one of them pure.
    Scene smooth;
    smooth.fillType = 0x40;
    const QColor mixed = renderScene(smooth).pixelColor(10, 5);
    EXPECT_GT(mixed.red(), 40);
    EXPECT_GT(mixed.green(), 40);
    Scene hard;
    hard.fillType = 0x42;
    const QColor pure = renderScene(hard).pixelColor(10, 5);
    EXPECT_TRUE(pure.red() == 0 || pure.green() == 0) << pure.red() << "," << pure.green();
}

TEST(BitmapFillTest, ClippedFillOverExactlyItsImage)
{
    // The common case of an imported picture: no edge to carry on.
    Scene s;
    s.fillType = 0x41;
    s.shapePixels = QRect(0, 0, 20, 20);
    const QImage image = renderScene(s);
    // Smoothing near the edge must not wrap the far side of the image in.
    EXPECT_TRUE(near(image, 1, 1, Red, 8));
    EXPECT_TRUE(near(image, 3, 3, Red, SmoothTolerance));
    EXPECT_TRUE(near(image, 18, 18, White, 8));
    EXPECT_TRUE(near(image, 25, 5, Background));
}

TEST(BitmapFillTest, ColourTransformActsOnTheImagePixels)
{
    Scene s;
    s.fillType = 0x42;
    s.multiply = std::array<int, 4>{0, 256, 128, 256};
    s.add = std::array<int, 4>{40, 0, 0, 0};
    const QImage image = renderScene(s);
    EXPECT_TRUE(near(image, 5, 5, {40, 0, 0, 255}));
    EXPECT_TRUE(near(image, 15, 5, {40, 255, 0, 255}));
    EXPECT_TRUE(near(image, 15, 15, {40, 255, 127, 255}));
}

TEST(BitmapFillTest, AlphaTransformBlendsWithTheBackground)
{
    Scene s;
    s.fillType = 0x42;
    s.multiply = std::array<int, 4>{256, 256, 256, 128};
    const QImage image = renderScene(s);
    EXPECT_TRUE(near(image, 5, 5, {132, 10, 15, 255}));
}

TEST(BitmapFillTest, TranslucentBitmapIsBlendedOnce)
{
    // Half-transparent red stored premultiplied (128, 0, 0, 128): over the
    // background it must give 128 + background / 2, not a darker red from
    // premultiplying twice.
    Scene s;
    s.fillType = 0x42;
    s.bitmapTagCode = 36;
    s.bitmapTag = lossless(1, 5, 1, 1, {128, 128, 0, 0});
    const QImage image = renderScene(s);
    EXPECT_TRUE(near(image, 5, 5, {133, 10, 15, 255}));
}

TEST(BitmapFillTest, MissingBitmapDrawsNothing)
{
    Scene s;
    s.bitmapId = 0xFFFF;
    const QImage image = renderScene(s);
    EXPECT_TRUE(near(image, 5, 5, Background));
    EXPECT_TRUE(near(image, 45, 45, Background));
}

TEST(BitmapFillTest, RotatedRepeatingFill)
{
    // Turned a quarter round about the stage corner and moved right by the
    // image's height: bitmap (x, y) lands on screen (20 - y, x) in tens.
    Scene s;
    s.fillType = 0x42;
    s.fillMatrix = TenPixelsEach * QTransform(0, 1, -1, 0, 400, 0);
    const QImage image = renderScene(s);
    EXPECT_TRUE(near(image, 15, 5, Red));
    EXPECT_TRUE(near(image, 5, 5, Blue));
    EXPECT_TRUE(near(image, 15, 15, Green));
    EXPECT_TRUE(near(image, 5, 15, White));
}

TEST(BitmapFillTest, PlacedBitmapDrawsItsRectangle)
{
    SwfWriter w(8, 200, 100);
    w.backgroundColor(Background);
    w.rawTag(20, quadBitmap(1), true);
    Placement p;
    p.character = 1;
    p.matrix = QTransform::fromScale(10, 10) * QTransform::fromTranslate(1000, 0);
    p.colorMultiply = std::array<int, 4>{256, 256, 0, 256};
    w.place(p);
    w.showFrame();
    w.end();
    const QImage image = render(w.toBytes());
    EXPECT_TRUE(near(image, 55, 5, Red, SmoothTolerance));
    EXPECT_TRUE(near(image, 65, 15, {255, 255, 0, 255}, SmoothTolerance));
    EXPECT_TRUE(near(image, 55, 15, {0, 0, 0, 255}, SmoothTolerance));
    EXPECT_TRUE(near(image, 45, 5, Background));
    EXPECT_TRUE(near(image, 75, 5, Background));
}

} // namespace

TEST(BitmapFillTest, StrokeFilledWithABitmap)
{
    // A DefineShape4 line 20 pixels wide along y = 50 whose LINESTYLE2 fill
    // is the 2 x 2 bitmap repeated, 10 pixels per bitmap pixel, unsmoothed:
    // its upper half shows the red/green row, its lower half blue/white.
    SwfWriter w(8, 200, 100);
    w.backgroundColor(Background);
    w.rawTag(20, quadBitmap(1), true);
    ShapeDesc shape(4);
    FillDesc fill;
    fill.type = 0x42;
    fill.bitmapId = 1;
    fill.matrix = TenPixelsEach;
    LineDesc line;
    line.width = 400;
    line.startCap = 2; // square ends keep the corners full
    line.endCap = 2;
    line.fill = fill;
    const int l = shape.addLine(line);
    shape.styleChange(QPoint(0, 1000), std::nullopt, std::nullopt, l);
    shape.lineTo(4000, 1000);
    w.defineShape(2, shape);
    w.place({.depth = 1, .character = 2});
    w.showFrame();
    w.end();
    const QImage image = render(w.toBytes());
    EXPECT_TRUE(near(image, 5, 45, Red));
    EXPECT_TRUE(near(image, 15, 45, Color{0, 255, 0, 255}));
    EXPECT_TRUE(near(image, 25, 55, Color{0, 0, 255, 255}));
    EXPECT_TRUE(near(image, 35, 55, Color{255, 255, 255, 255}));
    EXPECT_TRUE(near(image, 5, 35, Background));
    EXPECT_TRUE(near(image, 5, 65, Background));
}
