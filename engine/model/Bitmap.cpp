/*
 * Gives a bitmap's pixels without the bitmap keeping them, and runs a colour transform over
 * premultiplied pixels. decodeAgain returns the kept image first, then a fresh decoding through
 * the stored builder, and falls back to image() when no builder was given.
 */
#include "Bitmap.h"

#include <algorithm>

namespace engine::model {

QImage Bitmap::decodeAgain() const
{
    if (const QImage* kept = keptImage())
        return *kept;
    if (!decode_)
        return image();
    // What went wrong is reported through decodeProblems(); a second
    // decoding finds the same.
    ProblemLog ignored;
    return decode_(ignored);
}

QImage applyColorTransform(const QImage& premultiplied, const ColorTransform& cx)
{
    QImage out = premultiplied.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = out.width();
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            Rgba straight{0, 0, 0, std::uint8_t(a)};
            if (a > 0) {
                // Unpremultiplying: red 64 at alpha 128 gives 64*255/128 = 127; the min holds a
                // component stored above its alpha at 255.
                straight.r = std::uint8_t(std::min(255, qRed(p) * 255 / a));
                straight.g = std::uint8_t(std::min(255, qGreen(p) * 255 / a));
                straight.b = std::uint8_t(std::min(255, qBlue(p) * 255 / a));
            }
            const Rgba c = cx.apply(straight);
            line[x] = qPremultiply(qRgba(c.r, c.g, c.b, c.a));
        }
    }
    return out;
}

} // namespace engine::model
