#pragma once

#include <QBrush>
#include <QPainterPath>

class QPainter;

namespace engine::render {

// Fills a path of straight edges through the painter's transform in
// horizontal bands of whole device rows, each band holding only the part of
// the outline inside it, and only the bands the painter can show. False (and
// nothing drawn) when the path has curves or its outline is short enough to
// fill directly.
//
// The painter's anti-aliasing rasteriser works through a path in bands sized
// to a small pool of cells and walks every edge whole for each of them, so an
// outline long in device pixels (a large fill, rays across the view, artwork
// reaching far past it) costs about its length times the number of bands.
// Every pixel row lies in one band here, so the coverage is the same.
bool fillInBands(QPainter& painter, const QPainterPath& path, const QBrush& brush);

} // namespace engine::render
