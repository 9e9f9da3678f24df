#pragma once

#include "model/Bitmap.h"
#include "model/Color.h"
#include "model/Shape.h"

#include <QPainterPath>
#include <QTransform>

class QPainter;

namespace engine::render {

class RenderCache;

// Fills 'path' (shape twips, drawn through the painter's current transform)
// with a bitmap fill: tiled when the fill repeats, otherwise the image once
// with its edge pixels carried on outward. Smoothed when the fill asks for
// it and 'smoothing' allows it.
void paintBitmapFill(QPainter& painter, const QPainterPath& path, const model::Bitmap& bitmap,
                     const model::FillStyle& fill, const model::ColorTransform& cx, RenderCache& cache,
                     bool smoothing = true);

// A bitmap placed on a timeline by itself: its own rectangle, one pixel per
// twenty twips, from the origin; smoothed when 'smoothing' says so.
void paintPlacedBitmap(QPainter& painter, const model::Bitmap& bitmap, const QTransform& toDevice,
                       const model::ColorTransform& cx, RenderCache& cache, bool smoothing);

// The rectangle a placed bitmap covers, in its own twips.
QRectF placedBitmapRect(const model::Bitmap& bitmap, RenderCache& cache);

} // namespace engine::render
