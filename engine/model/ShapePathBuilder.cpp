#include "ShapePathBuilder.h"

#include <algorithm>
#include <span>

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
// them. Edges usually arrive already in drawing order, so the edge after the
// current one is tried before searching.
QPainterPath linkContours(std::span<const DirectedEdge> edges)
{
    const auto count = static_cast<std::uint32_t>(edges.size());
    std::vector<std::uint8_t> used(count, 0);
    // Start point -> edges leaving it, built on the first search: an open
    // addressing table whose slots head a chain of edge indices in file
    // order. Used edges are dropped from the chain heads as they are met.
    std::vector<std::uint64_t> slotKey;
    std::vector<std::int32_t> slotHead;
    std::vector<std::int32_t> nextSame;
    std::uint64_t mask = 0;
    int hashShift = 0;
    auto slotOf = [&](std::uint64_t k) {
        std::uint64_t slot = (k * 0x9E3779B97F4A7C15ull) >> hashShift;
        while (slotHead[slot] >= 0 && slotKey[slot] != k)
            slot = (slot + 1) & mask;
        return slot;
    };

    auto search = [&](TwipPoint p) -> std::int64_t {
        if (slotHead.empty()) {
            int bits = 4;
            while ((std::size_t(1) << bits) < std::size_t(count) * 2)
                ++bits;
            mask = (std::uint64_t(1) << bits) - 1;
            hashShift = 64 - bits;
            slotKey.assign(mask + 1, 0);
            slotHead.assign(mask + 1, -1);
            nextSame.assign(count, -1);
            for (std::uint32_t i = count; i-- > 0;) {
                const std::uint64_t k = key(edges[i].from);
                const std::uint64_t slot = slotOf(k);
                slotKey[slot] = k;
                nextSame[i] = slotHead[slot];
                slotHead[slot] = static_cast<std::int32_t>(i);
            }
        }
        const std::uint64_t slot = slotOf(key(p));
        std::int32_t head = slotHead[slot];
        while (head >= 0 && used[head])
            head = nextSame[head];
        if (head < 0)
            return -1;
        slotHead[slot] = head;
        return head;
    };

    QPainterPath path;
    path.reserve(static_cast<int>(count) * 2 + 8);
    for (std::uint32_t first = 0; first < count; ++first) {
        if (used[first])
            continue;
        used[first] = 1;
        const TwipPoint start = edges[first].from;
        path.moveTo(toPointF(start));
        append(path, edges[first]);
        TwipPoint at = edges[first].to;
        std::uint32_t current = first;
        while (!(at == start)) {
            std::int64_t next = -1;
            // Outlines drawn with the fill on their fill1 side continue with
            // the next edge; reversed fill0 outlines with the previous one.
            if (current + 1 < count && !used[current + 1] && edges[current + 1].from == at)
                next = current + 1;
            else if (current > 0 && !used[current - 1] && edges[current - 1].from == at)
                next = current - 1;
            else
                next = search(at);
            if (next < 0)
                break; // left open; the fill closes it
            current = static_cast<std::uint32_t>(next);
            used[current] = 1;
            append(path, edges[current]);
            at = edges[current].to;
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

    // Directed edges grouped by fill style in one flat array: fill1 edges as
    // drawn, fill0 edges reversed so that every contour runs the same way.
    std::vector<std::uint32_t> offsets(fillCount + 1, 0);
    for (const auto& e : group.edges) {
        if (e.fill1 && e.fill1 <= fillCount)
            ++offsets[e.fill1];
        if (e.fill0 && e.fill0 <= fillCount)
            ++offsets[e.fill0];
    }
    for (std::size_t s = 0; s < fillCount; ++s)
        offsets[s + 1] += offsets[s];
    std::vector<DirectedEdge> directed(offsets[fillCount]);
    std::vector<std::uint32_t> fillAt(offsets.begin(), offsets.end() - 1);
    for (const auto& e : group.edges) {
        if (e.fill1 && e.fill1 <= fillCount)
            directed[fillAt[e.fill1 - 1]++] = {e.from, e.control, e.to, e.curved};
        if (e.fill0 && e.fill0 <= fillCount)
            directed[fillAt[e.fill0 - 1]++] = {e.to, e.control, e.from, e.curved};
    }
    for (std::size_t s = 0; s < fillCount; ++s) {
        if (offsets[s] == offsets[s + 1])
            continue;
        const std::span<const DirectedEdge> edges(directed.data() + offsets[s], offsets[s + 1] - offsets[s]);
        FillPath fill{group.fills[s], linkContours(edges)};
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
