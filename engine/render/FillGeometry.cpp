#include "FillGeometry.h"

#include "BandedFill.h"

#include <QPainter>

#include <algorithm>
#include <numeric>

namespace engine::render {

namespace {

// Qt's anti-aliasing rasteriser works through a path in bands with a small
// cell pool and walks every element of the path for every band, so one path
// of thousands of small contours takes hundreds of milliseconds. Groups of
// contours are filled one by one instead, each walking only its own elements.
constexpr int GroupingThreshold = 32;
// Grouping pays only when it really splits the path.
constexpr int MinimumGroups = 4;
// Elements per filled path at which neighbouring groups stop sharing one.
constexpr int BatchElements = 256;
// Contours that all overlap make the sweep quadratic: past this many bound
// comparisons the path is filled as it is.
constexpr long long MaxComparisons = 4'000'000;

struct Contour {
    int first = 0; // element range in the path
    int end = 0;
    QRectF bounds;
};

std::vector<Contour> contoursOf(const QPainterPath& path)
{
    std::vector<Contour> contours;
    const int count = path.elementCount();
    for (int i = 0; i < count;) {
        Contour c;
        c.first = i;
        qreal left = path.elementAt(i).x, right = left, top = path.elementAt(i).y, bottom = top;
        for (++i; i < count && !path.elementAt(i).isMoveTo(); ++i) {
            const QPainterPath::Element& e = path.elementAt(i);
            left = std::min(left, e.x);
            right = std::max(right, e.x);
            top = std::min(top, e.y);
            bottom = std::max(bottom, e.y);
        }
        c.end = i;
        c.bounds = QRectF(QPointF(left, top), QPointF(right, bottom));
        contours.push_back(c);
    }
    return contours;
}

int findRoot(std::vector<int>& parent, int i)
{
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

bool meet(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

void appendContour(QPainterPath& to, const QPainterPath& from, const Contour& c)
{
    for (int i = c.first; i < c.end; ++i) {
        const QPainterPath::Element& e = from.elementAt(i);
        if (e.isMoveTo()) {
            to.moveTo(e);
        } else if (e.isLineTo()) {
            to.lineTo(e);
        } else if (e.isCurveTo() && i + 2 < c.end) {
            to.cubicTo(e, from.elementAt(i + 1), from.elementAt(i + 2));
            i += 2;
        }
    }
}

std::vector<QPainterPath> buildGroups(const QPainterPath& path)
{
    const std::vector<Contour> contours = contoursOf(path);
    const int n = int(contours.size());
    if (n < GroupingThreshold)
        return {};

    // Contours whose bounds meet go in one group, so the fill rule still sees
    // the holes and overlaps between them. A sweep from left to right finds
    // the meeting pairs.
    std::vector<int> parent(std::size_t(n), 0);
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<int> order(parent);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return contours[a].bounds.left() < contours[b].bounds.left(); });
    std::vector<int> active;
    long long comparisons = 0;
    for (int index : order) {
        const QRectF& bounds = contours[index].bounds;
        std::erase_if(active, [&](int other) { return contours[other].bounds.right() < bounds.left(); });
        comparisons += static_cast<long long>(active.size());
        if (comparisons > MaxComparisons)
            return {};
        for (int other : active) {
            if (meet(bounds, contours[other].bounds))
                parent[findRoot(parent, index)] = findRoot(parent, other);
        }
        active.push_back(index);
    }

    std::vector<std::vector<int>> members(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        members[std::size_t(findRoot(parent, i))].push_back(i);
    std::erase_if(members, [](const std::vector<int>& m) { return m.empty(); });
    if (int(members.size()) < MinimumGroups)
        return {};

    // Many tiny groups cost a call each: neighbours from top to bottom share
    // a path up to a modest size. They never overlap, so sharing is safe.
    std::sort(members.begin(), members.end(), [&](const std::vector<int>& a, const std::vector<int>& b) {
        return contours[std::size_t(a.front())].bounds.top() < contours[std::size_t(b.front())].bounds.top();
    });
    std::vector<QPainterPath> groups;
    int elementsInLast = BatchElements;
    for (const std::vector<int>& group : members) {
        if (elementsInLast >= BatchElements) {
            groups.emplace_back();
            groups.back().setFillRule(path.fillRule());
            elementsInLast = 0;
        }
        for (int i : group) {
            appendContour(groups.back(), path, contours[std::size_t(i)]);
            elementsInLast += contours[std::size_t(i)].end - contours[std::size_t(i)].first;
        }
    }
    return groups;
}

} // namespace

std::vector<QPainterPath> buildContourGroups(const QPainterPath& path)
{
    return buildGroups(path);
}

void fillShapePathPlain(QPainter& painter, const model::FillPath& fill, const QBrush& brush)
{
    painter.fillPath(fill.path, brush);
}

void fillShapePath(QPainter& painter, const model::FillPath& fill, const QBrush& brush,
                   const std::vector<QPainterPath>& groups)
{
    if (groups.empty()) {
        if (!fillInBands(painter, fill.path, brush))
            fillShapePathPlain(painter, fill, brush);
        return;
    }
    for (const QPainterPath& group : groups)
        painter.fillPath(group, brush);
}

} // namespace engine::render
