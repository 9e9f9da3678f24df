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
// ones that blend with what lies below them, or play video.
bool worthKeeping(const timeline::Instance& instance, const QTransform& instanceToDevice, const QRect& pictureArea,
                  RenderCache& cache);

} // namespace engine::render
