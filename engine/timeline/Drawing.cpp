/*
 * Turns scripted drawing calls into layers of fills and strokes. Each call changes the pen, the
 * open fill or the current stroke, then rebuild() makes a new shape from the finished layers plus
 * the layer being drawn. Since every rebuild makes a fresh shape, a shape already handed out by
 * shape() never changes.
 */
#include "Drawing.h"

#include <algorithm>

namespace engine::timeline {

namespace {

// Strokes reach half their width beyond their path; hairlines a pixel.
constexpr double kHairlineReach = 20.0;

QRectF reachOf(const model::StrokePath& stroke)
{
    // Example: a width of 100 reaches 50 beyond the path, while a width of 10 would reach only 5,
    // so the floor of 20 applies instead.
    const double half = std::max(stroke.style.width / 2.0, kHairlineReach);
    return stroke.path.boundingRect().adjusted(-half, -half, half, half);
}

} // namespace

void Drawing::moveTo(QPointF to)
{
    pen_ = to;
    if (fill_)
        fill_->path.moveTo(to);
    if (stroke_)
        stroke_->path.moveTo(to);
    rebuild();
}

void Drawing::lineTo(QPointF to)
{
    if (fill_)
        fill_->path.lineTo(to);
    if (stroke_) {
        // The stroke restarts at the pen when the pen moved without it, such as after endFill sent
        // the pen back to the fill's start, or when the path is still empty.
        if (stroke_->path.currentPosition() != pen_ || stroke_->path.elementCount() == 0)
            stroke_->path.moveTo(pen_);
        stroke_->path.lineTo(to);
    }
    pen_ = to;
    rebuild();
}

void Drawing::curveTo(QPointF control, QPointF to)
{
    if (fill_)
        fill_->path.quadTo(control, to);
    if (stroke_) {
        if (stroke_->path.currentPosition() != pen_ || stroke_->path.elementCount() == 0)
            stroke_->path.moveTo(pen_);
        stroke_->path.quadTo(control, to);
    }
    pen_ = to;
    rebuild();
}

void Drawing::beginFill(const model::FillStyle& style)
{
    // Any open fill is closed first. Strokes drawn so far then become a layer with no fill, so
    // they stay under the new fill.
    endFill();
    // Strokes drawn before the fill stay under it.
    finishStroke();
    if (!strokes_.empty())
        layers_.push_back({{}, std::exchange(strokes_, {})});
    startStroke();
    fill_ = model::FillPath{style, QPainterPath()};
    fill_->path.setFillRule(Qt::OddEvenFill);
    fill_->path.moveTo(pen_);
    fillStart_ = pen_;
    rebuild();
}

void Drawing::endFill()
{
    if (!fill_)
        return;
    fill_->path.closeSubpath();
    finishStroke();
    layers_.push_back({{std::move(*fill_)}, std::exchange(strokes_, {})});
    fill_.reset();
    // closeSubpath ends the fill where it began, so the pen follows it there.
    pen_ = fillStart_;
    startStroke();
    rebuild();
}

void Drawing::lineStyle(std::optional<model::LineStyle> style)
{
    // Strokes drawn under the old style are kept with that style before it is replaced.
    finishStroke();
    stroke_.reset();
    if (style)
        stroke_ = model::StrokePath{std::move(*style), QPainterPath()};
    rebuild();
}

void Drawing::lineFill(const model::FillStyle& fill)
{
    if (!stroke_)
        return;
    // Finishing first keeps earlier strokes in their old fill; without a line style this call does
    // nothing.
    finishStroke();
    stroke_->style.fill = fill;
    rebuild();
}

void Drawing::clear()
{
    *this = Drawing();
}

// Strokes so far go into the layer being drawn; the style carries on.
void Drawing::finishStroke()
{
    if (stroke_ && !stroke_->path.isEmpty()) {
        strokes_.push_back(*stroke_);
        stroke_->path = QPainterPath();
    }
}

void Drawing::startStroke()
{
    if (stroke_)
        stroke_->path = QPainterPath();
}

void Drawing::rebuild()
{
    auto shape = std::make_shared<model::Shape>(0);
    model::Shape::Layers& layers = shape->layers();
    layers = layers_;
    model::ShapeLayer open;
    // An open fill counts even before it has any segment, so right after beginFill the drawing is
    // not empty.
    if (fill_)
        open.fills.push_back(*fill_);
    open.strokes = strokes_;
    if (stroke_ && !stroke_->path.isEmpty())
        open.strokes.push_back(*stroke_);
    if (!open.fills.empty() || !open.strokes.empty())
        layers.push_back(std::move(open));
    QRectF bounds;
    for (const model::ShapeLayer& layer : layers) {
        for (const model::FillPath& fill : layer.fills)
            bounds |= fill.path.boundingRect();
        for (const model::StrokePath& stroke : layer.strokes)
            bounds |= reachOf(stroke);
    }
    shape->bounds = bounds;
    // With no layer at all the shape is null, which is what empty() tests.
    shape_ = layers.empty() ? nullptr : std::move(shape);
}

} // namespace engine::timeline
