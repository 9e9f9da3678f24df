/*
 * Keeps one picture per object, keyed by serial or by address. Each entry remembers the content,
 * linear transform, origin and colour transform it was seen with. find and heldStill check an
 * entry through matches, which allows only whole-pixel moves. store replaces an entry and evicts
 * least recently used pictures until both byte bounds hold. nextFrame drops entries that went
 * unasked for more than a frame.
 */
#include "LayerCache.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace engine::render {
namespace {

// Positions closer than this to the same place within a pixel draw alike.
constexpr double SamePhase = 1.0 / 256;

// Two device transforms with equal linear parts differ only by a move, which wholePixelMove then
// judges.
QTransform linearPart(const QTransform& t)
{
    return QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
}

std::size_t bytesOf(const QImage& image)
{
    return std::size_t(image.sizeInBytes());
}

QPointF originOf(const QTransform& toDevice)
{
    return toDevice.map(QPointF(0, 0));
}

// The whole-pixel move from 'from' to 'to', or none when the two sit at
// different places within a pixel: a picture moved by a fraction would be
// blurred or off by up to half a pixel.
std::optional<QPoint> wholePixelMove(QPointF from, QPointF to)
{
    const QPointF shift = to - from;
    const double x = std::round(shift.x());
    const double y = std::round(shift.y());
    // A shift of (3.002, -1.0) rounds to (3, -1) and is off by 0.002, under 1/256, so the move is
    // (3, -1). A shift of 2.5 is off by 0.5 and gives none.
    if (std::abs(shift.x() - x) > SamePhase || std::abs(shift.y() - y) > SamePhase)
        return std::nullopt;
    return QPoint(int(x), int(y));
}

} // namespace

LayerCache::Key LayerCache::keyOf(const timeline::Instance& instance)
{
    // Players of loaded movies count serials of their own; their characters
    // tell them apart.
    if (instance.serial != 0)
        return {instance.serial, instance.character.get(), nullptr};
    // Without a serial the key is the instance's address, so a copy of the instance gets an entry
    // of its own.
    return {0, nullptr, &instance};
}

std::size_t LayerCache::KeyHash::operator()(const Key& key) const
{
    const std::size_t address = std::hash<const void*>()(key.unnamed ? static_cast<const void*>(key.unnamed)
                                                                      : static_cast<const void*>(key.character));
    // The serial is multiplied by an odd 64-bit constant to spread it over all the bits before the
    // xor.
    return address ^ (std::size_t(key.serial) * 0x9E3779B97F4A7C15ULL);
}

bool LayerCache::matches(const Entry& entry, const timeline::Instance& instance, const QTransform& toDevice,
                         const model::ColorTransform& cx) const
{
    if (entry.linear != linearPart(toDevice) || !(entry.cx == cx)
        || !wholePixelMove(entry.origin, originOf(toDevice)))
        return false;
    // The object's own matrix is already part of toDevice, so its change is judged by the linear
    // and origin checks above. Copying the content with the new matrix leaves the equality test to
    // everything else.
    if (entry.content.placement.matrix == instance.placement.matrix)
        return entry.content == instance;
    timeline::Instance moved = entry.content;
    moved.placement.matrix = instance.placement.matrix;
    return moved == instance;
}

const LayerCache::Picture* LayerCache::find(const timeline::Instance& instance, const QTransform& toDevice,
                                            const model::ColorTransform& cx, const QRect& needed)
{
    const auto it = m_entries.find(keyOf(instance));
    // A null image marks an entry that is only being watched and holds no picture.
    if (it == m_entries.end() || it->second.picture.image.isNull() || !matches(it->second, instance, toDevice, cx))
        return nullptr;
    Entry& entry = it->second;
    const QPointF now = originOf(toDevice);
    const QPoint move = *wholePixelMove(entry.picture.origin, now);
    // With exact (0,0,100,100) and a move of (3,-1), the area becomes (3,-1,100,100). A needed
    // rect reaching x=103 then fails.
    if (!entry.picture.exact.translated(move).contains(needed))
        return nullptr;
    entry.lastFrame = m_frame;
    entry.lastUse = ++m_uses;
    // Origin, topLeft and exact all advance together, so that the next frame's move is measured
    // from here.
    entry.origin = now;
    entry.picture.topLeft += move;
    entry.picture.exact.translate(move);
    entry.picture.origin += QPointF(move);
    return &entry.picture;
}

bool LayerCache::heldStill(const timeline::Instance& instance, const QTransform& toDevice,
                           const model::ColorTransform& cx)
{
    const auto it = m_entries.find(keyOf(instance));
    if (it != m_entries.end() && matches(it->second, instance, toDevice, cx)) {
        it->second.lastFrame = m_frame;
        it->second.lastUse = ++m_uses;
        it->second.origin = originOf(toDevice);
        return true;
    }
    // A changed object loses its stored picture and is watched afresh with a null picture. Such an
    // entry adds no bytes.
    if (it != m_entries.end())
        erase(it);
    m_entries.emplace(keyOf(instance), Entry{instance, linearPart(toDevice), originOf(toDevice), cx, {}, m_frame, ++m_uses});
    return false;
}

void LayerCache::store(const timeline::Instance& instance, const QTransform& toDevice,
                       const model::ColorTransform& cx, Picture picture)
{
    // Counts every drawing passed in, including ones too large to keep.
    ++m_drawCount;
    if (const auto old = m_entries.find(keyOf(instance)); old != m_entries.end())
        erase(old);
    const std::size_t bytes = bytesOf(picture.image);
    // The old entry is already gone, so a picture that cannot be kept leaves the object uncached
    // and drawn again next time.
    if (bytes > MaxPictureBytes || !makeRoom(bytes))
        return;
    m_bytes += bytes;
    m_entries.emplace(keyOf(instance),
                      Entry{instance, linearPart(toDevice), originOf(toDevice), cx, std::move(picture), m_frame, ++m_uses});
}

void LayerCache::erase(Entries::iterator at)
{
    m_bytes -= bytesOf(at->second.picture.image);
    m_entries.erase(at);
}

bool LayerCache::makeRoom(std::size_t bytes)
{
    while (m_bytes + bytes > MaxTotalBytes) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            // Watch-only entries hold no bytes, so freeing them makes no room. When only those
            // remain, the bytes cannot fit.
            if (!it->second.picture.image.isNull()
                && (oldest == m_entries.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        }
        if (oldest == m_entries.end())
            return false;
        erase(oldest);
    }
    return true;
}

void LayerCache::clear()
{
    // Frame and use counters keep running, so order by lastUse stays valid afterwards.
    m_entries.clear();
    m_bytes = 0;
}

void LayerCache::nextFrame()
{
    std::erase_if(m_entries, [this](const auto& item) {
        // Keeps entries asked for in this frame or the one before. At m_frame 10, lastFrame 9
        // stays and 8 goes (8 + 1 < 10).
        if (item.second.lastFrame + 1 >= m_frame)
            return false;
        m_bytes -= bytesOf(item.second.picture.image);
        return true;
    });
    ++m_frame;
}

} // namespace engine::render
