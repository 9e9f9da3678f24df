/*
 * Applies bitmap filters in place to a premultiplied ARGB32 image in device pixels, and tells
 * callers how far a filter list reaches past the image, how coarsely blurred layers may be drawn
 * and what the filters cost. Shadows and glows, plain or gradient, shift and box-blur the image's
 * alpha on a padded plane, colour it and combine it pixel by pixel with the source according to
 * side, knockout and source compositing. Bevels compare the blurred alpha at two points along the
 * light's direction. Convolution and colour-matrix filters work on unpremultiplied channels.
 * Radii, passes and offsets are clamped before use, and oversized convolutions are skipped.
 */
#include "FilterEffect.h"

#include "BoxBlur.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace engine::render {
namespace {

// Bounds on what a movie can ask for, in device pixels; beyond these the
// effect is cut, never the memory grown.
constexpr int MaxBlurRadius = 255;
// offsetOf clamps each axis of an offset to this many device pixels.
constexpr double MaxOffset = 2048;
// A blur at least this wide (a radius in device pixels) hides detail finer
// than a box of DetailRadius: layers under it may be drawn that coarsely.
constexpr double MinSoftRadius = 16;
constexpr double DetailRadius = 8;
// Convolutions larger than this cost too much per pixel and are passed over.
constexpr int MaxConvolutionCells = 1024;

// Reach is radius times passes, so 0 passes reach no pixels; counts above 31 are cut to 31.
int passesOf(int passes)
{
    return std::clamp(passes, 0, 31);
}

// The angle is in radians and the distance is scaled per axis into device pixels, then clamped and
// rounded; non-finite input gives no offset. For example, angle 0, distance 4 and scale 2 give (8,
// 0).
QPoint offsetOf(double angle, double distance, FilterScale scale)
{
    if (!std::isfinite(angle) || !std::isfinite(distance))
        return {};
    const double x = std::clamp(std::cos(angle) * distance * scale.x, -MaxOffset, MaxOffset);
    const double y = std::clamp(std::sin(angle) * distance * scale.y, -MaxOffset, MaxOffset);
    if (!std::isfinite(x) || !std::isfinite(y))
        return {};
    return {int(std::lround(x)), int(std::lround(y))};
}

// The reach is how far the blur spreads in total; for example, radius 3 with 2 passes reaches 6
// pixels.
struct BlurSize {
    int radiusX = 0;
    int radiusY = 0;
    int passes = 0;

    int reachX() const { return radiusX * passes; }
    int reachY() const { return radiusY * passes; }
};

BlurSize blurSize(double blurX, double blurY, int passes, FilterScale scale)
{
    return {blurRadius(blurX, scale.x), blurRadius(blurY, scale.y), passesOf(passes)};
}

// The margins an effect adds around the image are the blur reach on every side plus the offset on
// the side it points to. For example, reach 6 and offset (4, -2) give left 6, top 8, right 10 and
// bottom 6.
QMargins outerReach(const BlurSize& blur, QPoint offset)
{
    return {blur.reachX() + std::max(0, -offset.x()), blur.reachY() + std::max(0, -offset.y()),
            blur.reachX() + std::max(0, offset.x()), blur.reachY() + std::max(0, offset.y())};
}

// A bevel lights one side and shades the opposite one, so the offset counts on all four sides.
QMargins symmetricReach(const BlurSize& blur, QPoint offset)
{
    const int x = blur.reachX() + std::abs(offset.x());
    const int y = blur.reachY() + std::abs(offset.y());
    return {x, y, x, y};
}

// The image's alpha moved by 'offset' and blurred, on a plane padded by
// 'pad' pixels on every side so that the blur sees what lies past the image
// edge: nothing, or everything when the alpha is inverted for inner effects.
class AlphaField {
public:
    // The plane starts as the fill: 0, or 255 when inverted, so an inner effect sees solid alpha
    // outside the object. Pixels shifted off the padded plane are dropped.
    AlphaField(const QImage& image, QPoint offset, const BlurSize& blur, bool inverted, int pad)
        : m_width(image.width() + 2 * pad), m_height(image.height() + 2 * pad), m_pad(pad),
          m_values(std::size_t(m_width) * m_height, inverted ? 255 : 0)
    {
        for (int y = 0; y < image.height(); ++y) {
            const int ty = y + offset.y() + pad;
            if (ty < 0 || ty >= m_height)
                continue;
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int tx = x + offset.x() + pad;
                if (tx < 0 || tx >= m_width)
                    continue;
                const int a = qAlpha(row[x]);
                m_values[std::size_t(ty) * m_width + tx] = std::uint8_t(inverted ? 255 - a : a);
            }
        }
        // The whole padded plane is blurred in place, so values near the image edge mix with the
        // padding.
        boxBlur({m_values.data(), m_width, m_height, m_width, 1}, blur.radiusX, blur.radiusY, blur.passes);
    }

