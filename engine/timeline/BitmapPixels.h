#pragma once

// The pixels of a bitmap a script made (BitmapData): the script side owns
// and changes them, the renderer reads them. Premultiplied ARGB; a bitmap
// without transparency keeps every pixel opaque.

#include <QImage>

#include <cstdint>

namespace engine::timeline {

struct BitmapPixels {
    QImage image;
    bool transparent = true;
    // Counts changes, so whoever shows a copy of the pixels knows when it
    // is out of date.
    std::uint64_t version = 0;
};

} // namespace engine::timeline
