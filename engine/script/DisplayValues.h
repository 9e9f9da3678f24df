#pragma once

// The display values scripts hand around as plain objects (flash.geom's
// Matrix, ColorTransform, Rectangle and Point, or any object with their
// fields), read into the engine's own types, and blend modes by name.

#include "Value.h"
#include "io/FilterKind.h"
#include "model/Color.h"

#include <QPoint>
#include <QRect>
#include <QTransform>

#include <optional>

namespace engine::script {

class Vm;

// a, b, c, d, tx, ty (pixels); a missing field keeps the identity's value.
// The identity when 'v' is no object or a field is not a finite number.
QTransform matrixOf(Vm& vm, Value v);
// The multipliers and offsets of a ColorTransform; missing ones are those
// that change nothing.
model::ColorTransform colourTransformOf(Vm& vm, Value v);
// x, y, width and height, rounded to whole pixels.
QRect rectangleOf(Vm& vm, Value v);
// x and y, rounded to whole pixels.
QPoint pointOf(Vm& vm, Value v);
// A blend mode by the name scripts use ("multiply") or its number (1 to
// 14); none for anything else.
std::optional<io::BlendMode> blendModeOf(Vm& vm, Value v);

} // namespace engine::script
