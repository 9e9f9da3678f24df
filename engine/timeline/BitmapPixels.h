#pragma once

// The pixels of a bitmap a script made (BitmapData): the script side owns
// and changes them, the renderer reads them. Premultiplied ARGB; a bitmap
// without transparency keeps every pixel opaque.

#include "model/Bitmap.h"

#include <QImage>

#include <cstdint>
#include <memory>

namespace engine::timeline {

struct BitmapPixels {
    QImage image;
    bool transparent = true;
    // Counts changes, so whoever shows a copy of the pixels knows when it
    // is out of date.
    std::uint64_t version = 0;
};

// The pixels as they are now, as a bitmap character the renderer draws.
// Cheap: the image is shared until the script writes to it again.
inline std::shared_ptr<const model::Bitmap> snapshotOf(const BitmapPixels& pixels)
{
    return std::make_shared<const model::Bitmap>(0, [image = pixels.image](model::ProblemLog&) { return image; });
}

} // namespace engine::timeline
