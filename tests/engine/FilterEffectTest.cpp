// Filters on premultiplied images: each one's pixels worked out from its
// definition (centre, edge, reach), inner/knockout/hidden-source variants,
// the reach each filter adds, and the fast blur against the plain one.
#include "PixelChecks.h"
#include "render/BoxBlur.h"
#include "render/FilterEffect.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <random>

using namespace engine::model;
using namespace engine::render;

namespace {

// A transparent image with one opaque square of colour 'fill' at 'square'.
QImage squareImage(QSize size, QRect square, QRgb fill = qRgba(0, 0, 255, 255))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            image.setPixel(x, y, fill);
    return image;
}

testing::AssertionResult near(const QImage& image, int x, int y, QRgb want, int tolerance = 1)
{
    return florvane::test::storedPixelNear(image, x, y, want, tolerance);
}

constexpr QRgb Blue = qRgba(0, 0, 255, 255);
constexpr QRgb Black = qRgba(0, 0, 0, 255);
constexpr QRgb Clear = qRgba(0, 0, 0, 0);

} // namespace

TEST(BoxBlur, FastMatchesThePlainLoop)
{
    // The fast blur rounds its vertical passes by a multiply-high (up to one
    // above the exact rounding) and runs its horizontal passes first, so it
    // may differ from the plain loop by a little per pass, but only rarely
    // and never by leaving colour above alpha. Horizontal passes alone round
    // exactly.
    std::mt19937 random(7);
    struct Case {
        int channels, width, height, radiusX, radiusY, passes;
    };
    for (const Case c : {Case{4, 37, 23, 3, 5, 1}, Case{4, 40, 30, 8, 8, 3}, Case{1, 50, 9, 12, 0, 2},
                         Case{1, 9, 50, 0, 30, 1}, Case{4, 5, 5, 20, 20, 2}, Case{4, 300, 4, 140, 1, 1},
                         Case{1, 41, 7, 200, 0, 3}}) {
        std::vector<std::uint8_t> fast(std::size_t(c.width) * c.height * c.channels);
        for (std::size_t i = 0; i < fast.size(); i += c.channels) {
            // Premultiplied pixels: colour never above alpha.
            const std::uint8_t alpha = std::uint8_t(random() % 4 == 0 ? 0 : random());
            fast[i + c.channels - 1] = alpha;
            for (int k = 0; k + 1 < c.channels; ++k)
                fast[i + k] = std::uint8_t(alpha ? random() % (alpha + 1) : 0);
        }
        std::vector<std::uint8_t> plain = fast;
        boxBlur({fast.data(), c.width, c.height, c.width * c.channels, c.channels}, c.radiusX, c.radiusY, c.passes);
        boxBlurReference({plain.data(), c.width, c.height, c.width * c.channels, c.channels}, c.radiusX, c.radiusY,
                         c.passes);
        int worst = 0;
        double total = 0;
        bool premultiplied = true;
        for (std::size_t i = 0; i < fast.size(); ++i) {
            const int diff = std::abs(int(fast[i]) - int(plain[i]));
            worst = std::max(worst, diff);
            total += diff;
            if (c.channels == 4 && i % 4 != 3 && fast[i] > fast[i - i % 4 + 3])
                premultiplied = false;
        }
        const std::string what = std::to_string(c.channels) + " channels, radius " + std::to_string(c.radiusX) + "x"
            + std::to_string(c.radiusY) + ", " + std::to_string(c.passes) + " passes";
        EXPECT_LE(worst, c.radiusY == 0 ? 0 : 2 * c.passes) << what;
        EXPECT_LT(total / double(fast.size()), 0.5) << what;
        EXPECT_TRUE(premultiplied) << what;
    }
}

TEST(BlurFilter, CentreEdgeAndReachFollowTheBox)
{
    // Blur 8 gives a box of 9 pixels (radius 4); one pass. The square spans
    // x 20..59, tall enough that rows near its middle see only the
    // horizontal blur.
    QImage image = squareImage({80, 80}, {20, 0, 40, 80});
    applyFilter(image, BlurFilter{8, 0, 1}, 1.0);
    const int y = 40;
    EXPECT_TRUE(near(image, 40, y, Blue));                              // centre
    EXPECT_TRUE(near(image, 20, y, qRgba(0, 0, 142, 142)));             // edge: 5 of 9
    EXPECT_TRUE(near(image, 16, y, qRgba(0, 0, 28, 28)));               // reach: 1 of 9
    EXPECT_TRUE(near(image, 15, y, Clear, 0));                          // past the reach
    EXPECT_TRUE(near(image, 63, y, qRgba(0, 0, 28, 28)));
    EXPECT_TRUE(near(image, 64, y, Clear, 0));
}

