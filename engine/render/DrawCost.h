#pragma once

#include "timeline/Instance.h"

#include <QRect>
#include <QTransform>

namespace engine::render {

class RenderCache;

// Whether drawing an object and everything under it costs clearly more than
// putting down a picture of 'pictureArea' (device pixels): large gradient
// fills, shapes of many contours, text, filters, or many layers of fill on
// the same pixels. A cheap estimate from bounds and counts, never a
// measurement. False as well for objects a picture cannot stand in for:
// ones that play video, or, unless the object is drawn on a layer of its
// own anyway, that blend with what lies below them.
enum class Surface { Shared, OwnLayer };
bool worthKeeping(const timeline::Instance& instance, const QTransform& instanceToDevice, const QRect& pictureArea,
                  RenderCache& cache, Surface surface = Surface::Shared);

} // namespace engine::render
