#pragma once

#include "model/Color.h"
#include "timeline/FieldState.h"

#include <QTransform>

class QPainter;

namespace engine::render {

class RenderCache;

// A running text field: its text scrolled as the field is, clipped to its
// bounds, with border and background when it has them, and the selection
// and caret while it has the focus ('caretShown' off: the caret's blink is
// in its dark half). The field's lines come from 'cache'.
void paintEditText(QPainter& painter, const timeline::FieldState& field, const QTransform& toDevice,
                   const model::ColorTransform& cx, bool caretShown, RenderCache& cache);

} // namespace engine::render
