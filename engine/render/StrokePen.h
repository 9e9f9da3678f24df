#pragma once

#include "model/Color.h"
#include "model/Shape.h"

#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <optional>

namespace engine::render {

// The pen for a line style drawn through 'shapeToDevice'. The width is worked
// out in device pixels (never below one, so hairlines stay visible) and the
// pen is cosmetic, so a squashed object does not squash its outline.
// 'stageScale' is the stage's pixels per stage pixel, which is all that still
// scales a stroke that ignores the object's scaling.
std::optional<QPen> strokePen(const model::LineStyle& line, const model::ColorTransform& cx,
                              const QTransform& shapeToDevice, double stageScale);

// The same pen's width, caps and joins without a brush, for strokes painted
// by other means.
QPen strokeGeometry(const model::LineStyle& line, const QTransform& shapeToDevice, double stageScale);

// The area the pen covers along 'path' (shape twips), in shape twips, so that
// a bitmap fill can paint it through the same transform.
QPainterPath strokeArea(const QPainterPath& path, const QPen& pen, const QTransform& shapeToDevice);

} // namespace engine::render
