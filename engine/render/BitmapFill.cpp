#include "BitmapFill.h"

#include "RenderCache.h"

#include <QPainter>

#include <cmath>
#include <utility>

namespace engine::render {
namespace {

// Clamp-to-edge outside the image: each edge row or column stretched out to
// 'reach', and each corner pixel over its corner region. 'reach' is in bitmap
// pixels and covers the whole path.
void drawEdgeExtensions(QPainter& painter, const QImage& image, const QRectF& reach)
{
    const double w = image.width();
    const double h = image.height();
    const double left = std::min(reach.left(), 0.0);
    const double top = std::min(reach.top(), 0.0);
    const double right = std::max(reach.right(), w);
    const double bottom = std::max(reach.bottom(), h);
    auto stretch = [&](const QRectF& target, const QRect& source) {
        if (target.width() > 0 && target.height() > 0)
            painter.drawImage(target, image, source);
    };
    stretch(QRectF(left, 0, -left, h), QRect(0, 0, 1, int(h)));
    stretch(QRectF(w, 0, right - w, h), QRect(int(w) - 1, 0, 1, int(h)));
    stretch(QRectF(0, top, w, -top), QRect(0, 0, int(w), 1));
    stretch(QRectF(0, h, w, bottom - h), QRect(0, int(h) - 1, int(w), 1));
    stretch(QRectF(left, top, -left, -top), QRect(0, 0, 1, 1));
    stretch(QRectF(w, top, right - w, -top), QRect(int(w) - 1, 0, 1, 1));
    stretch(QRectF(left, h, -left, bottom - h), QRect(0, int(h) - 1, 1, 1));
    stretch(QRectF(w, h, right - w, bottom - h), QRect(int(w) - 1, int(h) - 1, 1, 1));
}

// A fade (alpha scaled, nothing else) is painter opacity: that spares
// transforming every pixel again at each step of the fade.
bool isPlainFade(const model::ColorTransform& cx)
{
    return cx.redMultiply == 256 && cx.greenMultiply == 256 && cx.blueMultiply == 256 && cx.redAdd == 0
        && cx.greenAdd == 0 && cx.blueAdd == 0 && cx.alphaAdd == 0 && cx.alphaMultiply >= 0
        && cx.alphaMultiply <= 256;
}

// The image to draw and the opacity to draw it with.
std::pair<QImage, double> imageFor(const model::Bitmap& bitmap, const model::ColorTransform& cx, RenderCache& cache)
{
    if (isPlainFade(cx))
        return {cache.bitmapImage(bitmap), cx.alphaMultiply / 256.0};
    return {cache.transformedBitmap(bitmap, cx), 1.0};
}

} // namespace

void paintBitmapFill(QPainter& painter, const QPainterPath& path, const model::Bitmap& bitmap,
                     const model::FillStyle& fill, const model::ColorTransform& cx, RenderCache& cache,
                     bool smoothing)
{
    const auto [image, opacity] = imageFor(bitmap, cx, cache);
    bool invertible = false;
    const QTransform toBitmap = fill.matrix.inverted(&invertible);
    if (image.isNull() || !invertible)
        return;

    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, fill.bitmapSmoothed && smoothing);
    if (fill.bitmapRepeats) {
        QBrush brush(image);
        brush.setTransform(fill.matrix);
        painter.fillPath(path, brush);
    } else {
        // A texture brush always wraps, so smoothing would pull the far edge
        // into this one; the image is drawn once instead, clipped to the path.
        painter.setClipPath(path, Qt::IntersectClip);
        painter.setTransform(fill.matrix, true);
        painter.drawImage(QPointF(0, 0), image);
        const QRectF reach = toBitmap.mapRect(path.boundingRect());
        // Half a pixel of slack: a fill drawn over exactly its image has no
        // edge to carry on.
        if (!QRectF(0, 0, image.width(), image.height()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(reach))
            drawEdgeExtensions(painter, image, reach);
    }
    painter.restore();
}

QRectF placedBitmapRect(const model::Bitmap& bitmap, RenderCache& cache)
{
    const QSize size = cache.bitmapSize(bitmap);
    return QRectF(0, 0, size.width() * 20.0, size.height() * 20.0);
}

void paintPlacedBitmap(QPainter& painter, const model::Bitmap& bitmap, const QTransform& toDevice,
                       const model::ColorTransform& cx, RenderCache& cache, bool smoothing)
{
    const auto [image, opacity] = imageFor(bitmap, cx, cache);
    if (image.isNull())
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothing);
    painter.setTransform(QTransform::fromScale(20, 20) * toDevice);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
}

} // namespace engine::render
