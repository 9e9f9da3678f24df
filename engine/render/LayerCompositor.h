#pragma once

#include "model/Placement.h"

#include <QImage>
#include <QPoint>

class QPainter;

namespace engine::render {

// Whether an object's blend mode has it drawn on a layer of its own (an
// offscreen image of its subtree) before it meets what lies below. Filters
// and cacheAsBitmap ask for one too; the painter adds those.
bool needsLayer(const model::Placement& placement);

// Puts a layer drawn for 'placement' at 'topLeft' (device pixels, the
// painter's transform ignored) through the object's blend mode. 'inLayer':
// the object sits inside another layer, which the alpha and erase modes act
// on; outside one they leave the picture alone. Subtract and invert, which
// the painter lacks, read the backdrop back when the device is an image and
// draw as normal elsewhere.
void compositeLayer(QPainter& painter, const QImage& layer, QPoint topLeft, const model::Placement& placement,
                    bool inLayer);

} // namespace engine::render
