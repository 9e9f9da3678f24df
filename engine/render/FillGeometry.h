#pragma once

#include "model/Shape.h"

#include <QBrush>

class QPainter;

namespace engine::render {

// Fills one fill path with the painter's current transform. Paths made of
// very many contours (traced artwork) are filled as groups of contours that
// do not overlap, long straight outlines in bands of rows (see fillInBands);
// everything else as the path itself.
// 'groups' are the fill's contour groups (see buildContourGroups), kept by
// the caller.
void fillShapePath(QPainter& painter, const model::FillPath& fill, const QBrush& brush,
                   const std::vector<QPainterPath>& groups);

// The plain way, kept as the reference the grouped way is checked against.
void fillShapePathPlain(QPainter& painter, const model::FillPath& fill, const QBrush& brush);

// The contours of a path with very many of them split into groups that do
// not overlap (anti-aliased, such groups fill many times faster than the one
// path does); empty when the path is better filled directly.
std::vector<QPainterPath> buildContourGroups(const QPainterPath& path);

} // namespace engine::render
