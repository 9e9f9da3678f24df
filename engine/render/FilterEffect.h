#pragma once

#include "model/Filter.h"

#include <QImage>
#include <QMargins>

namespace engine::render {

// How far a filter's result can reach past the object's own pixels, in device
// pixels at 'scale' device pixels per stage pixel. Inner effects stay inside.
QMargins filterReach(const model::Filter& filter, double scale);
QMargins filterListReach(const model::FilterList& filters, double scale);

// Roughly how many passes over each pixel of a layer its filters take,
// counting the drawing of the layer itself as one: what a layer of a given
// size costs to filter, to weigh it against a budget.
double filterListWork(const model::FilterList& filters);

// The least such work one layer is allowed before it is filtered at a lower
// resolution (larger views allow more): a picture of a million pixels with
// a two-pass blur.
inline constexpr double DefaultLayerWorkBudget = 8.0 * 1024 * 1024;

// Applies one filter to a premultiplied ARGB32 image in place. The image must
// already have room for the filter's reach around the object's pixels; what
// would land outside it is cut. Blur sizes and distances are multiplied by
// 'scale', so effects keep their size relative to the stage.
void applyFilter(QImage& image, const model::Filter& filter, double scale);

// Each filter in order, each taking the previous one's output.
void applyFilters(QImage& image, const model::FilterList& filters, double scale);

// Blur radii in device pixels for a blur amount in stage pixels; the box is
// about as wide as the amount. Large amounts are bounded so that hostile
// values cannot ask for huge images.
int blurRadius(double amount, double scale);

} // namespace engine::render
