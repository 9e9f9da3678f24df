/*
 * Draws a single instance, or a display list with an optional script drawing under it, into a
 * caller's ARGB32 premultiplied image. Both entry points go through drawInto. It clips to the
 * request and sets up a DisplayListPainter with the movie and cache fetched at call time. It then
 * either paints straight onto the target, or paints onto a transparent layer that blendImage
 * combines with the target afterwards.
 */
#include "PicturePainter.h"

#include "BlendMode.h"
#include "DisplayListPainter.h"
#include "RenderCache.h"
#include "model/Movie.h"

#include <QPainter>

#include <cmath>

namespace engine::render {

namespace {

// Twips in a pixel of the object's own space.
constexpr double kTwipsPerPixel = 20.0;

bool landsDirectly(BlendMode mode)
{
    return mode == BlendMode::Normal || mode == BlendMode::Layer;
}

} // namespace

template <typename Paint>
void PicturePainter::drawInto(QImage& target, const timeline::PictureRequest& request, Paint paint) const
{
    // Nothing is drawn when the clip misses the image or when the image has any other format.
    const QRect area = request.clip.intersected(target.rect());
    if (area.isEmpty() || target.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    // Other blend modes need the drawing by itself first.
    const bool direct = landsDirectly(request.blend);
    QImage layer;
    if (!direct) {
        layer = QImage(target.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
    }
    {
        // The painter is scoped to this block, so it has finished with the layer before the layer
        // is blended below.
        QPainter painter(direct ? &target : &layer);
        painter.setClipRect(area);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, request.smoothing);
        // This is device pixels per object pixel. A toPixels that scales each twip by 0.1 has
        // determinant 0.01, which gives 0.1 × 20 = 2.
        const double stageScale = std::sqrt(std::abs(request.toPixels.determinant())) * kTwipsPerPixel;
        DisplayListPainter listPainter(painter, QRectF(area), stageScale, m_cache(), &m_movie().characters);
        listPainter.setSmoothBitmaps(request.smoothing);
        listPainter.setKeepStill(false);
        listPainter.setCaretShown(false);
        paint(listPainter);
    }
    if (!direct)
        blendImage(target, layer, QPoint(0, 0), request.blend);
}

void PicturePainter::drawObject(QImage& target, const timeline::Instance& object,
                                const timeline::PictureRequest& request) const
{
    drawInto(target, request, [&](DisplayListPainter& painter) {
        painter.paintInstance(object, request.toPixels, request.colour, 0);
    });
}

void PicturePainter::drawList(QImage& target, const timeline::DisplayList& list,
                              const std::shared_ptr<const timeline::Drawing>& drawing,
                              const timeline::PictureRequest& request) const
{
    drawInto(target, request, [&](DisplayListPainter& painter) {
        if (drawing && drawing->shape())
            painter.paintShape(*m_cache().drawnShape(drawing->shape()), request.toPixels, request.colour);
        painter.paint(list, request.toPixels, request.colour);
    });
}

} // namespace engine::render