    // The value over image pixel (x, y); outside the padded plane, the fill.
    int at(int x, int y) const
    {
        x += m_pad;
        y += m_pad;
        // Reads past the padded plane take the nearest edge value.
        x = std::clamp(x, 0, m_width - 1);
        y = std::clamp(y, 0, m_height - 1);
        return m_values[std::size_t(y) * m_width + x];
    }

private:
    int m_width;
    int m_height;
    int m_pad;
    std::vector<std::uint8_t> m_values;
};

// Scales a 0..255 value by the strength, treating a negative strength as 0, and clamps the result;
// for example, 200 at strength 2 gives 255.
int strengthened(int value, double strength)
{
    return std::clamp(int(std::lround(value * std::max(0.0, strength))), 0, 255);
}

// A straight colour at 'amount' (0..255) of its own alpha, premultiplied.
QRgb tinted(model::Rgba c, int amount)
{
    // The +127 rounds the division; for example, alpha 255 at amount 128 gives a = 128.
    const int a = (c.a * amount + 127) / 255;
    return qRgba((c.r * a + 127) / 255, (c.g * a + 127) / 255, (c.b * a + 127) / 255, a);
}

QRgb scaled(QRgb p, int factor) // factor 0..255
{
    auto s = [factor](int v) { return (v * factor + 127) / 255; };
    return qRgba(s(qRed(p)), s(qGreen(p)), s(qBlue(p)), s(qAlpha(p)));
}

// This is premultiplied source-over: top plus bottom scaled by what top leaves uncovered. The min
// keeps rounding from passing 255.
QRgb over(QRgb top, QRgb bottom)
{
    const int keep = 255 - qAlpha(top);
    auto o = [keep](int t, int b) { return std::min(255, t + (b * keep + 127) / 255); };
    return qRgba(o(qRed(top), qRed(bottom)), o(qGreen(top), qGreen(bottom)), o(qBlue(top), qBlue(bottom)),
                 o(qAlpha(top), qAlpha(bottom)));
}

// Where an effect goes relative to the object.
enum class Side { Outer, Inner, Full };

// Knockout keeps only the effect outside the source (outer, full) or inside it (inner); with
// compositeSource false the source pixel is left out of the result.
struct Composite {
    Side side = Side::Outer;
    bool knockout = false;
    bool compositeSource = true;
};

// Puts the effect colour 'effect' of one pixel together with the source pixel.
QRgb combine(QRgb source, QRgb effect, const Composite& how)
{
    const int sa = qAlpha(source);
    // Outer effects go under the source, full effects go over it, and inner effects are masked by
    // the source's alpha before going over it.
    switch (how.side) {
    case Side::Outer:
        if (how.knockout)
            return scaled(effect, 255 - sa);
        return how.compositeSource ? over(source, effect) : effect;
    case Side::Inner: {
        const QRgb inside = scaled(effect, sa);
        if (how.knockout || !how.compositeSource)
            return inside;
        return over(inside, source);
    }
    case Side::Full:
        if (how.knockout)
            return scaled(effect, 255 - sa);
        return how.compositeSource ? over(effect, source) : effect;
    }
    return source;
}

template <typename EffectAt>
void compose(QImage& image, const Composite& how, EffectAt effectAt)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = combine(row[x], effectAt(x, y), how);
    }
}

void shadowLike(QImage& image, model::Rgba color, const BlurSize& blur, QPoint offset, double strength,
                const Composite& how)
{
    const bool inner = how.side == Side::Inner;
    // The pad covers the blur reach plus the larger offset axis, so the blur near the image edge
    // works on fill rather than on shifted-out data.
    const int pad = std::max(blur.reachX(), blur.reachY()) + std::max(std::abs(offset.x()), std::abs(offset.y()));
    const AlphaField field(image, offset, blur, inner, pad);
    compose(image, how, [&](int x, int y) { return tinted(color, strengthened(field.at(x, y), strength)); });
}

