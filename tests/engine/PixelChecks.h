#pragma once

// The one pixel comparison of the engine's drawing tests: a pixel of an
// image against a colour, every channel within a tolerance; and how much
// ink an area holds.

#include <QColor>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <cstdlib>

namespace florvane::test {

inline QColor asColor(QColor colour)
{
    return colour;
}

inline QColor asColor(Qt::GlobalColor colour)
{
    return QColor(colour);
}

// Any colour with r, g, b and a members: the model's and the fixture writer's.
template <typename Colour>
    requires requires(Colour c) { c.r; c.g; c.b; c.a; }
QColor asColor(const Colour& c)
{
    return QColor(int(c.r), int(c.g), int(c.b), int(c.a));
}

template <typename Colour>
testing::AssertionResult pixelNear(const QImage& image, int x, int y, const Colour& wanted, int tolerance)
{
    if (!image.rect().contains(x, y))
        return testing::AssertionFailure() << "pixel " << x << "," << y << " lies outside the " << image.width()
                                           << "x" << image.height() << " image";
    const QColor want = asColor(wanted);
    const QColor got = image.pixelColor(x, y);
    const int diff = std::max({std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                               std::abs(got.blue() - want.blue()), std::abs(got.alpha() - want.alpha())});
    if (diff <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel " << x << "," << y << " is " << got.red() << "," << got.green() << ","
                                       << got.blue() << "," << got.alpha() << " instead of " << want.red() << ","
                                       << want.green() << "," << want.blue() << "," << want.alpha();
}

// The stored (premultiplied) value of a pixel of a premultiplied ARGB image,
// for checks of decoded bitmaps and filter output before any drawing.
inline testing::AssertionResult storedPixelNear(const QImage& image, int x, int y, QRgb want, int tolerance)
{
    if (image.isNull())
        return testing::AssertionFailure() << "no image";
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return testing::AssertionFailure() << "format " << image.format() << " is not premultiplied ARGB";
    if (!image.rect().contains(x, y))
        return testing::AssertionFailure() << "pixel " << x << "," << y << " lies outside the image";
    const QRgb got = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    const int diff = std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                               std::abs(qBlue(got) - qBlue(want)), std::abs(qAlpha(got) - qAlpha(want))});
    if (diff <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel " << x << "," << y << " is " << qRed(got) << "," << qGreen(got) << ","
                                       << qBlue(got) << "," << qAlpha(got) << " instead of " << qRed(want) << ","
                                       << qGreen(want) << "," << qBlue(want) << "," << qAlpha(want);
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
