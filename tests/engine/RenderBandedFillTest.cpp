// Long straight outlines are filled in bands of device rows for speed; the
// picture must match filling the path in one go.
#include "render/BandedFill.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using engine::render::fillInBands;

namespace {

// Rays of 6000 twips under the 0.05 scale reach 300 pixels from the centre at (200.3, 150.7), past
// every edge of this 400 by 300 image.
constexpr QSize Size(400, 300);

// Rays from a centre out past the view, as a sunburst background draws them.
QPainterPath rays(int count)
{
    // Each ray is a closed triangle from the origin, spanning a third of its angular step, so the
    // rays never overlap.
    QPainterPath path;
    const double step = 2 * std::numbers::pi / count;
    for (int i = 0; i < count; ++i) {
        const double a = i * step;
        path.moveTo(0, 0);
        path.lineTo(6000 * std::cos(a), 6000 * std::sin(a));
        path.lineTo(6000 * std::cos(a + step / 3), 6000 * std::sin(a + step / 3));
        path.closeSubpath();
    }
    return path;
}

// A five-pointed star crossing itself: the fill rule decides its centre.
QPainterPath star(Qt::FillRule rule)
{
    QPainterPath path;
    path.setFillRule(rule);
    for (int i = 0; i < 5; ++i) {
        // Stepping by 4π/5 visits every second point of a pentagon, drawing the self-crossing
        // star; the 9000-twip radius is 450 pixels under Centred.
        const double a = i * 4 * std::numbers::pi / 5 - std::numbers::pi / 2;
        const QPointF p(9000 * std::cos(a), 9000 * std::sin(a));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    // A second, overlapping contour turning the other way.
    path.addRect(-4500, -2400, 9000, 4800);
    return path;
}

struct BandCase {
    const char* what;
    QPainterPath path;
    QTransform toDevice; // twips to device pixels
    bool gradient;
    // An empty rectangle means no clip is set.
    QRect clip; // none when empty
};

// Gives Google Test the case's description to print, instead of the raw bytes of the struct.
void PrintTo(const BandCase& c, std::ostream* os)
{
    *os << c.what;
}

QImage paint(const BandCase& c, bool banded)
{
    QImage image(Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!c.clip.isEmpty())
        painter.setClipRect(c.clip);
    painter.setTransform(c.toDevice);
    QBrush brush(QColor(200, 40, 10, 180));
    if (c.gradient) {
        // The ramp is in path units and rotated by the brush transform, so a banded fill that
        // moved the brush would show as shifted colours.
        QLinearGradient ramp(-3000, 0, 3000, 0);
        ramp.setColorAt(0, QColor(0, 0, 255, 255));
        ramp.setColorAt(1, QColor(255, 200, 0, 120));
        brush = QBrush(ramp);
        brush.setTransform(QTransform().rotate(30));
    }
    if (!banded)
        painter.fillPath(c.path, brush);
    else
        EXPECT_TRUE(fillInBands(painter, c.path, brush)) << c.what << ": not filled in bands";
    return image;
}

class BandedFill : public testing::TestWithParam<BandCase> {};

TEST_P(BandedFill, MatchesTheOnePathFill)
{
    const BandCase& c = GetParam();
    const QImage plain = paint(c, false);
    const QImage banded = paint(c, true);
    int largest = 0;
    for (int y = 0; y < Size.height(); ++y) {
        for (int x = 0; x < Size.width(); ++x) {
            const QRgb p = plain.pixel(x, y), q = banded.pixel(x, y);
            // Only RGB is compared; the white background keeps every pixel opaque.
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    // Crossings at band edges are rounded to the rasteriser's grid.
    EXPECT_LE(largest, 3) << c.what;
}

// 0.05 turns twips into pixels; the fractional offsets keep the centre off pixel boundaries, so
// band edges cut through partly covered pixels.
const QTransform Centred(0.05, 0, 0, 0.05, 200.3, 150.7);

INSTANTIATE_TEST_SUITE_P(
    Paths, BandedFill,
    testing::Values(BandCase{"rays past the view", rays(12), Centred, false, {}},
                    BandCase{"rotated rays", rays(9), QTransform().rotate(17) * Centred, false, {}},
                    BandCase{"rays under a gradient", rays(12), Centred, true, {}},
                    BandCase{"rays cut by a clip", rays(12), Centred, false, QRect(30, 70, 250, 90)},
                    BandCase{"star, odd-even", star(Qt::OddEvenFill), Centred, false, {}},
                    BandCase{"star, non-zero, skewed", star(Qt::WindingFill),
                             QTransform(1, 0.3, -0.2, 1, 0, 0) * Centred, true, {}}));

TEST(BandedFillLimits, LeavesCurvesAndShortOutlinesToTheDirectFill)
{
    QImage image(Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setTransform(Centred);
    QPainterPath round;
    round.addEllipse(QPointF(0, 0), 3000, 3000);
    // An ellipse is made of curves, so fillInBands declines it and returns false.
    EXPECT_FALSE(fillInBands(painter, round, Qt::black)) << "curves";
    QPainterPath small;
    // 200 twips is only 10 pixels, too short an outline to be banded.
    small.addRect(0, 0, 200, 200);
    EXPECT_FALSE(fillInBands(painter, small, Qt::black)) << "short outline";
    // The painter is ended before the image is read, so any pending drawing has landed; the white
    // pixel near the small rectangle then shows that declining drew nothing.
    painter.end();
    EXPECT_EQ(image.pixel(200, 150), qRgb(255, 255, 255)) << "nothing was drawn";
}

} // namespace
