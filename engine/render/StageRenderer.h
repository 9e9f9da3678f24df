#pragma once

// Draws a movie's display list with QPainter into any paint device.

#include "timeline/MoviePlayer.h"

#include <QRectF>
#include <QTransform>

class QPainter;

namespace engine::render {

// The values match the movie control's ScaleMode property.
enum class ScaleMode { ShowAll = 0, NoBorder = 1, ExactFit = 2, NoScale = 3 };

// Maps stage twips into an area of the given size in device pixels.
QTransform stageTransform(const QRectF& stageTwips, const QSizeF& area, ScaleMode mode);

// Fills 'area' with the background colour and draws the current frame
// anti-aliased through the stage transform of 'mode'.
void renderFrame(QPainter& painter, const timeline::MoviePlayer& player, const QRectF& area, ScaleMode mode);

} // namespace engine::render
