#pragma once

// What scripts draw into a clip with the drawing methods: paths in the
// clip's own twips under fill and line styles, kept as a shape that draws
// under the clip's children, and the pen state the next call goes on from.
// A drawing on an instance is shared and never changed; each drawing call
// works on a copy, so gotos and checkpoints may keep the instance cheaply.

#include "model/Shape.h"

#include <QPainterPath>
#include <QPointF>

#include <memory>
#include <optional>

namespace engine::timeline {

class Drawing {
public:
    void moveTo(QPointF to);
    void lineTo(QPointF to);
    void curveTo(QPointF control, QPointF to);
    // Ends the open fill, if any, and opens one at the pen.
    void beginFill(const model::FillStyle& style);
    // Closes the open fill back to where it began.
    void endFill();
    // None: later lines are not stroked.
    void lineStyle(std::optional<model::LineStyle> style);
    // Paints the current line style's strokes with 'fill' (a gradient).
    void lineFill(const model::FillStyle& fill);
    void clear();

    // Everything drawn so far, the open fill included; shared with whoever
    // draws it, so it outlives changes to the drawing.
    std::shared_ptr<const model::Shape> shape() const { return shape_; }
    bool empty() const { return !shape_; }

private:
    void startStroke();
    void finishStroke();
    void rebuild();

    model::Shape::Layers layers_; // finished: closed fills, strokes before them
    // The layer being drawn: an open fill (none: strokes only) and the
    // strokes drawn since it began.
    std::optional<model::FillPath> fill_;
    std::vector<model::StrokePath> strokes_;
    std::optional<model::StrokePath> stroke_; // under the current line style
    QPointF pen_;
    QPointF fillStart_;
    std::shared_ptr<const model::Shape> shape_;
};

} // namespace engine::timeline