TEST(BlurFilter, AmountsScaleWithTheView)
{
    // At twice the size the 8-pixel blur is 16 device pixels: radius 8.
    QImage image = squareImage({100, 10}, {40, 0, 20, 10});
    applyFilter(image, BlurFilter{8, 0, 1}, 2.0);
    EXPECT_TRUE(near(image, 32, 5, qRgba(0, 0, 15, 15)));
    EXPECT_TRUE(near(image, 31, 5, Clear, 0));
    EXPECT_EQ(filterReach(BlurFilter{8, 8, 3}, 2.0), QMargins(24, 24, 24, 24));
}

TEST(DropShadowFilter, OffsetShadowAndItsVariants)
{
    // A hard shadow (no blur) 10 pixels to the right of a 20-pixel square.
    const QRect square(10, 10, 20, 20);
    struct Case {
        const char* what;
        bool inner, knockout, composite;
        QRgb inside, insideNearLeft, right; // at (20,20), (12,20), (35,20)
    };
    const Case cases[] = {
        {"outer", false, false, true, Blue, Blue, Black},
        {"outer knockout", false, true, true, Clear, Clear, Black},
        {"outer, object hidden", false, false, false, Black, Clear, Black},
        // The inner shadow falls where the square's outside, moved right,
        // covers it: a 10-pixel band along the left edge.
        {"inner", true, false, true, Blue, Black, Clear},
        {"inner knockout", true, true, true, Clear, Black, Clear},
    };
    for (const Case& c : cases) {
        QImage image = squareImage({50, 40}, square);
        applyFilter(image, DropShadowFilter{{0, 0, 0, 255}, 0, 0, 0, 10, 1, c.inner, c.knockout, c.composite, 1}, 1.0);
        EXPECT_TRUE(near(image, 20, 20, c.inside)) << c.what;
        EXPECT_TRUE(near(image, 12, 20, c.insideNearLeft)) << c.what;
        EXPECT_TRUE(near(image, 35, 20, c.right)) << c.what;
        EXPECT_TRUE(near(image, 5, 20, Clear)) << c.what;
    }
}

TEST(DropShadowFilter, AngleAndDistanceGiveTheOffset)
{
    // Angle pi/2 points down (stage y grows downwards).
    QImage image = squareImage({40, 60}, {10, 10, 20, 20});
    applyFilter(image, DropShadowFilter{{255, 0, 0, 128}, 0, 0, 3.14159265 / 2, 10, 1, false, false, true, 1}, 1.0);
    EXPECT_TRUE(near(image, 20, 35, qRgba(128, 0, 0, 128)));
    EXPECT_TRUE(near(image, 35, 20, Clear, 0));
    EXPECT_EQ(filterReach(DropShadowFilter{{}, 0, 0, 3.14159265 / 2, 10, 1, false, false, true, 1}, 1.0),
              QMargins(0, 0, 0, 10));
}

TEST(GlowFilter, StrengthScalesTheBlurredAlpha)
{
    // Glow 5 -> radius 2, one pass; strength 2. One pixel out from the left
    // edge the horizontal box sees 2 of 5 covered pixels (vertical sees all).
    QImage image = squareImage({60, 60}, {20, 0, 20, 60});
    applyFilter(image, GlowFilter{{0, 255, 0, 255}, 5, 5, 2, false, false, true, 1}, 1.0);
    EXPECT_TRUE(near(image, 19, 30, qRgba(0, 204, 0, 204)));
    EXPECT_TRUE(near(image, 18, 30, qRgba(0, 102, 0, 102)));
    EXPECT_TRUE(near(image, 17, 30, Clear, 0));
    EXPECT_TRUE(near(image, 30, 30, Blue));
    // An inner glow darkens inside the edge and leaves the outside empty.
    QImage inner = squareImage({60, 60}, {20, 0, 20, 60});
    applyFilter(inner, GlowFilter{{0, 255, 0, 255}, 5, 5, 1, true, false, true, 1}, 1.0);
    // At the edge pixel the inverted alpha covers 2 of 5: green at 102 over blue.
    EXPECT_TRUE(near(inner, 20, 30, qRgba(0, 102, 153, 255)));
    EXPECT_TRUE(near(inner, 30, 30, Blue));
    EXPECT_TRUE(near(inner, 19, 30, Clear, 0));
    EXPECT_EQ(filterReach(GlowFilter{{}, 5, 5, 1, true, false, true, 1}, 1.0), QMargins());
}

