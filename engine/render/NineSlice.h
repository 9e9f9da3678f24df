#pragma once

#include <QRectF>
#include <QTransform>

#include <array>
#include <optional>

namespace engine::render {

// One of the nine parts of an object drawn with a scaling grid: the part of
// the object's own space it shows, the rectangle it fills in its parent's
// space, and the matrix taking the first onto the second.
struct SlicePiece {
    QRectF source; // object space, twips
    QRectF target; // parent space
    QTransform matrix;
};

// The nine parts for an object of 'bounds' (its own space) with the grid
// 'grid' placed through 'matrix'. Corners keep their size, the edges stretch
// along their length and the centre both ways; when the object is drawn
// smaller than its corners, they shrink together. No pieces when the matrix
// rotates or skews, or when the grid leaves no centre inside the bounds:
// then the object scales as a whole.
std::optional<std::array<SlicePiece, 9>> nineSlices(const QRectF& bounds, const QRectF& grid,
                                                    const QTransform& matrix);

} // namespace engine::render
