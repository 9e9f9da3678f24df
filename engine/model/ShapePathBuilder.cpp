#include "ShapePathBuilder.h"

#include <unordered_map>

namespace engine::model {
namespace {

struct DirectedEdge {
    TwipPoint from;
    TwipPoint control;
    TwipPoint to;
    bool curved;
};

std::uint64_t key(TwipPoint p)
{
    return (std::uint64_t(std::uint32_t(p.x)) << 32) | std::uint32_t(p.y);
}

QPointF toPointF(TwipPoint p)
{
    return QPointF(p.x, p.y);
}

void append(QPainterPath& path, const DirectedEdge& e)
{
    if (e.curved)
        path.quadTo(toPointF(e.control), toPointF(e.to));
    else
        path.lineTo(toPointF(e.to));
}

// Links edges end to start into contours. Each contour begins at the first
// unused edge in file order and follows, at every point, the first unused
// edge leaving it, which keeps holes and touching outlines as the author drew
// them.
QPainterPath linkContours(const std::vector<DirectedEdge>& edges)
{
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> leaving;
    leaving.reserve(edges.size());
    for (std::uint32_t i = 0; i < edges.size(); ++i)
        leaving[key(edges[i].from)].push_back(i);
    std::unordered_map<std::uint64_t, std::size_t> cursor;

    std::vector<bool> used(edges.size(), false);
    auto nextFrom = [&](TwipPoint p) -> long {
        auto it = leaving.find(key(p));
        if (it == leaving.end())
            return -1;
        std::size_t& c = cursor[it->first];
        while (c < it->second.size() && used[it->second[c]])
            ++c;
        return c < it->second.size() ? long(it->second[c]) : -1;
    };

    QPainterPath path;
    for (std::uint32_t first = 0; first < edges.size(); ++first) {
        if (used[first])
            continue;
        used[first] = true;
        const TwipPoint start = edges[first].from;
        path.moveTo(toPointF(start));
        append(path, edges[first]);
        TwipPoint at = edges[first].to;
        while (!(at == start)) {
            const long next = nextFrom(at);
            if (next < 0)
                break; // left open; the fill closes it
            used[next] = true;
            append(path, edges[next]);
            at = edges[next].to;
        }
        if (at == start)
            path.closeSubpath();
    }
    return path;
}

} // namespace

ShapeLayer buildShapeLayer(const ShapeGroup& group, bool nonZeroWinding)
{
    ShapeLayer layer;
    const auto fillCount = group.fills.size();
    const auto lineCount = group.lines.size();

    std::vector<std::vector<DirectedEdge>> perFill(fillCount);
    for (const auto& e : group.edges) {
        if (e.fill1 && e.fill1 <= fillCount)
            perFill[e.fill1 - 1].push_back({e.from, e.control, e.to, e.curved});
        if (e.fill0 && e.fill0 <= fillCount)
            perFill[e.fill0 - 1].push_back({e.to, e.control, e.from, e.curved});
    }
    for (std::size_t s = 0; s < fillCount; ++s) {
        if (perFill[s].empty())
            continue;
        FillPath fill{group.fills[s], linkContours(perFill[s])};
        fill.path.setFillRule(nonZeroWinding ? Qt::WindingFill : Qt::OddEvenFill);
        layer.fills.push_back(std::move(fill));
    }

    // Strokes follow the edges in file order; an edge that starts where the
    // previous edge of the same style ended continues its sub-path so that
    // the join between them is drawn.
    struct StrokeState {
        QPainterPath path;
        TwipPoint start;
        TwipPoint end;
        bool open = false;
    };
    std::vector<StrokeState> strokes(lineCount);
    auto finish = [&](std::size_t l) {
        StrokeState& st = strokes[l];
        if (st.open && st.end == st.start && !group.lines[l].noClose)
            st.path.closeSubpath();
        st.open = false;
    };
    for (const auto& e : group.edges) {
        if (!e.line || e.line > lineCount)
            continue;
        const std::size_t l = e.line - 1;
        StrokeState& st = strokes[l];
        if (!st.open || !(st.end == e.from)) {
            finish(l);
            st.path.moveTo(toPointF(e.from));
            st.start = e.from;
            st.open = true;
        }
        append(st.path, {e.from, e.control, e.to, e.curved});
        st.end = e.to;
    }
    for (std::size_t l = 0; l < lineCount; ++l) {
        finish(l);
        if (!strokes[l].path.isEmpty())
            layer.strokes.push_back({group.lines[l], std::move(strokes[l].path)});
    }
    return layer;
}

} // namespace engine::model
