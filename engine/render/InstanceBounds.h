#pragma once

#include "timeline/Instance.h"

#include <QRectF>
#include <QTransform>

namespace engine::render {

class RenderCache;

// The device rectangle an instance and everything under it may paint into
// through 'instanceToDevice' (its own matrix already applied), with a pixel
// of slack for anti-aliasing and hairlines. Empty when it paints nothing.
QRectF instanceBounds(const timeline::Instance& instance, const QTransform& instanceToDevice, RenderCache& cache);

} // namespace engine::render
