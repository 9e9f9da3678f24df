#pragma once

#include "timeline/Instance.h"

#include <QPainterPath>
#include <QTransform>

namespace engine::render {

class RenderCache;

// What an instance covers when it serves as a mask, in device pixels: the
// union of its fills (strokes, colours and alpha do not count), through
// nested sprites as well. Kinds without fill geometry add nothing.
QPainterPath maskArea(const timeline::Instance& instance, const QTransform& toDevice, RenderCache& cache);

} // namespace engine::render
