#pragma once

// The small byte-aligned records shared by many tags.

#include "Color.h"
#include "io/ByteReader.h"

#include <QRectF>
#include <QTransform>

namespace engine::model {

Rgba readRgb(io::ByteReader& in);
Rgba readRgba(io::ByteReader& in);
QRectF readRect(io::ByteReader& in); // twips
QTransform readMatrix(io::ByteReader& in);
ColorTransform readColorTransform(io::ByteReader& in, bool withAlpha);

} // namespace engine::model
