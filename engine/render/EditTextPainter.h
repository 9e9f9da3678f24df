#pragma once

#include "model/Color.h"
#include "model/EditText.h"

#include <QTransform>

#include <optional>
#include <string>

class QPainter;

namespace engine::render {

// A text field with its initial text (or 'text', what a script or a bound
// variable put there, when given), clipped to its bounds, with border and
// background when it has them.
void paintEditText(QPainter& painter, const model::EditText& field, const QTransform& toDevice,
                   const model::ColorTransform& cx, const std::optional<std::string>& text = std::nullopt);

} // namespace engine::render
