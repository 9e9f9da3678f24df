#pragma once

// The pixels of a bitmap a script made (BitmapData): the script side owns
// and changes them, the renderer reads them. Premultiplied ARGB; a bitmap
// without transparency keeps every pixel opaque.

#include <QImage>

namespace engine::timeline {

struct BitmapPixels {
    QImage image;
    bool transparent = true;
};

} // namespace engine::timeline
