/*
 * Splits an object drawn with a scaling grid into nine pieces, each with its own axis-aligned
 * matrix. nineSlices first checks that the placement only scales and translates, then clips the
 * grid to the bounds and maps the bounds' corners through the matrix. splitAxis divides each axis
 * into three source spans and the matching target spans. Each piece then pairs one source column
 * and row with their targets.
 */
#include "NineSlice.h"

#include <algorithm>
#include <cmath>

namespace engine::render {
namespace {

// The three spans of one axis in source and target: the two outer ones keep
// their length unless the whole target is shorter than both together.
struct Axis {
    std::array<double, 4> source;
    std::array<double, 4> target;
};

Axis splitAxis(double low, double high, double gridLow, double gridHigh, double targetLow, double targetHigh)
{
    const double before = gridLow - low;
    const double after = high - gridHigh;
    const double length = targetHigh - targetLow;
    const double outer = before + after;
    // Corners shrink only when they do not fit. Source 0..100 with grid 20..80, put into a target
    // 30 long, gives outer 40, shrink 0.75 and target edges 0, 15, 15, 30, which leaves the centre
    // no width.
    const double shrink = outer > std::abs(length) && outer > 0 ? std::abs(length) / outer : 1.0;
    // A mirrored axis runs its target backwards: a target from 100 to 0 gives edges 100, 80, 20,
    // 0.
    const double sign = length < 0 ? -1.0 : 1.0;
    return {{low, gridLow, gridHigh, high},
            {targetLow, targetLow + sign * before * shrink, targetHigh - sign * after * shrink, targetHigh}};
}

QRectF between(double x0, double x1, double y0, double y1)
{
    // Spans of a mirrored axis arrive reversed, so the rectangle is normalised to keep its width
    // and height positive.
    return QRectF(QPointF(std::min(x0, x1), std::min(y0, y1)), QPointF(std::max(x0, x1), std::max(y0, y1)));
}

} // namespace

std::optional<std::array<SlicePiece, 9>> nineSlices(const QRectF& bounds, const QRectF& grid,
                                                    const QTransform& matrix)
{
    if (matrix.m12() != 0 || matrix.m21() != 0 || matrix.m11() == 0 || matrix.m22() == 0)
        return std::nullopt;
    const QRectF centre = grid.intersected(bounds);
    if (centre.width() <= 0 || centre.height() <= 0)
        return std::nullopt;
    // Where the bounds land in the parent, edges kept in their own order so
    // that a mirrored object stays mirrored.
    const QPointF topLeft = matrix.map(bounds.topLeft());
    const QPointF bottomRight = matrix.map(bounds.bottomRight());
    const Axis x = splitAxis(bounds.left(), bounds.right(), centre.left(), centre.right(), topLeft.x(),
                             bottomRight.x());
    const Axis y = splitAxis(bounds.top(), bounds.bottom(), centre.top(), centre.bottom(), topLeft.y(),
                             bottomRight.y());
    std::array<SlicePiece, 9> pieces;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            SlicePiece& piece = pieces[row * 3 + column];
            const double sx0 = x.source[column], sx1 = x.source[column + 1];
            const double sy0 = y.source[row], sy1 = y.source[row + 1];
            const double tx0 = x.target[column], tx1 = x.target[column + 1];
            const double ty0 = y.target[row], ty1 = y.target[row + 1];
            piece.source = between(sx0, sx1, sy0, sy1);
            piece.target = between(tx0, tx1, ty0, ty1);
            // A zero-width source span keeps scale 1 instead of dividing by zero. A reversed
            // target span gives a negative scale: source 0..20 onto 100..80 gives scale -1 and
            // offset 100.
            const double scaleX = sx1 > sx0 ? (tx1 - tx0) / (sx1 - sx0) : 1.0;
            const double scaleY = sy1 > sy0 ? (ty1 - ty0) / (sy1 - sy0) : 1.0;
            piece.matrix = QTransform(scaleX, 0, 0, scaleY, tx0 - sx0 * scaleX, ty0 - sy0 * scaleY);
        }
    }
    return pieces;
}

} // namespace engine::render
