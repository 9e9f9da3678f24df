#pragma once

#include <QImage>
#include <QPoint>
#include <QRgb>

#include <cstdint>

namespace engine::render {

// The blend modes a placement can carry, numbered as in the file.
enum class BlendMode : std::uint8_t {
    Normal = 1,
    Layer = 2,
    Multiply = 3,
    Screen = 4,
    Lighten = 5,
    Darken = 6,
    Difference = 7,
    Add = 8,
    Subtract = 9,
    Invert = 10,
    Alpha = 11,
    Erase = 12,
    Overlay = 13,
    Hardlight = 14,
};

// 0 and the values past the last mode draw as normal.
BlendMode blendModeOf(std::uint8_t value);

// Modes that need the object drawn on its own before it meets the backdrop.
inline bool needsLayer(BlendMode mode)
{
    return mode != BlendMode::Normal;
}

// One premultiplied source pixel over one premultiplied backdrop pixel. Alpha
// and erase change the backdrop's alpha by the source's; the caller decides
// which backdrop that is (the enclosing layer).
QRgb blendPixel(QRgb backdrop, QRgb source, BlendMode mode);

// 'source' laid over 'backdrop' with its top-left at 'at'; both premultiplied
// ARGB32.
void blendImage(QImage& backdrop, const QImage& source, QPoint at, BlendMode mode);

} // namespace engine::render
