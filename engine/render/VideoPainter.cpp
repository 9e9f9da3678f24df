#include "VideoPainter.h"

#include "model/Bitmap.h"

#include <QPainter>

#include <cmath>

namespace engine::render {
namespace {

// Whether the picture lands on the device pixel for pixel (translated by
// whole pixels at most), where smoothing would only blur.
bool drawsAtActualSize(const QTransform& pictureToDevice)
{
    auto near = [](double a, double b) { return std::abs(a - b) < 1e-3; };
    return pictureToDevice.type() <= QTransform::TxTranslate && near(pictureToDevice.dx(), std::round(pictureToDevice.dx()))
        && near(pictureToDevice.dy(), std::round(pictureToDevice.dy()));
}

} // namespace

QRectF videoRect(const model::VideoStream& stream)
{
    return stream.bounds();
}

void paintVideoPicture(QPainter& painter, const model::VideoStream& stream, const QImage& picture,
                       const QTransform& toDevice, const model::ColorTransform& cx, bool smoothing)
{
    if (picture.isNull() || stream.width <= 0 || stream.height <= 0)
        return;
    // Pictures come from the decoder at the declared size or less; they
    // always fill the declared rectangle.
    const QTransform pictureToDevice = QTransform::fromScale(stream.width * 20.0 / picture.width(),
                                                             stream.height * 20.0 / picture.height())
        * toDevice;
    const bool plainFade = cx.redMultiply == 256 && cx.greenMultiply == 256 && cx.blueMultiply == 256
        && cx.redAdd == 0 && cx.greenAdd == 0 && cx.blueAdd == 0 && cx.alphaAdd == 0 && cx.alphaMultiply >= 0
        && cx.alphaMultiply <= 256;
    painter.save();
    painter.setTransform(pictureToDevice);
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          smoothing && !drawsAtActualSize(pictureToDevice));
    if (plainFade) {
        painter.setOpacity(painter.opacity() * cx.alphaMultiply / 256.0);
        painter.drawImage(QPointF(0, 0), picture);
    } else {
        painter.drawImage(QPointF(0, 0), model::applyColorTransform(picture, cx));
    }
    painter.restore();
}

} // namespace engine::render
