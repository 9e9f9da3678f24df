/*
 * Turns a parsed morph into a drawable shape for one placement ratio by blending every start value
 * toward its end value. `build` maps the 16-bit ratio to a fraction t in [0, 1]. It then blends
 * the bounds, asks each morph fill and line style for its style at t, and pairs start and end
 * edges by position into one `ShapeGroup`. That group becomes a single layer through
 * `buildShapeLayer`. The helpers at the top do the per-value blending: colour channels, matrices
 * and points are each rounded back to their stored types.
 */
#include "MorphShape.h"

#include "ShapePathBuilder.h"

#include <algorithm>
#include <cmath>

namespace engine::model {
namespace {

double mix(double a, double b, double t)
{
    // Linear blend: t = 0 gives a, t = 1 gives b, and t = 0.25 from 10 to 30 gives 15.
    return a + (b - a) * t;
}

std::uint8_t mix8(std::uint8_t a, std::uint8_t b, double t)
{
    // Rounds the blend to the nearest integer and keeps it within a byte. For example, 200 to 255
    // at t = 0.5 gives 227.5, which becomes 228.
    return static_cast<std::uint8_t>(std::clamp(std::lround(mix(a, b, t)), 0L, 255L));
}

Rgba mixColor(Rgba a, Rgba b, double t)
{
    return Rgba{mix8(a.r, b.r, t), mix8(a.g, b.g, t), mix8(a.b, b.b, t), mix8(a.a, b.a, t)};
}

QTransform mixMatrix(const QTransform& a, const QTransform& b, double t)
{
    // Blends each of the six affine entries separately. Rotations therefore pass through the
    // straight-line average of the two matrices, not through an angle in between.
    return QTransform(mix(a.m11(), b.m11(), t), mix(a.m12(), b.m12(), t), mix(a.m21(), b.m21(), t),
                      mix(a.m22(), b.m22(), t), mix(a.dx(), b.dx(), t), mix(a.dy(), b.dy(), t));
}

// Rounded to whole twips, so that edges which meet at both ends still meet
// in between and the contour linking keeps working.
TwipPoint mixPoint(TwipPoint a, TwipPoint b, double t)
{
    return TwipPoint{std::int32_t(std::lround(mix(a.x, b.x, t))), std::int32_t(std::lround(mix(a.y, b.y, t)))};
}

// A straight edge paired with a curve bends through its own midpoint.
TwipPoint controlOf(const ShapeEdge& e)
{
    if (e.curved)
        return e.control;
    // Sums in 64 bits so two coordinates near the int32 limits cannot overflow before halving.
    return TwipPoint{std::int32_t((std::int64_t(e.from.x) + e.to.x) / 2),
                     std::int32_t((std::int64_t(e.from.y) + e.to.y) / 2)};
}

} // namespace

FillStyle MorphFillStyle::at(double t) const
{
    FillStyle out;
    out.kind = kind;
    out.color = mixColor(startColor, endColor, t);
    out.matrix = mixMatrix(startMatrix, endMatrix, t);
    // Spread, interpolation and the bitmap settings below do not morph; the start and end share
    // them.
    out.gradient.spread = spread;
    out.gradient.interpolation = interpolation;
    out.gradient.focalPoint = mix(startFocalPoint, endFocalPoint, t);
    out.gradient.stops.reserve(stops.size());
    for (const MorphGradientStop& s : stops)
        out.gradient.stops.push_back({mix8(s.startRatio, s.endRatio, t), mixColor(s.startColor, s.endColor, t)});
    out.bitmapId = bitmapId;
    out.bitmapRepeats = bitmapRepeats;
    out.bitmapSmoothed = bitmapSmoothed;
    return out;
}

LineStyle MorphLineStyle::at(double t) const
{
    // Caps, joins and flags are copied unchanged from `fixed`; only the width and colours are
    // blended.
    LineStyle out = fixed;
    // For example, widths 20 and 40 at t = 0.5 give 30 twips.
    out.width = static_cast<std::uint16_t>(std::lround(mix(startWidth, endWidth, t)));
    out.color = mixColor(startColor, endColor, t);
    // For a line drawn with a fill, `color` mirrors that fill: its solid colour, or else its first
    // gradient stop. A gradient with no stops leaves the blended start and end colours, which the
    // reader does not fill in for such lines.
    if (fill) {
        out.fill = fill->at(t);
        if (out.fill->kind == FillKind::Solid)
            out.color = out.fill->color;
        else if (!out.fill->gradient.stops.empty())
            out.color = out.fill->gradient.stops.front().color;
    }
    return out;
}

std::shared_ptr<const Shape> MorphShape::build(std::uint16_t ratio) const
{
    // Maps 0..65535 onto 0..1, so a ratio of 32768 gives t ≈ 0.50001.
    const double t = ratio / 65535.0;
    const QRectF bounds(QPointF(mix(startBounds.left(), endBounds.left(), t), mix(startBounds.top(), endBounds.top(), t)),
                           QPointF(mix(startBounds.right(), endBounds.right(), t),
                                   mix(startBounds.bottom(), endBounds.bottom(), t)));

    ShapeGroup group;
    group.fills.reserve(fills.size());
    for (const MorphFillStyle& f : fills)
        group.fills.push_back(f.at(t));
    group.lines.reserve(lines.size());
    for (const MorphLineStyle& l : lines)
        group.lines.push_back(l.at(t));

    // Edges pair by index, so any surplus edges in the longer list are dropped.
    const std::size_t count = std::min(startEdges.size(), endEdges.size());
    group.edges.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ShapeEdge& a = startEdges[i];
        // An edge that selects no fill and no line is not drawn. It is still counted, so the edges
        // after it stay paired with their partners.
        if (!a.fill0 && !a.fill1 && !a.line)
            continue;
        const ShapeEdge& b = endEdges[i];
        ShapeEdge e = a;
        e.from = mixPoint(a.from, b.from, t);
        e.to = mixPoint(a.to, b.to, t);
        // A curve at either end makes the pair curved. A straight partner supplies its midpoint as
        // the control point, so it stays a straight line.
        e.curved = a.curved || b.curved;
        if (e.curved)
            e.control = mixPoint(controlOf(a), controlOf(b), t);
        group.edges.push_back(e);
    }
    Shape::Layers layers;
    // With no drawable edges the shape has no layers but still carries the blended bounds.
    if (!group.edges.empty())
        layers.push_back(buildShapeLayer(group, false));
    // Built here already: the tween asks for this ratio to draw it now.
    auto shape = std::make_shared<Shape>(id, [layers = std::move(layers)](ProblemLog&) mutable { return std::move(layers); });
    shape->bounds = bounds;
    return shape;
}

} // namespace engine::model
