#pragma once

#include <QImage>

#include <cstdint>

namespace engine::render {

// An 8-bit image of 'channels' interleaved channels per pixel (1 for an alpha
// plane, 4 for premultiplied ARGB32), rows 'stride' bytes apart.
struct PixelPlane {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    int channels = 1;
};

// A box blur of (2 * radius + 1) pixels along each axis, repeated 'passes'
// times; pixels outside the plane count as transparent, so content near an
// edge fades out. Each pass rounds its average to about the nearest value
// (see boxBlurReference); channels is 1 or 4.
void boxBlur(const PixelPlane& plane, int radiusX, int radiusY, int passes);

// The same blur computed pixel by pixel from the definition, each pass
// horizontal then vertical with exact rounding, to check the fast one
// against: that one may land a unit higher now and then per pass.
void boxBlurReference(const PixelPlane& plane, int radiusX, int radiusY, int passes);

// A premultiplied ARGB32 image as a plane of four channels.
PixelPlane planeOf(QImage& image);

} // namespace engine::render