TEST(BevelFilter, LightOnTheLitSideShadowOnTheOther)
{
    // Angle 0, distance 2, no blur: the light comes from the left, so the left
    // edge inside takes the highlight and the right edge the shadow.
    const QRect square(10, 10, 20, 20);
    const Rgba shadow{0, 0, 0, 255};
    const Rgba highlight{255, 255, 255, 255};
    QImage inner = squareImage({40, 40}, square);
    applyFilter(inner, BevelFilter{shadow, highlight, 0, 0, 0, 2, 1, true, false, true, false, 1}, 1.0);
    EXPECT_TRUE(near(inner, 10, 20, qRgba(255, 255, 255, 255)));
    EXPECT_TRUE(near(inner, 29, 20, Black));
    EXPECT_TRUE(near(inner, 20, 20, Blue));
    EXPECT_TRUE(near(inner, 8, 20, Clear, 0));

    // A gradient bevel looks the same difference up in its gradient: white at
    // 0 (lit), clear in the middle, black at 255.
    QImage gradient = squareImage({40, 40}, square);
    GradientBevelFilter g;
    g.stops = {{0, {255, 255, 255, 255}}, {128, {0, 0, 0, 0}}, {255, {0, 0, 0, 255}}};
    g.distance = 2;
    g.inner = true;
    applyFilter(gradient, g, 1.0);
    EXPECT_TRUE(near(gradient, 10, 20, qRgba(255, 255, 255, 255)));
    EXPECT_TRUE(near(gradient, 29, 20, Black));
    EXPECT_TRUE(near(gradient, 20, 20, Blue));
}

TEST(GradientGlowFilter, CoverageIndexesTheGradient)
{
    // Radius 2 again: coverage 2/5 (102) one pixel out, 1/5 (51) two out. The
    // gradient runs from clear to opaque red, so alpha follows the coverage.
    GradientGlowFilter f;
    f.stops = {{0, {255, 0, 0, 0}}, {255, {255, 0, 0, 255}}};
    f.blurX = 5;
    f.passes = 1;
    QImage image = squareImage({60, 10}, {20, 0, 20, 10});
    applyFilter(image, f, 1.0);
    EXPECT_TRUE(near(image, 19, 5, qRgba(102, 0, 0, 102)));
    EXPECT_TRUE(near(image, 18, 5, qRgba(51, 0, 0, 51)));
    EXPECT_TRUE(near(image, 30, 5, Blue));
}

TEST(ConvolutionFilter, KernelEdgesAndAlpha)
{
    // Taking the left neighbour moves the picture one pixel right.
    QImage image = squareImage({10, 10}, {2, 2, 3, 3}, qRgba(0, 255, 0, 255));
    ConvolutionFilter shift{3, 3, 1, 0, {0, 0, 0, 1, 0, 0, 0, 0, 0}, {255, 0, 0, 255}, false, false};
    applyFilter(image, shift, 1.0);
    EXPECT_TRUE(near(image, 5, 3, qRgba(0, 255, 0, 255)));
    EXPECT_TRUE(near(image, 2, 3, Clear));
    // Without clamping, what lies past the left edge is the default colour.
    EXPECT_TRUE(near(image, 0, 5, qRgba(255, 0, 0, 255)));

    // Preserving alpha blurs colour only; the divisor and bias apply per channel.
    QImage half(3, 1, QImage::Format_ARGB32_Premultiplied);
    half.setPixel(0, 0, qRgba(0, 0, 0, 255));
    half.setPixel(1, 0, qRgba(0, 0, 0, 255));
    half.setPixel(2, 0, qRgba(255, 255, 255, 255));
    applyFilter(half, ConvolutionFilter{3, 1, 3, 10, {1, 1, 1}, {}, true, true}, 1.0);
    EXPECT_TRUE(near(half, 1, 0, qRgba(95, 95, 95, 255)));
}

TEST(ColorMatrixFilter, WorksOnStraightColourAndClamps)
{
    // Swap red and blue, halve alpha, push green past the top.
    ColorMatrixFilter f;
    f.matrix = {0, 0, 1, 0, 0, 0, 1, 0, 0, 300, 1, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0};
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.setPixel(0, 0, qPremultiply(qRgba(200, 10, 40, 200)));
    applyFilter(image, f, 1.0);
    EXPECT_TRUE(near(image, 0, 0, qPremultiply(qRgba(40, 255, 200, 100))));
}

TEST(FilterReach, ChainsAddUpAndInnerEffectsStayInside)
{
    const FilterList chain{BlurFilter{4, 10, 2}, GlowFilter{{}, 6, 6, 1, false, false, true, 1},
                           DropShadowFilter{{}, 0, 0, 3.14159265, 5, 1, false, false, true, 1},
                           BevelFilter{{}, {}, 2, 2, 0, 3, 1, true, false, true, false, 1},
                           ColorMatrixFilter{}};
    // Blur: 2x2 horizontally, 5x2 vertically; glow 3; shadow 5 to the left.
    EXPECT_EQ(filterListReach(chain, 1.0), QMargins(4 + 3 + 5, 10 + 3, 4 + 3, 10 + 3));
    // Hostile amounts stay bounded.
    const QMargins huge = filterReach(BlurFilter{60000, 60000, 31}, 100.0);
    EXPECT_LE(huge.left(), 255 * 31);
}
