#pragma once

#include "model/Color.h"
#include "model/Text.h"

#include <QTransform>

class QPainter;

namespace engine::render {

// Static text: each glyph outline scaled from its font's EM square to the
// run's height, placed on the run's baseline, through the text matrix.
void paintText(QPainter& painter, const model::Text& text, const QTransform& toDevice,
               const model::ColorTransform& cx);

} // namespace engine::render
