#include "RenderCache.h"

#include "FillBrush.h"
#include "FillGeometry.h"

#include <algorithm>

namespace engine::render {

namespace {

// Moves the entry matching 'match' to the front; false when there is none.
template <typename Entries, typename Match>
bool touch(Entries& entries, Match match)
{
    auto hit = std::find_if(entries.begin(), entries.end(), match);
    if (hit == entries.end())
        return false;
    entries.splice(entries.begin(), entries, hit);
    return true;
}

} // namespace

std::shared_ptr<const model::Shape> RenderCache::morphShape(const model::MorphShape& morph, std::uint16_t ratio)
{
    MorphEntries& entries = m_morphs[&morph];
    if (touch(entries, [ratio](const auto& e) { return e.first == ratio; }))
        return entries.front().second;
    if (entries.size() >= ratiosPerMorph) {
        forgetShape(*entries.back().second);
        entries.pop_back();
    }
    entries.emplace_front(ratio, morph.build(ratio));
    return entries.front().second;
}

const std::shared_ptr<const model::Shape>& RenderCache::drawnShape(const std::shared_ptr<const model::Shape>& shape)
{
    if (touch(m_drawn, [&shape](const auto& kept) { return kept == shape; }))
        return m_drawn.front();
    if (m_drawn.size() >= drawnShapesKept) {
        forgetShape(*m_drawn.back());
        m_drawn.pop_back();
    }
    m_drawn.push_front(shape);
    return m_drawn.front();
}

const QImage& RenderCache::transformedBitmap(const model::Bitmap& bitmap, const model::ColorTransform& cx)
{
    if (cx.isIdentity() || bitmap.image().isNull())
        return bitmap.image();
    if (touch(m_bitmaps, [&](const TransformedBitmap& e) { return e.bitmap == &bitmap && e.cx == cx; }))
        return m_bitmaps.front().image;
    m_bitmaps.push_front({&bitmap, cx, model::applyColorTransform(bitmap.image(), cx)});
    m_bitmapBytes += m_bitmaps.front().image.sizeInBytes();
    // The one just made stays even when it alone is past the budget.
    while (m_bitmaps.size() > 1
           && (m_bitmaps.size() > maxTransformedBitmaps || m_bitmapBytes > transformedBitmapBytes)) {
        m_bitmapBytes -= m_bitmaps.back().image.sizeInBytes();
        m_bitmaps.pop_back();
    }
    return m_bitmaps.front().image;
}

const std::vector<QPainterPath>& RenderCache::contourGroups(const model::FillPath& fill)
{
    auto it = m_groups.find(&fill);
    if (it == m_groups.end())
        it = m_groups.emplace(&fill, buildContourGroups(fill.path)).first;
    return it->second;
}

const QGradientStops& RenderCache::gradientStops(const model::Gradient& gradient, const model::ColorTransform& cx)
{
    GradientEntries& entries = m_gradients[&gradient];
    if (touch(entries, [&cx](const auto& e) { return e.first == cx; }))
        return entries.front().second;
    if (entries.size() >= transformsPerGradient)
        entries.pop_back();
    entries.emplace_front(cx, render::gradientStops(gradient, cx));
    return entries.front().second;
}

// A morph's shapes come and go; what is keyed by their parts goes with them,
// before a new shape can reuse the addresses.
void RenderCache::forgetShape(const model::Shape& shape)
{
    for (const model::ShapeLayer& layer : shape.layers()) {
        for (const model::FillPath& fill : layer.fills) {
            m_groups.erase(&fill);
            m_gradients.erase(&fill.style.gradient);
        }
    }
}

void RenderCache::clear()
{
    m_morphs.clear();
    m_drawn.clear();
    m_bitmaps.clear();
    m_bitmapBytes = 0;
    m_groups.clear();
    m_layers.clear();
    m_gradients.clear();
}

} // namespace engine::render
