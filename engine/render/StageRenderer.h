#pragma once

// Draws a movie's display list with QPainter into any paint device.

#include "model/Movie.h"
#include "model/Shape.h"
#include "timeline/DisplayList.h"
#include "timeline/Quality.h"

#include <QRectF>
#include <QTransform>

#include <memory>

class QPainter;

namespace engine::render {

// The values match the movie control's ScaleMode property.
enum class ScaleMode { ShowAll = 0, NoBorder = 1, ExactFit = 2, NoScale = 3 };

// Where a movie shown at actual size (NoScale) sits in its area, on each
// axis: at the start (left, top), centred, or at the end (right, bottom).
struct StageAlign {
    enum class Side { Start, Centre, End };
    Side horizontal = Side::Centre;
    Side vertical = Side::Centre;
    bool operator==(const StageAlign&) const = default;
};

// Maps stage twips into an area of the given size in device pixels.
QTransform stageTransform(const QRectF& stageTwips, const QSizeF& area, ScaleMode mode, StageAlign align = {});

class RenderCache;

struct RenderOptions {
    // Off draws every object as if it had no filters, to compare.
    bool filters = true;
    // Off draws every offscreen layer at full resolution. On, layers under
    // wide blurs, or whose filters would take more work than the view
    // allows, are drawn and filtered smaller and enlarged: the plain way
    // stays for comparison.
    bool reducedLayers = true;
    // How finely to draw: antialiasing and bitmap smoothing follow it.
    timeline::Quality quality = timeline::Quality::High;
    // Where the movie sits in the area when it is not scaled.
    StageAlign align{};
    // The viewer's zoom, in the area's own pixels (its top left at 0, 0),
    // applied after the scale mode's placement.
    QTransform zoom{};
    // Off hides the caret of the focused field: the blink's dark half.
    bool caretShown = true;
};

// Fills 'area' with the background colour and draws 'list' (the movie's
// root display list) through the stage transform of 'mode' and the options;
// 'rootDrawing' (what scripts drew on the root, may be null) lies under it.
void renderFrame(QPainter& painter, const model::Movie& movie, const timeline::DisplayList& list, const QRectF& area,
                 ScaleMode mode, RenderCache& cache, const RenderOptions& options = {},
                 const std::shared_ptr<const model::Shape>& rootDrawing = nullptr);

} // namespace engine::render
