#pragma once

#include "model/Shape.h"

#include <QBrush>

class QPainter;

namespace engine::render {

// Fills one fill path with the painter's current transform. Paths made of
// very many contours (traced artwork) are filled as groups of contours that
// do not overlap; everything else as the path itself.
void fillShapePath(QPainter& painter, const model::FillPath& fill, const QBrush& brush);

// The plain way, kept as the reference the grouped way is checked against.
void fillShapePathPlain(QPainter& painter, const model::FillPath& fill, const QBrush& brush);

// The groups used for 'fill', built on first use; empty when the path is
// better filled directly.
const std::vector<QPainterPath>& contourGroups(const model::FillPath& fill);

} // namespace engine::render
