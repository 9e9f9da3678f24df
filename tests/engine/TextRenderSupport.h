#pragma once

// Rendering written test movies and checking chosen pixels.

#include "SwfWriter.h"
#include "model/MovieLoader.h"
#include "render/StageRenderer.h"
#include "timeline/MoviePlayer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace florvane::test {

inline QImage renderPlayer(const engine::timeline::MoviePlayer& player, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    engine::render::renderFrame(painter, player, QRectF(QPointF(0, 0), QSizeF(size)),
                                engine::render::ScaleMode::ShowAll);
    return image;
}

inline testing::AssertionResult pixelNear(const QImage& image, int x, int y, QColor want, int tolerance = 8)
{
    const QColor got = image.pixelColor(x, y);
    const int diff = std::max({std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                               std::abs(got.blue() - want.blue())});
    if (diff <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel " << x << "," << y << " is " << got.name().toStdString()
                                       << " instead of " << want.name().toStdString();
}

// How many pixels of a rectangle are far from 'background'.
inline int inkIn(const QImage& image, QRect area, QColor background, int threshold = 60)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                    + std::abs(c.blue() - background.blue())
                > threshold)
                ++count;
        }
    }
    return count;
}

} // namespace florvane::test
