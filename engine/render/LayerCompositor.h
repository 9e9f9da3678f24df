#pragma once

#include "model/Placement.h"

#include <QImage>
#include <QPoint>

class QPainter;

namespace engine::render {

// Whether an object is drawn on a layer of its own (an offscreen image of
// its subtree) before it meets what lies below.
bool needsLayer(const model::Placement& placement);

// Puts a layer drawn for 'placement' at 'topLeft' (device pixels, the
// painter's transform ignored) through the object's blend mode. 'inLayer':
// the object sits inside another layer, which the alpha and erase modes act
// on; outside one they leave the picture alone.
void compositeLayer(QPainter& painter, const QImage& layer, QPoint topLeft, const model::Placement& placement,
                    bool inLayer);

} // namespace engine::render
