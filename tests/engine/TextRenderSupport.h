#pragma once

// Rendering written test movies and checking chosen pixels.

#include "SwfWriter.h"
#include "model/MovieLoader.h"
#include "PixelChecks.h"
#include "stage/Stage.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace florvane::test {

// Text edges are anti-aliased, so text checks allow more by default.
inline testing::AssertionResult pixelNear(const QImage& image, int x, int y, QColor want, int tolerance = 8)
{
    return pixelNear<QColor>(image, x, y, want, tolerance);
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
