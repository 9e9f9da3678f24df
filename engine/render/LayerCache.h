#pragma once

#include "model/Color.h"
#include "timeline/Instance.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTransform>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace engine::render {

// Pictures of objects drawn into their own image, reused from frame to frame
// while the object only moves by whole device pixels: filtered and
// cacheAsBitmap objects, and costly content that stays as it is. A picture
// is redrawn when the object's content, colour, scale, rotation, sub-pixel
// position or the view (part of the device transform) changes. Part of the
// render cache, so the loaded movie stays untouched; bounded in bytes, the
// least recently used pictures going first.
class LayerCache {
public:
    struct Picture {
        QImage image;
        QPoint topLeft; // device position of the image for 'origin'
        QPointF origin; // device position of the object's own origin when drawn
        // The device area, for 'origin', where the image holds what a full
        // drawing of the object would show; a picture cut to the visible
        // area is exact only there.
        QRect exact;
    };

    // The stored picture of 'instance', moved to where the object is now, or
    // null when there is none, it no longer matches, or it is not exact over
    // all of 'needed' (device pixels, where the object is now).
    const Picture* find(const timeline::Instance& instance, const QTransform& toDevice,
                        const model::ColorTransform& cx, const QRect& needed);
    void store(const timeline::Instance& instance, const QTransform& toDevice, const model::ColorTransform& cx,
               Picture picture);
    // For content that is kept only once it holds still: whether the object
    // looked the same (up to a whole-pixel move) when last asked, a frame or
    // so ago. Remembers how it looks now either way.
    bool heldStill(const timeline::Instance& instance, const QTransform& toDevice, const model::ColorTransform& cx);

    // Called once per drawn frame: pictures the last frames did not use are
    // dropped.
    void nextFrame();
    void clear();

    std::size_t size() const { return m_entries.size(); }
    std::size_t bytes() const { return m_bytes; }
    // Pictures drawn since the cache was made, to observe reuse.
    int drawCount() const { return m_drawCount; }

    // Larger pictures are drawn each frame instead of kept.
    static constexpr std::size_t MaxPictureBytes = std::size_t(32) << 20;
    static constexpr std::size_t MaxTotalBytes = std::size_t(96) << 20;

private:
    struct Entry {
        timeline::Instance content; // as drawn; its own matrix is not compared
        QTransform linear;          // scale, rotation and skew of the device transform
        QPointF origin;             // device position of the object's origin when last seen
        model::ColorTransform cx;
        Picture picture; // null image while the object is only being watched
        std::uint64_t lastFrame = 0; // the frame it was last asked for
        std::uint64_t lastUse = 0;   // when it was last asked for, in asks
    };

    // Which object a picture belongs to. The timeline clones an instance
    // that a saved state still shares before it changes it, so the address
    // of a moving object changes from frame to frame; its serial does not.
    // Objects without one (made outside a player) go by their address.
    struct Key {
        std::uint32_t serial;
        const model::Character* character;
        const timeline::Instance* unnamed;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    using Entries = std::unordered_map<Key, Entry, KeyHash>;
    static Key keyOf(const timeline::Instance& instance);

    bool matches(const Entry& entry, const timeline::Instance& instance, const QTransform& toDevice,
                 const model::ColorTransform& cx) const;
    void erase(Entries::iterator at);
    // Drops least recently used pictures until 'bytes' more fit; false when
    // they cannot.
    bool makeRoom(std::size_t bytes);

    // The key finds the object's entry; the content check decides whether
    // the picture still holds.
    Entries m_entries;
    std::uint64_t m_frame = 1;
    std::uint64_t m_uses = 0;
    std::size_t m_bytes = 0;
    int m_drawCount = 0;
};

} // namespace engine::render
