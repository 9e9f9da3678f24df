#pragma once

#include "ShapeEdge.h"

namespace engine::model {

// Turns a group's edge list into closed fill contours per fill style and
// stroke sub-paths per line style.
ShapeLayer buildShapeLayer(const ShapeGroup& group, bool nonZeroWinding);

} // namespace engine::model
