/*
 * Keeps derived drawing data for a stage in bounded caches, most of them lists ordered most
 * recently used first. A lookup that hits moves the entry to the front with touch or a splice. A
 * miss builds the entry, pushes it at the front and drops entries from the back once a count or
 * byte limit is passed. Shapes dropped from the morph and drawn-shape lists go through
 * forgetShape, which erases the contour groups and gradient stops keyed by their fills' addresses;
 * otherwise those maps are emptied only by clear.
 */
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
    // This is a linear search over lists that the header's constants keep short.
    auto hit = std::find_if(entries.begin(), entries.end(), match);
    if (hit == entries.end())
        return false;
    // splice relinks the node without copying it, so iterators to it, such as those in the index
    // maps, stay valid.
    entries.splice(entries.begin(), entries, hit);
    return true;
}

} // namespace

std::shared_ptr<const model::Shape> RenderCache::morphShape(const model::MorphShape& morph, std::uint16_t ratio)
{
    MorphEntries& entries = m_morphs[&morph];
    if (touch(entries, [ratio](const auto& e) { return e.first == ratio; }))
        return entries.front().second;
    // Past the ratio limit, the least recently shown shape goes, and whatever is keyed by its
    // fills goes with it.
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

QImage RenderCache::bitmapImage(const model::Bitmap& bitmap)
{
    return decoded(bitmap);
}

const QImage& RenderCache::decoded(const model::Bitmap& bitmap)
{
    // An image that the bitmap keeps itself bypasses the cache and counts toward no budget.
    if (const QImage* kept = bitmap.keptImage())
        return *kept;
    if (const auto at = m_decodedAt.find(&bitmap); at != m_decodedAt.end()) {
        m_decoded.splice(m_decoded.begin(), m_decoded, at->second);
        return m_decoded.front().image;
    }
    ++m_decodeCount;
    m_decoded.push_front({&bitmap, bitmap.decodeAgain()});
    const QImage& image = m_decoded.front().image;
    m_decodedAt[&bitmap] = m_decoded.begin();
    // Sizes are remembered after their images are evicted, so bitmapSize answers without decoding
    // again.
    m_bitmapSizes[&bitmap] = image.size();
    m_decodedBytes += image.sizeInBytes();
    // The one just decoded stays even when it alone is past the budget.
    while (m_decoded.size() > 1 && m_decodedBytes > m_decodedBudget) {
        m_decodedBytes -= m_decoded.back().image.sizeInBytes();
        m_decodedAt.erase(m_decoded.back().bitmap);
        m_decoded.pop_back();
    }
    return image;
}

QSize RenderCache::bitmapSize(const model::Bitmap& bitmap)
{
    if (const QImage* kept = bitmap.keptImage())
        return kept->size();
    if (const auto known = m_bitmapSizes.find(&bitmap); known != m_bitmapSizes.end())
        return known->second;
    return bitmapImage(bitmap).size();
}

const QImage& RenderCache::transformedBitmap(const model::Bitmap& bitmap, const model::ColorTransform& cx)
{
    const QImage& source = decoded(bitmap);
    // Identity transforms and empty images return the decoded image itself and add no entry.
    if (cx.isIdentity() || source.isNull())
        return source;
    if (touch(m_bitmaps, [&](const TransformedBitmap& e) { return e.bitmap == &bitmap && e.cx == cx; }))
        return m_bitmaps.front().image;
    m_bitmaps.push_front({&bitmap, cx, model::applyColorTransform(source, cx)});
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

const FieldLayout& RenderCache::fieldLayout(const timeline::FieldState& field)
{
    if (const auto at = m_fieldAt.find(field.content.get()); at != m_fieldAt.end()) {
        m_fields.splice(m_fields.begin(), m_fields, at->second);
        LaidOutField& kept = m_fields.front();
        // The layout is kept per content object. A new look for the same content lays it out again
        // in place.
        if (kept.look != field.look) {
            kept.layout = layoutField(*field.look, *field.content, m_families);
            kept.look = field.look;
        }
        return kept.layout;
    }
    m_fields.push_front({field.look, field.content, layoutField(*field.look, *field.content, m_families)});
    m_fieldAt[field.content.get()] = m_fields.begin();
    // Eviction comes after insertion at the front, so the field just laid out is never the one
    // dropped.
    if (m_fields.size() > fieldLayoutsKept) {
        m_fieldAt.erase(m_fields.back().content.get());
        m_fields.pop_back();
    }
    return m_fields.front().layout;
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
    // Bitmap sizes are cleared as well, so after a clear a bitmap is decoded again to learn its
    // size. The video source, the device families and the layer quality are kept.
    m_decoded.clear();
    m_decodedAt.clear();
    m_bitmapSizes.clear();
    m_decodedBytes = 0;
    m_groups.clear();
    m_layers.clear();
    m_gradients.clear();
    m_fields.clear();
    m_fieldAt.clear();
}

} // namespace engine::render
