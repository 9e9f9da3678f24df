#pragma once

#include "model/Color.h"
#include "model/EditText.h"

#include <QTransform>

class QPainter;

namespace engine::render {

// A text field with its initial text, clipped to its bounds, with border
// and background when it has them.
void paintEditText(QPainter& painter, const model::EditText& field, const QTransform& toDevice,
                   const model::ColorTransform& cx);

} // namespace engine::render