// 256 premultiplied colours along the gradient stops.
std::array<QRgb, 256> gradientTable(const std::vector<model::GradientStop>& stops)
{
    // The table starts zeroed, so an empty stop list gives transparent colours everywhere.
    std::array<QRgb, 256> table{};
    if (stops.empty())
        return table;
    for (int i = 0; i < 256; ++i) {
        std::size_t next = 0;
        // Finds the first stop at or past i. For example, with stops at 0 and 255 and i = 64, next
        // is 1 and the colour is a 64/255 mix of the two.
        while (next < stops.size() && stops[next].ratio < i)
            ++next;
        model::Rgba c;
        if (next == 0) {
            c = stops.front().color;
        } else if (next == stops.size()) {
            c = stops.back().color;
        } else {
            const auto& a = stops[next - 1];
            const auto& b = stops[next];
            const int span = b.ratio - a.ratio;
            // Two stops at the same ratio give t = 1, which is the later stop's colour.
            const double t = span <= 0 ? 1.0 : double(i - a.ratio) / span;
            auto mix = [t](int u, int v) { return std::uint8_t(std::lround(u + (v - u) * t)); };
            c = {mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b),
                 mix(a.color.a, b.color.a)};
        }
        table[i] = tinted(c, 255);
    }
    return table;
}

Composite compositeOf(bool inner, bool onTop, bool knockout, bool compositeSource)
{
    // Inner takes precedence; onTop makes a non-inner effect Full.
    return {inner ? Side::Inner : (onTop ? Side::Full : Side::Outer), knockout, compositeSource};
}

// Highlight minus shadow at a pixel, -255..255: the blurred alpha ahead of the
// pixel along the light's direction against the one behind it.
struct BevelField {
    AlphaField field;
    QPoint offset;

    int at(int x, int y) const
    {
        // For example, with offset (2, 0), a pixel that has the shape to its right and empty space
        // to its left reads positive, which is a highlight.
        return field.at(x + offset.x(), y + offset.y()) - field.at(x - offset.x(), y - offset.y());
    }
};

BevelField bevelField(const QImage& image, const BlurSize& blur, QPoint offset)
{
    // Samples fall up to one offset away on either side of each pixel, and the pad covers that
    // plus a further offset and the blur reach.
    const int pad = std::max(blur.reachX(), blur.reachY()) + 2 * std::max(std::abs(offset.x()), std::abs(offset.y()));
    return {AlphaField(image, {}, blur, false, pad), offset};
}

void apply(QImage& image, const model::DropShadowFilter& f, FilterScale scale)
{
    shadowLike(image, f.color, blurSize(f.blurX, f.blurY, f.passes, scale), offsetOf(f.angle, f.distance, scale),
               f.strength, compositeOf(f.inner, false, f.knockout, f.compositeSource));
}

void apply(QImage& image, const model::GlowFilter& f, FilterScale scale)
{
    shadowLike(image, f.color, blurSize(f.blurX, f.blurY, f.passes, scale), {}, f.strength,
               compositeOf(f.inner, false, f.knockout, f.compositeSource));
}

void apply(QImage& image, const model::BlurFilter& f, FilterScale scale)
{
    // The box blur runs over all four channels of the image itself.
    boxBlur(planeOf(image), blurRadius(f.blurX, scale.x), blurRadius(f.blurY, scale.y), passesOf(f.passes));
}

void apply(QImage& image, const model::BevelFilter& f, FilterScale scale)
{
    const BevelField bevel = bevelField(image, blurSize(f.blurX, f.blurY, f.passes, scale),
                                        offsetOf(f.angle, f.distance, scale));
    compose(image, compositeOf(f.inner, f.onTop, f.knockout, f.compositeSource), [&](int x, int y) {
        const int lit = bevel.at(x, y);
        return lit >= 0 ? tinted(f.highlightColor, strengthened(lit, f.strength))
                        : tinted(f.shadowColor, strengthened(-lit, f.strength));
    });
}

void apply(QImage& image, const model::GradientGlowFilter& f, FilterScale scale)
{
    const auto table = gradientTable(f.stops);
    const BlurSize blur = blurSize(f.blurX, f.blurY, f.passes, scale);
    const QPoint offset = offsetOf(f.angle, f.distance, scale);
    const Composite how = compositeOf(f.inner, f.onTop, f.knockout, f.compositeSource);
    const int pad = std::max(blur.reachX(), blur.reachY()) + std::max(std::abs(offset.x()), std::abs(offset.y()));
    const AlphaField field(image, offset, blur, how.side == Side::Inner, pad);
    // The index is the strengthened alpha, so no coverage picks table[0] and full coverage picks
    // table[255].
    compose(image, how, [&](int x, int y) { return table[strengthened(field.at(x, y), f.strength)]; });
}

