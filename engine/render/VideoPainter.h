#pragma once

#include "model/Color.h"
#include "model/VideoStream.h"

#include <QImage>
#include <QRectF>
#include <QTransform>

class QPainter;

namespace engine::render {

// Where a video character lies in its own space, in twips: its declared
// size from the origin.
QRectF videoRect(const model::VideoStream& stream);

// Draws a decoded picture over the stream's rectangle. Scaled pictures are
// smoothed only when asked ('smoothing': the stream's flag, or what a script
// set), as authors expect blocky pixels otherwise.
void paintVideoPicture(QPainter& painter, const model::VideoStream& stream, const QImage& picture,
                       const QTransform& toDevice, const model::ColorTransform& cx, bool smoothing);

} // namespace engine::render
