#pragma once

#include "model/Color.h"
#include "timeline/Instance.h"

#include <QImage>
#include <QPoint>
#include <QTransform>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace engine::render {

// Pictures of objects drawn with their filters into their own image, reused
// from frame to frame while only their position changes. A picture is
// redrawn when the object's content, colour, scale, rotation or the view
// (which is part of the device transform) changes. Part of the render cache,
// so the loaded movie stays untouched; bounded in memory.
class LayerCache {
public:
    struct Picture {
        QImage image;
        QPoint topLeft; // device position of the image for 'origin'
        QPointF origin; // device position of the object's own origin when drawn
    };

    // The stored picture of 'instance', moved to where the object is now, or
    // null when there is none or it no longer matches.
    const Picture* find(const timeline::Instance& instance, const QTransform& toDevice,
                        const model::ColorTransform& cx);
    void store(const timeline::Instance& instance, const QTransform& toDevice, const model::ColorTransform& cx,
               Picture picture);

    // Called once per drawn frame: pictures the previous frame did not use
    // are dropped.
    void nextFrame();
    void clear();

    std::size_t size() const { return m_entries.size(); }
    // Pictures drawn since the cache was made, to observe reuse.
    int drawCount() const { return m_drawCount; }

    // Larger pictures are drawn each frame instead of kept.
    static constexpr std::size_t MaxPictureBytes = std::size_t(32) << 20;
    static constexpr std::size_t MaxTotalBytes = std::size_t(128) << 20;

private:
    struct Entry {
        timeline::Instance content; // as drawn; its own matrix is not compared
        QTransform linear;          // scale, rotation and skew of the device transform
        model::ColorTransform cx;
        Picture picture;
        std::uint64_t lastUsed = 0;
    };

    bool matches(const Entry& entry, const timeline::Instance& instance, const QTransform& toDevice,
                 const model::ColorTransform& cx) const;

    // Keyed by the instance's address for the lookup; the content check
    // decides whether the picture still holds.
    std::unordered_map<const timeline::Instance*, Entry> m_entries;
    std::uint64_t m_frame = 1;
    std::size_t m_bytes = 0;
    int m_drawCount = 0;
};

} // namespace engine::render
