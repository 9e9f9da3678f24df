#pragma once

#include "timeline/Instance.h"

#include <QRectF>
#include <QTransform>

namespace engine::render {

class RenderCache;

// The device rectangle an instance and everything under it may paint into
// through 'instanceToDevice' (its own matrix already applied), with a pixel
// of slack for anti-aliasing and hairlines. Empty when it paints nothing.
// With a 'filterScale' (device pixels per stage pixel) it grows by the reach
// of the filters on the instance and on what is under it.
QRectF instanceBounds(const timeline::Instance& instance, const QTransform& instanceToDevice, RenderCache& cache,
                      double filterScale = 0);

} // namespace engine::render
