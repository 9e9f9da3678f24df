#pragma once

#include "timeline/DisplayList.h"

#include <QRegion>
#include <QTransform>

namespace engine::render {

class RenderCache;

// Adds to 'damage' the device areas where drawing 'after' can differ from
// drawing 'before' (two states of the same display list, 'toDevice' mapping
// its twips): every object that came, went or changed, at both its old and
// its new place. Objects shared by both lists, or equal in every way that
// shows, add nothing; sprites that changed inside are followed down.
void addDamage(const timeline::DisplayList& before, const timeline::DisplayList& after, const QTransform& toDevice,
               RenderCache& cache, QRegion& damage);

} // namespace engine::render
