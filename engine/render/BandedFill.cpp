#include "BandedFill.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine::render {
namespace {

// Outlines shorter than this many device pixels fill fast enough directly.
constexpr double MinimumOutline = 3000.0;
// Cells (about one per pixel an edge crosses) a band should hold, to stay
// within the rasteriser's pool.
constexpr double CellsPerBand = 300.0;
constexpr int MinimumBandRows = 4;
constexpr int MaximumBandRows = 256;
// Outlines reaching further than this many device pixels are left to the
// painter, which has its own way with absurd coordinates.
constexpr double MaximumReach = 1 << 22;

struct Contour {
    QPolygonF points; // device pixels, closed implicitly
    double top = 0;
    double bottom = 0;
};

// The device contours of 'path'; false when it has curves or reaches absurdly
// far.
bool deviceContours(const QPainterPath& path, const QTransform& toDevice, std::vector<Contour>& contours,
                    double& outline)
{
    outline = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.isCurveTo())
            return false;
        const QPointF p = toDevice.map(QPointF(e.x, e.y));
        if (!(std::abs(p.x()) < MaximumReach && std::abs(p.y()) < MaximumReach))
            return false;
        if (e.isMoveTo() || contours.empty()) {
            contours.push_back({QPolygonF{p}, p.y(), p.y()});
            continue;
        }
        Contour& c = contours.back();
        const QPointF& last = c.points.constLast();
        outline += std::abs(p.x() - last.x()) + std::abs(p.y() - last.y());
        c.points.append(p);
        c.top = std::min(c.top, p.y());
        c.bottom = std::max(c.bottom, p.y());
    }
    return true;
}

QPointF crossing(const QPointF& a, const QPointF& b, double y)
{
    return QPointF(a.x() + (y - a.y()) * (b.x() - a.x()) / (b.y() - a.y()), y);
}

// One side of the band: keeps the part of 'in' on the side of 'y' that
// 'inside' accepts. Clipping each contour on its own against a convex area
// keeps every winding number inside it.
template <typename Inside>
void clipAt(const QPolygonF& in, double y, Inside inside, QPolygonF& out)
{
    out.clear();
    const qsizetype n = in.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF& a = in[i];
        const QPointF& b = in[(i + 1) % n];
        const bool aIn = inside(a.y());
        const bool bIn = inside(b.y());
        if (aIn)
            out.append(a);
        if (aIn != bIn)
            out.append(crossing(a, b, y));
    }
}

} // namespace

bool fillInBands(QPainter& painter, const QPainterPath& path, const QBrush& brush)
{
    const QTransform toDevice = painter.combinedTransform();
    std::vector<Contour> contours;
    double outline = 0;
    if (!deviceContours(path, toDevice, contours, outline) || outline < MinimumOutline)
        return false;
    double top = contours.front().top;
    double bottom = contours.front().bottom;
    for (const Contour& c : contours) {
        top = std::min(top, c.top);
        bottom = std::max(bottom, c.bottom);
    }
    // Rows the painter can show: the device, cut by the clip.
    QRectF shown(0, 0, painter.device()->width(), painter.device()->height());
    if (painter.hasClipping())
        shown &= toDevice.mapRect(painter.clipBoundingRect());
    const int firstRow = int(std::floor(std::max(top, shown.top())));
    const int endRow = int(std::ceil(std::min(bottom, shown.bottom())));
    if (endRow <= firstRow)
        return true;
    const double rows = std::max(1.0, bottom - top);
    const int bandRows
        = std::clamp(int(CellsPerBand * rows / outline), MinimumBandRows, MaximumBandRows);

    QBrush deviceBrush = brush;
    deviceBrush.setTransform(brush.transform() * toDevice);
    painter.save();
    painter.resetTransform();
    QPolygonF below;
    QPolygonF band;
    for (int y0 = firstRow; y0 < endRow; y0 += bandRows) {
        const double y1 = std::min(y0 + bandRows, endRow);
        QPainterPath part;
        part.setFillRule(path.fillRule());
        for (const Contour& c : contours) {
            if (c.bottom <= y0 || c.top >= y1)
                continue;
            clipAt(c.points, y0, [y0](double y) { return y >= y0; }, below);
            clipAt(below, y1, [y1](double y) { return y <= y1; }, band);
            if (band.size() >= 3)
                part.addPolygon(band);
        }
        if (!part.isEmpty())
            painter.fillPath(part, deviceBrush);
    }
    painter.restore();
    return true;
}

} // namespace engine::render
