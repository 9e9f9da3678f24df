#pragma once

#include "io/FilterKind.h"

#include <QImage>
#include <QPoint>
#include <QRgb>

namespace engine::render {

using io::BlendMode;

// One premultiplied source pixel over one premultiplied backdrop pixel. Alpha
// and erase change the backdrop's alpha by the source's; the caller decides
// which backdrop that is (the enclosing layer).
QRgb blendPixel(QRgb backdrop, QRgb source, BlendMode mode);

// 'source' laid over 'backdrop' with its top-left at 'at'; both premultiplied
// ARGB32.
void blendImage(QImage& backdrop, const QImage& source, QPoint at, BlendMode mode);

} // namespace engine::render
