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

} // namespace florvane::test
