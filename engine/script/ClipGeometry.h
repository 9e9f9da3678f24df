#pragma once

// Where a display object's content lies, for the geometry scripts ask about
// (_width, getBounds, hitTest).

#include <QRectF>

namespace engine::timeline {
struct Instance;
}

namespace engine::script {

// The content of 'instance' in its own space, twips; empty when it draws
// nothing. Children count through their placements; nesting is bounded by
// what the player allowed to exist.
QRectF contentBounds(const timeline::Instance& instance);

} // namespace engine::script
