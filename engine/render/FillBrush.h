#pragma once

#include "model/Color.h"
#include "model/Shape.h"

#include <QBrush>

#include <optional>

namespace engine::render {

// The brush that paints a fill style in shape coordinates (twips) through a
// colour transform; empty for fills this renderer does not draw (bitmaps
// until they are supported, gradients without stops).
std::optional<QBrush> fillBrush(const model::FillStyle& fill, const model::ColorTransform& cx);
// The same with the gradient's stops worked out already (see gradientStops),
// which drawing keeps from frame to frame.
std::optional<QBrush> fillBrush(const model::FillStyle& fill, const model::ColorTransform& cx,
                                const QGradientStops& stops);

// A gradient's colours through 'cx' as Qt stops: strictly rising positions,
// and linear-light gradients sampled finely since Qt blends in sRGB only.
QGradientStops gradientStops(const model::Gradient& gradient, const model::ColorTransform& cx);

QColor toQColor(model::Rgba c);

} // namespace engine::render
