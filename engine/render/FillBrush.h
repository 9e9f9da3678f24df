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

QColor toQColor(model::Rgba c);

} // namespace engine::render
