/*
 * Turns a shape's fill style into a Qt brush in shape twips, passing every colour through the
 * colour transform. A gradient becomes a Qt linear or radial gradient over a fixed square of
 * ±16384 gradient units, and the fill's matrix places that square. Its stops are first forced into
 * strictly rising positions, and linear-light ones are resampled because Qt interpolates in sRGB.
 * Bitmap fills and gradients without stops give no brush.
 */
#include "FillBrush.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {

// The gradient square runs from -16384 to 16384 in gradient units.
constexpr double GradientHalf = 16384.0;

// These are the standard sRGB transfer curves, one for each direction, on channels in 0..1.
double toLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double toSrgb(double c)
{
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

QColor mixLinearLight(const QColor& a, const QColor& b, double t)
{
    // Colour channels blend in linear light and alpha blends straight; t 0 gives a and t 1 gives
    // b.
    auto mix = [t](double x, double y) { return toSrgb(toLinear(x) + (toLinear(y) - toLinear(x)) * t); };
    return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                            float(mix(a.blueF(), b.blueF())), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QGradient::Spread spreadOf(model::SpreadMode mode)
{
    switch (mode) {
    case model::SpreadMode::Reflect: return QGradient::ReflectSpread;
    case model::SpreadMode::Repeat: return QGradient::RepeatSpread;
    case model::SpreadMode::Pad: break;
    }
    return QGradient::PadSpread;
}

} // namespace

QGradientStops gradientStops(const model::Gradient& gradient, const model::ColorTransform& cx)
{
    QGradientStops stops;
    stops.reserve(gradient.stops.size());
    double previous = -1.0;
    for (const model::GradientStop& stop : gradient.stops) {
        // Qt wants strictly rising positions; equal ratios make a hard edge.
        const double position = std::min(1.0, std::max(stop.ratio / 255.0, previous + 1e-5));
        // Only the cap at 1 can leave a stop that is not above the previous one; for example,
        // ratios 255 and 255 both give 1.0, and the second is dropped.
        if (position <= previous)
            continue;
        stops.append({position, toQColor(cx.apply(stop.color))});
        previous = position;
    }
    if (gradient.interpolation != model::InterpolationMode::LinearRgb || stops.size() < 2)
        return stops;

    // Qt blends in sRGB only: sample each span in linear light instead.
    constexpr int Steps = 8;
    QGradientStops fine;
    // Each span gives eight samples, from its start up to but not including its end; a span 0..0.5
    // yields 0, 0.0625 and so on up to 0.4375.
    for (qsizetype i = 0; i + 1 < stops.size(); ++i) {
        const auto& [p0, c0] = stops[i];
        const auto& [p1, c1] = stops[i + 1];
        for (int s = 0; s < Steps; ++s) {
            const double t = double(s) / Steps;
            fine.append({p0 + (p1 - p0) * t, mixLinearLight(c0, c1, t)});
        }
    }
    // The last stop, which no span sampled, closes the list.
    fine.append(stops.last());
    return fine;
}

QColor toQColor(model::Rgba c)
{
    return QColor(c.r, c.g, c.b, c.a);
}

std::optional<QBrush> fillBrush(const model::FillStyle& fill, const model::ColorTransform& cx)
{
    switch (fill.kind) {
    case model::FillKind::Solid: return QBrush(toQColor(cx.apply(fill.color)));
    case model::FillKind::Bitmap: return std::nullopt;
    case model::FillKind::LinearGradient:
    case model::FillKind::RadialGradient:
    case model::FillKind::FocalGradient: break;
    }
    // Only gradient kinds get here, and their stops are worked out afresh on every call.
    return fillBrush(fill, cx, gradientStops(fill.gradient, cx));
}

std::optional<QBrush> fillBrush(const model::FillStyle& fill, const model::ColorTransform& cx,
                                const QGradientStops& stops)
{
    switch (fill.kind) {
    case model::FillKind::Solid: return QBrush(toQColor(cx.apply(fill.color)));
    case model::FillKind::Bitmap: return std::nullopt;
    case model::FillKind::LinearGradient:
    case model::FillKind::RadialGradient:
    case model::FillKind::FocalGradient: break;
    }
    if (stops.isEmpty())
        return std::nullopt;
    // A gradient squeezed to nothing cannot be inverted for sampling; its
    // visible colour is the outer end.
    if (stops.size() == 1 || std::abs(fill.matrix.determinant()) < 1e-12)
        return QBrush(stops.last().second);

    QBrush brush;
    if (fill.kind == model::FillKind::LinearGradient) {
        QLinearGradient gradient(-GradientHalf, 0, GradientHalf, 0);
        gradient.setStops(stops);
        gradient.setSpread(spreadOf(fill.gradient.spread));
        brush = QBrush(gradient);
    } else {
        // The focus is a fraction of the radius along x, clamped to -1..1; a focal point of 0.5
        // puts it at 8192 units.
        const double focal = fill.kind == model::FillKind::FocalGradient
            ? std::clamp(fill.gradient.focalPoint, -1.0, 1.0) * GradientHalf
            : 0.0;
        QRadialGradient gradient(QPointF(0, 0), GradientHalf, QPointF(focal, 0));
        gradient.setStops(stops);
        gradient.setSpread(spreadOf(fill.gradient.spread));
        brush = QBrush(gradient);
    }
    // The same matrix maps gradient units to shape twips for both linear and radial gradients.
    brush.setTransform(fill.matrix);
    return brush;
}

} // namespace engine::render