void apply(QImage& image, const model::GradientBevelFilter& f, FilterScale scale)
{
    const auto table = gradientTable(f.stops);
    const BevelField bevel = bevelField(image, blurSize(f.blurX, f.blurY, f.passes, scale),
                                        offsetOf(f.angle, f.distance, scale));
    // The middle of the gradient is the flat face; highlights run towards 0.
    compose(image, compositeOf(f.inner, f.onTop, f.knockout, f.compositeSource), [&](int x, int y) {
        // lit runs from -strength to strength. Flat areas map to 128, lit = 1 maps to 0, and lit =
        // -1 maps to 256, which is clamped to 255.
        const double lit = bevel.at(x, y) * std::max(0.0, f.strength) / 255.0;
        return table[std::clamp(int(std::lround(128.0 - lit * 128.0)), 0, 255)];
    });
}

struct Straight {
    float r, g, b, a;
};

Straight straight(QRgb p)
{
    // Channels are unpremultiplied into 0..255 floats.
    const QRgb s = qUnpremultiply(p);
    return {float(qRed(s)), float(qGreen(s)), float(qBlue(s)), float(qAlpha(s))};
}

QRgb premultiplied(float r, float g, float b, float a)
{
    // Non-finite results become 0 before clamping.
    auto c = [](float v) { return std::isfinite(v) ? std::clamp(int(std::lround(v)), 0, 255) : 0; };
    return qPremultiply(qRgba(c(r), c(g), c(b), c(a)));
}

void apply(QImage& image, const model::ConvolutionFilter& f, FilterScale)
{
    // Empty kernels, kernels over 1024 cells, or matrices whose size differs from rows times
    // columns leave the image unchanged.
    if (f.columns <= 0 || f.rows <= 0 || f.columns * f.rows > MaxConvolutionCells
        || f.matrix.size() != std::size_t(f.columns) * f.rows)
        return;
    // Reads come from a copy, so pixels already written do not feed their neighbours.
    const QImage source = image.copy();
    // A zero or non-finite divisor counts as 1.
    const float divisor = f.divisor == 0 || !std::isfinite(f.divisor) ? 1.0f : f.divisor;
    const Straight outside{float(f.defaultColor.r), float(f.defaultColor.g), float(f.defaultColor.b),
                           float(f.defaultColor.a)};
    auto sample = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= source.width() || y >= source.height()) {
            // Outside the image a sample is the default colour, unless clamp is set, in which case
            // it repeats the nearest edge pixel.
            if (!f.clamp)
                return outside;
            x = std::clamp(x, 0, source.width() - 1);
            y = std::clamp(y, 0, source.height() - 1);
        }
        return straight(reinterpret_cast<const QRgb*>(source.constScanLine(y))[x]);
    };
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            Straight sum{0, 0, 0, 0};
            for (int j = 0; j < f.rows; ++j) {
                for (int i = 0; i < f.columns; ++i) {
                    const float m = f.matrix[std::size_t(j) * f.columns + i];
                    // The kernel is centred by integer halves: 3 columns span x-1 to x+1, and 4
                    // columns span x-2 to x+1.
                    const Straight s = sample(x + i - f.columns / 2, y + j - f.rows / 2);
                    sum.r += m * s.r;
                    sum.g += m * s.g;
                    sum.b += m * s.b;
                    sum.a += m * s.a;
                }
            }
            // preserveAlpha keeps the pixel's own alpha and skips the divisor and bias for that
            // channel.
            const float alpha = f.preserveAlpha ? float(qAlpha(row[x])) : sum.a / divisor + f.bias;
            row[x] = premultiplied(sum.r / divisor + f.bias, sum.g / divisor + f.bias, sum.b / divisor + f.bias, alpha);
        }
    }
}

void apply(QImage& image, const model::ColorMatrixFilter& f, FilterScale)
{
    const auto& m = f.matrix;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const Straight s = straight(row[x]);
            // Row r of the 4×5 matrix works on 0..255 channels, and its fifth entry is an offset
            // on the same scale.
            auto channel = [&](int r) {
                return m[r * 5] * s.r + m[r * 5 + 1] * s.g + m[r * 5 + 2] * s.b + m[r * 5 + 3] * s.a + m[r * 5 + 4];
            };
            row[x] = premultiplied(channel(0), channel(1), channel(2), channel(3));
        }
    }
}

} // namespace

