// The stage: scale-mode geometry, the background, and the display list drawn
// over it.
#include "StageRenderer.h"

#include "DisplayListPainter.h"
#include "RenderCache.h"
#include "FillBrush.h"

#include <QPainter>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {

// Where a length of 'inner' pixels starts inside 'outer', on whole pixels.
double alignedOffset(double outer, double inner, StageAlign::Side side)
{
    // For example, with 550 pixels in 800: Start gives 0, End gives 250 and Centre gives 125.
    switch (side) {
    case StageAlign::Side::Start: return 0;
    case StageAlign::Side::End: return std::round(outer - inner);
    case StageAlign::Side::Centre: break;
    }
    return std::round((outer - inner) / 2);
}

} // namespace

QTransform stageTransform(const QRectF& stageTwips, const QSizeF& area, ScaleMode mode, StageAlign align)
{
    const double stageWidth = stageTwips.width() / 20.0;
    const double stageHeight = stageTwips.height() / 20.0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    // A stage without area cannot be fitted: it is shown at actual size.
    const bool fits = stageWidth > 0 && stageHeight > 0 && area.width() > 0 && area.height() > 0;
    if (fits) {
        switch (mode) {
        case ScaleMode::ShowAll:
        case ScaleMode::NoBorder: {
            const double fitX = area.width() / stageWidth;
            const double fitY = area.height() / stageHeight;
            // ShowAll fits the whole stage in the area, while NoBorder fills the area and crops. A
            // 550×400 stage in 1100×600 gives fits of 2 and 1.5. ShowAll scales by 1.5 with
            // offsets 137.5 and 0, while NoBorder scales by 2 with offsets 0 and -100.
            scaleX = scaleY = mode == ScaleMode::ShowAll ? std::min(fitX, fitY) : std::max(fitX, fitY);
            offsetX = (area.width() - stageWidth * scaleX) / 2;
            offsetY = (area.height() - stageHeight * scaleY) / 2;
            break;
        }
        case ScaleMode::ExactFit:
            // ExactFit scales each axis on its own, so the stage can be stretched unevenly, and it
            // stays at the area's origin.
            scaleX = area.width() / stageWidth;
            scaleY = area.height() / stageHeight;
            break;
        case ScaleMode::NoScale:
            // Whole pixels keep actual-size drawing sharp.
            offsetX = alignedOffset(area.width(), stageWidth, align.horizontal);
            offsetY = alignedOffset(area.height(), stageHeight, align.vertical);
            break;
        }
    }
    // Maps twips to area pixels: twips are divided by 20 and scaled, and the stage's own origin is
    // moved onto the offset.
    return QTransform(scaleX / 20.0, 0, 0, scaleY / 20.0, offsetX - stageTwips.left() / 20.0 * scaleX,
                      offsetY - stageTwips.top() / 20.0 * scaleY);
}

void renderFrame(QPainter& painter, const model::Movie& movie, const timeline::DisplayList& list, const QRectF& area,
                 ScaleMode mode, RenderCache& cache, const RenderOptions& options,
                 const std::shared_ptr<const model::Shape>& rootDrawing)
{
    // save and restore wrap the clip, hint and fill changes, so the caller's painter comes back as
    // it was.
    painter.save();
    const QTransform base = painter.worldTransform();
    painter.setClipRect(area, Qt::IntersectClip);
    // The background fills only the area, inside any clip the caller had already set.
    painter.fillRect(area, toQColor(movie.background));
    using timeline::Quality;
    // Low quality turns antialiasing off, and bitmaps are smoothed only at High and Best.
    const bool smoothEdges = options.quality != Quality::Low;
    const bool smoothBitmaps = options.quality == Quality::High || options.quality == Quality::Best;
    painter.setRenderHint(QPainter::Antialiasing, smoothEdges);
    painter.setRenderHint(QPainter::TextAntialiasing, smoothEdges);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothBitmaps);

    const QTransform stage = stageTransform(movie.stage, area.size(), mode, options.align) * options.zoom;
    // The order is stage pixels, then the area's position, then the transform the painter already
    // had, which gives twips to device pixels.
    const QTransform toDevice = stage * QTransform::fromTranslate(area.x(), area.y()) * base;
    // This is device pixels per stage pixel, for example 1.5 under ShowAll in the case above with
    // a unit painter transform.
    const double stageScale = std::sqrt(std::abs(toDevice.determinant())) * 20.0;
    // Only what the clip lets through is drawn (a widget repainting a few
    // changed areas clips to them).
    QRectF visible = base.mapRect(painter.clipBoundingRect());
    if (const QPaintDevice* device = painter.device())
        visible = visible.intersected(QRectF(0, 0, device->width(), device->height()));

    // A change of quality drops the kept layers before this frame's drawing can reuse them.
    cache.drawAtQuality(options.quality);
    cache.layers().nextFrame();
    DisplayListPainter listPainter(painter, visible, stageScale, cache, &movie.characters);
    listPainter.setFiltersEnabled(options.filters);
    listPainter.setReducedLayers(options.reducedLayers);
    listPainter.setSmoothBitmaps(smoothBitmaps);
    listPainter.setCaretShown(options.caretShown);
    // A script's drawing on the root lies beneath every object in the list, so it is painted
    // first.
    if (rootDrawing)
        listPainter.paintShape(*cache.drawnShape(rootDrawing), toDevice, {});
    listPainter.paint(list, toDevice, {});
    painter.restore();
}

} // namespace engine::render
