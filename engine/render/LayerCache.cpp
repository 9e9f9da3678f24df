#include "LayerCache.h"

#include <cmath>

namespace engine::render {
namespace {

QTransform linearPart(const QTransform& t)
{
    return QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
}

std::size_t bytesOf(const QImage& image)
{
    return std::size_t(image.sizeInBytes());
}

} // namespace

bool LayerCache::matches(const Entry& entry, const timeline::Instance& instance, const QTransform& toDevice,
                         const model::ColorTransform& cx) const
{
    if (entry.linear != linearPart(toDevice) || !(entry.cx == cx))
        return false;
    if (entry.content.placement.matrix == instance.placement.matrix)
        return entry.content == instance;
    timeline::Instance moved = entry.content;
    moved.placement.matrix = instance.placement.matrix;
    return moved == instance;
}

const LayerCache::Picture* LayerCache::find(const timeline::Instance& instance, const QTransform& toDevice,
                                            const model::ColorTransform& cx)
{
    const auto it = m_entries.find(&instance);
    if (it == m_entries.end() || !matches(it->second, instance, toDevice, cx))
        return nullptr;
    Entry& entry = it->second;
    entry.lastUsed = m_frame;
    // Whole-pixel moves keep the picture sharp; the fraction is dropped.
    const QPointF now = toDevice.map(QPointF(0, 0));
    const QPointF shift = now - entry.picture.origin;
    entry.picture.topLeft += QPoint(int(std::lround(shift.x())), int(std::lround(shift.y())));
    entry.picture.origin += QPointF(std::round(shift.x()), std::round(shift.y()));
    return &entry.picture;
}

void LayerCache::store(const timeline::Instance& instance, const QTransform& toDevice,
                       const model::ColorTransform& cx, Picture picture)
{
    ++m_drawCount;
    const auto old = m_entries.find(&instance);
    if (old != m_entries.end()) {
        m_bytes -= bytesOf(old->second.picture.image);
        m_entries.erase(old);
    }
    const std::size_t bytes = bytesOf(picture.image);
    if (bytes > MaxPictureBytes || m_bytes + bytes > MaxTotalBytes)
        return;
    m_bytes += bytes;
    m_entries.emplace(&instance, Entry{instance, linearPart(toDevice), cx, std::move(picture), m_frame});
}

void LayerCache::clear()
{
    m_entries.clear();
    m_bytes = 0;
}

void LayerCache::nextFrame()
{
    std::erase_if(m_entries, [this](const auto& item) {
        if (item.second.lastUsed + 1 >= m_frame)
            return false;
        m_bytes -= bytesOf(item.second.picture.image);
        return true;
    });
    ++m_frame;
}

} // namespace engine::render