int blurRadius(double amount, double scale)
{
    // The radius is half the scaled blur width, truncated and capped at 255; for example, blur 5
    // at scale 2 gives 5. Non-finite or non-positive widths give 0.
    const double width = amount * scale;
    if (!std::isfinite(width) || width <= 0)
        return 0;
    return std::min(MaxBlurRadius, int(width / 2));
}

QMargins filterReach(const model::Filter& filter, FilterScale scale)
{
    // Inner effects stay inside the object, and filters without blur, such as convolution and
    // colour matrix, add no margin.
    return std::visit(
        [scale](const auto& f) -> QMargins {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, model::BlurFilter>) {
                return outerReach(blurSize(f.blurX, f.blurY, f.passes, scale), {});
            } else if constexpr (std::is_same_v<F, model::DropShadowFilter>) {
                if (f.inner)
                    return {};
                return outerReach(blurSize(f.blurX, f.blurY, f.passes, scale), offsetOf(f.angle, f.distance, scale));
            } else if constexpr (std::is_same_v<F, model::GlowFilter>) {
                return f.inner ? QMargins() : outerReach(blurSize(f.blurX, f.blurY, f.passes, scale), {});
            } else if constexpr (std::is_same_v<F, model::BevelFilter> || std::is_same_v<F, model::GradientBevelFilter>) {
                if (f.inner)
                    return {};
                return symmetricReach(blurSize(f.blurX, f.blurY, f.passes, scale), offsetOf(f.angle, f.distance, scale));
            } else if constexpr (std::is_same_v<F, model::GradientGlowFilter>) {
                if (f.inner)
                    return {};
                return outerReach(blurSize(f.blurX, f.blurY, f.passes, scale), offsetOf(f.angle, f.distance, scale));
            } else {
                return {};
            }
        },
        filter);
}

QMargins filterListReach(const model::FilterList& filters, FilterScale scale)
{
    QMargins total;
    for (const model::Filter& filter : filters)
        total += filterReach(filter, scale);
    return total;
}

QSizeF blurredDetail(const model::FilterList& filters, double scale)
{
    QSizeF widest(0, 0);
    for (const model::Filter& filter : filters) {
        const auto* blur = std::get_if<model::BlurFilter>(&filter);
        // Any filter other than a blur, or a blur with no passes, needs full detail, which is (1,
        // 1).
        if (!blur || passesOf(blur->passes) == 0)
            return {1, 1};
        widest = widest.expandedTo(QSizeF(blurRadius(blur->blurX, scale), blurRadius(blur->blurY, scale)));
    }
    // Boxes 2r + 1 wide: the coarser box then spans what the full one did.
    const auto along = [](double radius) {
        // For example, radius 16 gives 17/33, about 0.52; radii under 16 keep full detail.
        return radius >= MinSoftRadius ? (2 * DetailRadius + 1) / (2 * radius + 1) : 1.0;
    };
    return {along(widest.width()), along(widest.height())};
}

double filterListWork(const model::FilterList& filters)
{
    // This is a relative cost starting at 1 for the object itself. A convolution adds its cell
    // count, or 0 when it is skipped; a colour matrix adds 1; every other filter adds two per pass
    // plus two, so a blur with 3 passes adds 8.
    double work = 1;
    for (const model::Filter& filter : filters) {
        work += std::visit(
            [](const auto& f) -> double {
                using F = std::decay_t<decltype(f)>;
                if constexpr (std::is_same_v<F, model::ConvolutionFilter>) {
                    const double cells = double(f.columns) * f.rows;
                    return cells <= MaxConvolutionCells ? cells : 0.0;
                } else if constexpr (std::is_same_v<F, model::ColorMatrixFilter>) {
                    return 1;
                } else {
                    // Each pass blurs across and down; then the result is
                    // composed with the object's own pixels.
                    return 2.0 * std::max(1, passesOf(f.passes)) + 2;
                }
            },
            filter);
    }
    return work;
}

void applyFilter(QImage& image, const model::Filter& filter, FilterScale scale)
{
    // Pixels are read as premultiplied QRgb, so null images and other formats are left untouched.
    if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    std::visit([&](const auto& f) { apply(image, f, scale); }, filter);
}

void applyFilters(QImage& image, const model::FilterList& filters, FilterScale scale)
{
    // Filters run in list order, each on the previous one's result.
    for (const model::Filter& filter : filters)
        applyFilter(image, filter, scale);
}

} // namespace engine::render
