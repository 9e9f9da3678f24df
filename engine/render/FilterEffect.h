#pragma once

#include "model/Filter.h"

#include <QImage>
#include <QMargins>
#include <QSizeF>

namespace engine::render {

// Device pixels per stage pixel along each axis: the same both ways on
// screen, different on a layer drawn coarser along one axis.
struct FilterScale {
    FilterScale(double both) : x(both), y(both) {}
    FilterScale(double x, double y) : x(x), y(y) {}
    double x;
    double y;
};

// How far a filter's result can reach past the object's own pixels, in device
// pixels at 'scale' device pixels per stage pixel. Inner effects stay inside.
QMargins filterReach(const model::Filter& filter, FilterScale scale);
QMargins filterListReach(const model::FilterList& filters, FilterScale scale);

// How finely, along each axis, a layer needs drawing under its filters, as
// a fraction of full resolution: a list of nothing but wide blurs hides
// detail finer than a fraction of their width. (1, 1) for any other list.
QSizeF blurredDetail(const model::FilterList& filters, double scale);

// Roughly how many passes over each pixel of a layer its filters take,
// counting the drawing of the layer itself as one: what a layer of a given
// size costs to filter, to weigh it against a budget.
double filterListWork(const model::FilterList& filters);

// Applies one filter to a premultiplied ARGB32 image in place. The image must
// already have room for the filter's reach around the object's pixels; what
// would land outside it is cut. Blur sizes and distances are multiplied by
// 'scale', so effects keep their size relative to the stage.
void applyFilter(QImage& image, const model::Filter& filter, FilterScale scale);

// Each filter in order, each taking the previous one's output.
void applyFilters(QImage& image, const model::FilterList& filters, FilterScale scale);

// Blur radii in device pixels for a blur amount in stage pixels; the box is
// about as wide as the amount. Large amounts are bounded so that hostile
// values cannot ask for huge images.
int blurRadius(double amount, double scale);

} // namespace engine::render
