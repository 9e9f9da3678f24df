#pragma once

// Shared by the engine's drawing tests: a frame drawn into an image, and one
// pixel compared with a colour within a tolerance.

#include "render/StageRenderer.h"
#include "timeline/MoviePlayer.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace florvane::test {

// The player's current frame over the whole image. Unpainted pixels stay
// magenta, so anything the renderer leaves out shows.
inline QImage renderImage(const engine::timeline::MoviePlayer& player, QSize size = {200, 100},
                          engine::render::ScaleMode mode = engine::render::ScaleMode::ShowAll)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    engine::render::renderFrame(painter, player, QRectF(QPointF(0, 0), QSizeF(size)), mode);
    return image;
}

// Any colour with r, g, b and a members: the model's and the fixture writer's.
template <typename Colour>
testing::AssertionResult pixelNear(const QImage& image, int x, int y, const Colour& want, int tolerance)
{
    const QColor got = image.pixelColor(x, y);
    const int diff = std::max({std::abs(got.red() - want.r), std::abs(got.green() - want.g),
                               std::abs(got.blue() - want.b), std::abs(got.alpha() - want.a)});
    if (diff <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel " << x << "," << y << " is " << got.red() << "," << got.green() << ","
                                       << got.blue() << "," << got.alpha() << " instead of " << int(want.r) << ","
                                       << int(want.g) << "," << int(want.b) << "," << int(want.a);
}

} // namespace florvane::test
