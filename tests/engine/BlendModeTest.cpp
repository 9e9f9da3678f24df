// Blend modes on premultiplied colour: each mode's result for chosen backdrop
// and source colours, worked out by hand from the mode's formula.
#include "render/BlendMode.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace engine::render;

namespace {

struct Case {
    BlendMode mode;
    QRgb backdrop;
    QRgb source;
    QRgb want;
};

std::string describe(QRgb c)
{
    return std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," + std::to_string(qBlue(c)) + ","
        + std::to_string(qAlpha(c));
}

constexpr QRgb Backdrop = qRgba(200, 100, 50, 255);
constexpr QRgb Source = qRgba(100, 200, 250, 255);

} // namespace

TEST(BlendMode, EachModeFollowsItsFormula)
{
    const Case cases[] = {
        // Both opaque: the separable formulas on 0..1 values.
        {BlendMode::Normal, Backdrop, Source, Source},
        {BlendMode::Layer, Backdrop, Source, Source},
        {BlendMode::Multiply, Backdrop, Source, qRgba(78, 78, 49, 255)},     // s*d
        {BlendMode::Screen, Backdrop, Source, qRgba(222, 222, 251, 255)},    // s+d-s*d
        {BlendMode::Lighten, Backdrop, Source, qRgba(200, 200, 250, 255)},   // max
        {BlendMode::Darken, Backdrop, Source, qRgba(100, 100, 50, 255)},     // min
        {BlendMode::Difference, Backdrop, Source, qRgba(100, 100, 200, 255)}, // |s-d|
        {BlendMode::Add, Backdrop, Source, qRgba(255, 255, 255, 255)},       // min(1, s+d)
        {BlendMode::Subtract, Backdrop, Source, qRgba(100, 0, 0, 255)},      // max(0, d-s)
        {BlendMode::Invert, Backdrop, Source, qRgba(55, 155, 205, 255)},     // 1-d
        // Overlay picks by the backdrop, hard light by the source:
        // 2sd below the half, 1-2(1-s)(1-d) above it.
        {BlendMode::Overlay, Backdrop, Source, qRgba(188, 157, 98, 255)},
        {BlendMode::Hardlight, Backdrop, Source, qRgba(157, 188, 247, 255)},
        // Alpha keeps the backdrop by the source's alpha; erase by its inverse.
        {BlendMode::Alpha, Backdrop, qRgba(0, 0, 0, 128), qRgba(100, 50, 25, 128)},
        {BlendMode::Erase, Backdrop, qRgba(0, 0, 0, 128), qRgba(100, 50, 25, 127)},
        // Half-covering source over an opaque backdrop: s + d(1-sa).
        {BlendMode::Normal, qRgba(0, 0, 200, 255), qRgba(64, 0, 0, 128), qRgba(64, 0, 100, 255)},
        // Where the backdrop is empty the source shows as it is...
        {BlendMode::Multiply, qRgba(0, 0, 0, 0), qRgba(64, 32, 0, 128), qRgba(64, 32, 0, 128)},
        {BlendMode::Darken, qRgba(0, 0, 0, 0), Source, Source},
        // ...and where the source is empty the backdrop stays.
        {BlendMode::Screen, Backdrop, qRgba(0, 0, 0, 0), Backdrop},
        {BlendMode::Difference, Backdrop, qRgba(0, 0, 0, 0), Backdrop},
        {BlendMode::Invert, Backdrop, qRgba(0, 0, 0, 0), Backdrop},
        // Invert by a half-covering source goes half way: d + (1-2d)*sa.
        {BlendMode::Invert, qRgba(255, 0, 100, 255), qRgba(0, 0, 0, 128), qRgba(127, 128, 128, 255)},
        // Multiply of two half-transparent colours:
        // sc*dc + sc(1-da) + dc(1-sa), alpha sa+da-sa*da.
        {BlendMode::Multiply, qRgba(100, 0, 0, 128), qRgba(0, 100, 0, 128), qRgba(50, 50, 0, 192)},
    };
    for (const Case& c : cases) {
        const QRgb got = blendPixel(c.backdrop, c.source, c.mode);
        const int diff = std::max({std::abs(qRed(got) - qRed(c.want)), std::abs(qGreen(got) - qGreen(c.want)),
                                   std::abs(qBlue(got) - qBlue(c.want)), std::abs(qAlpha(got) - qAlpha(c.want))});
        EXPECT_LE(diff, 1) << "mode " << int(c.mode) << ": " << describe(c.backdrop) << " under "
                           << describe(c.source) << " gave " << describe(got) << ", want " << describe(c.want);
    }
}

TEST(BlendMode, UnknownValuesDrawAsNormal)
{
    for (int value : {0, 15, 100, 255})
        EXPECT_EQ(engine::io::blendModeFromStored(std::uint8_t(value)), BlendMode::Normal) << value;
    EXPECT_EQ(engine::io::blendModeFromStored(14), BlendMode::Hardlight);
    EXPECT_EQ(engine::io::blendModeFromStored(2), BlendMode::Layer);
}

TEST(BlendMode, AlphaAndEraseActOnTheWholeLayer)
{
    // A 4x1 layer; the source covers its middle two pixels only.
    QImage layer(4, 1, QImage::Format_ARGB32_Premultiplied);
    layer.fill(qRgba(0, 200, 0, 255));
    QImage source(2, 1, QImage::Format_ARGB32_Premultiplied);
    source.fill(qRgba(0, 0, 0, 255));
    QImage alpha = layer;
    blendImage(alpha, source, {1, 0}, BlendMode::Alpha);
    EXPECT_EQ(alpha.pixel(0, 0), qRgba(0, 0, 0, 0));
    EXPECT_EQ(alpha.pixel(1, 0), qRgba(0, 200, 0, 255));
    EXPECT_EQ(alpha.pixel(3, 0), qRgba(0, 0, 0, 0));
    QImage erase = layer;
    blendImage(erase, source, {1, 0}, BlendMode::Erase);
    EXPECT_EQ(erase.pixel(0, 0), qRgba(0, 200, 0, 255));
    EXPECT_EQ(qAlpha(erase.pixel(2, 0)), 0);
}
