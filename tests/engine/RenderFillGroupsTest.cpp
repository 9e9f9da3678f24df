// Paths of many contours are filled in groups for speed; the pictures must
// match filling the one path.
#include "TestPaths.h"
#include "model/MovieLoader.h"
#include "model/Shape.h"
#include "render/FillGeometry.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using engine::model::FillPath;
using engine::render::buildContourGroups;
using engine::render::fillShapePath;
using engine::render::fillShapePathPlain;

namespace {

QImage paint(const FillPath& fill, const QTransform& transform, bool grouped)
{
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(transform);
    const QBrush brush(QColor(200, 40, 10, 180));
    if (grouped)
        fillShapePath(painter, fill, brush, buildContourGroups(fill.path));
    else
        fillShapePathPlain(painter, fill, brush);
    return image;
}

struct Difference {
    int largest = 0;
    double visibleShare = 0; // pixels off by more than rounding
};

Difference compare(const QImage& a, const QImage& b)
{
    Difference d;
    int visible = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int diff = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            d.largest = std::max(d.largest, diff);
            visible += diff > 2;
        }
    }
    d.visibleShare = double(visible) / (a.width() * a.height());
    return d;
}

// Groups are composited one after another, so a pixel that two neighbouring
// groups both partly cover can come out a little lighter than with one fill;
// nothing else may differ.
void expectSamePicture(const FillPath& fill, const QTransform& transform)
{
    const Difference d = compare(paint(fill, transform, true), paint(fill, transform, false));
    EXPECT_LE(d.largest, 24);
    EXPECT_LT(d.visibleShare, 0.002);
}

// Rings (a square with a square hole), overlapping pairs, curved blobs and
// one long contour crossing many of them: holes and overlaps must survive
// the grouping under either fill rule.
FillPath manyContours(Qt::FillRule rule)
{
    FillPath fill;
    QPainterPath& path = fill.path;
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 10; ++col) {
            const QPointF at(col * 700.0, row * 700.0);
            switch ((row + col) % 3) {
            case 0:
                path.addRect(QRectF(at, QSizeF(500, 500)));
                path.addRect(QRectF(at + QPointF(150, 150), QSizeF(200, 200)));
                break;
            case 1:
                path.addRect(QRectF(at, QSizeF(400, 400)));
                path.addRect(QRectF(at + QPointF(200, 200), QSizeF(400, 400)));
                break;
            default:
                path.moveTo(at);
                path.quadTo(at + QPointF(600, 0), at + QPointF(500, 500));
                path.quadTo(at + QPointF(0, 600), at);
                break;
            }
        }
    }
    path.moveTo(0, 2750);
    path.lineTo(6800, 2900);
    path.lineTo(6800, 3000);
    path.lineTo(0, 2850);
    path.closeSubpath();
    path.setFillRule(rule);
    return fill;
}

class RenderFillGroupsTest : public testing::TestWithParam<Qt::FillRule> {};

} // namespace

TEST_P(RenderFillGroupsTest, GroupedFillMatchesThePlainPath)
{
    const FillPath fill = manyContours(GetParam());
    ASSERT_FALSE(buildContourGroups(fill.path).empty()) << "the grouped way must be the one under test";
    for (const QTransform& transform :
         {QTransform::fromScale(0.05, 0.05), QTransform(0.04, 0.02, -0.015, 0.045, 60, 10)}) {
        expectSamePicture(fill, transform);
    }
}

INSTANTIATE_TEST_SUITE_P(FillRules, RenderFillGroupsTest, testing::Values(Qt::OddEvenFill, Qt::WindingFill));

TEST(RenderFillGroupsTest, SimplePathsAreFilledAsTheyAre)
{
    FillPath fill;
    fill.path.addEllipse(QRectF(0, 0, 100, 100));
    fill.path.addRect(QRectF(20, 20, 10, 10));
    EXPECT_TRUE(buildContourGroups(fill.path).empty());
}

TEST(RenderFillGroupsTest, TracedCorpusArtworkMatchesThePlainPath)
{
    const QString dir = florvane::test::corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "corpus folder not found (set FLORVANE_CORPUS_DIR); traced artwork check skipped";
    // Shape 24 of this movie is a traced picture of about two thousand contours.
    const auto movie = engine::model::loadMovieFile(QDir(dir).filePath(QStringLiteral("pi2001_intro.swf")));
    const auto* shape = movie->character<engine::model::Shape>(24);
    ASSERT_TRUE(shape);
    const FillPath& fill = shape->layers().at(0).fills.at(0);
    ASSERT_FALSE(buildContourGroups(fill.path).empty());
    expectSamePicture(fill, QTransform::fromScale(0.04, 0.04) * QTransform::fromTranslate(200, 150));
}
