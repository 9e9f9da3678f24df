/*
 * Builds the QPen that draws a shape's line style on the device. strokePen takes the brush from
 * the line's fill through fillBrush, or else from its colour through the colour transform, and
 * then adds the width, caps and joins from strokeGeometry. strokeGeometry works the width out from
 * the shape-to-device transform, because the pen is cosmetic and Qt then reads its width in device
 * pixels. strokeArea uses that same pen to trace the stroke's outline on the device and maps the
 * outline back into shape twips.
 */
#include "StrokePen.h"

#include "FillBrush.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {

// Only the line's start cap reaches the pen. Round, and any value the switch does not list, falls
// out of the switch to RoundCap.
Qt::PenCapStyle capOf(model::CapStyle cap)
{
    switch (cap) {
    case model::CapStyle::None: return Qt::FlatCap;
    case model::CapStyle::Square: return Qt::SquareCap;
    case model::CapStyle::Round: break;
    }
    return Qt::RoundCap;
}

// Round, and any value the switch does not list, falls out of the switch to RoundJoin.
Qt::PenJoinStyle joinOf(model::JoinStyle join)
{
    switch (join) {
    case model::JoinStyle::Bevel: return Qt::BevelJoin;
    case model::JoinStyle::Miter: return Qt::MiterJoin;
    case model::JoinStyle::Round: break;
    }
    return Qt::RoundJoin;
}

} // namespace

std::optional<QPen> strokePen(const model::LineStyle& line, const model::ColorTransform& cx,
                              const QTransform& shapeToDevice, double stageScale)
{
    std::optional<QBrush> brush = line.fill ? fillBrush(*line.fill, cx) : QBrush(toQColor(cx.apply(line.color)));
    // When the fill gives no brush, there is no pen, so the stroke is not drawn at all.
    if (!brush)
        return std::nullopt;
    QPen pen = strokeGeometry(line, shapeToDevice, stageScale);
    pen.setBrush(*brush);
    return pen;
}

QPainterPath strokeArea(const QPainterPath& path, const QPen& pen, const QTransform& shapeToDevice)
{
    bool invertible = false;
    const QTransform deviceToShape = shapeToDevice.inverted(&invertible);
    // A transform that cannot be inverted, such as one scaled to zero, gives an empty area,
    // because the outline could not be carried back.
    if (!invertible)
        return {};
    // The pen is cosmetic (its width in device pixels), so the outline is
    // traced on the device and carried back.
    QPainterPathStroker stroker(pen);
    return deviceToShape.map(stroker.createStroke(shapeToDevice.map(path)));
}

QPen strokeGeometry(const model::LineStyle& line, const QTransform& shapeToDevice, double stageScale)
{
    // Device pixels per twip along each axis of the shape.
    const double scaleX = std::hypot(shapeToDevice.m11(), shapeToDevice.m12());
    const double scaleY = std::hypot(shapeToDevice.m21(), shapeToDevice.m22());
    // Both scalings ignored: only the stage's scale is left, and there are 20 twips to a pixel.
    // Only one ignored: the other axis's scale is used. Neither: the root mean square of the two.
    // For example, scaleX 0.1 and scaleY 0.05 give sqrt((0.01 + 0.0025) / 2), about 0.079 pixels
    // per twip, so a 40-twip line is about 3.2 pixels wide.
    double scale;
    if (line.noHorizontalScale && line.noVerticalScale)
        scale = stageScale / 20.0;
    else if (line.noHorizontalScale)
        scale = scaleY;
    else if (line.noVerticalScale)
        scale = scaleX;
    else
        scale = std::sqrt((scaleX * scaleX + scaleY * scaleY) / 2);
    // std::max also turns a NaN width into 1, because the comparison with NaN is false.
    const double width = std::max(1.0, line.width * scale);

    // A width that is still infinite, from a degenerate transform, falls back to one pixel.
    QPen pen(Qt::NoBrush, std::isfinite(width) ? width : 1.0);
    pen.setCosmetic(true);
    pen.setCapStyle(capOf(line.startCap));
    pen.setJoinStyle(joinOf(line.join));
    // The miter limit matters only for miter joins. It is kept at one or more.
    if (line.join == model::JoinStyle::Miter)
        pen.setMiterLimit(std::max(1.0, line.miterLimitFactor));
    return pen;
}

} // namespace engine::render
