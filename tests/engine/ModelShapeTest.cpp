// Shape records and styles as they come out of the loader: fill contours,
// strokes and every kind of style.
#include "SwfWriter.h"
#include "model/MovieLoader.h"
#include "model/Shape.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace florvane::test;
using namespace engine::model;

namespace {

// Holds the movie alongside the raw shape pointer because the shape belongs to the movie; dropping
// the movie would leave the pointer dangling.
struct Loaded {
    std::shared_ptr<const Movie> movie;
    const Shape* shape = nullptr;
};

Loaded loadShape(const ShapeDesc& desc, std::uint16_t id = 1)
{
    // Builds a one-frame movie whose only tag defines the shape, so any loader problem can only
    // come from that shape.
    SwfWriter w(10);
    w.defineShape(id, desc);
    w.showFrame();
    w.end();
    Loaded out;
    out.movie = loadMovie(w.toBytes());
    // Null when no shape has this id, which is why every test asserts on it first.
    out.shape = out.movie->character<Shape>(id);
    return out;
}

int subpathCount(const QPainterPath& path)
{
    // Each moveTo starts a subpath, so this counts contours.
    int n = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        n += path.elementAt(i).isMoveTo();
    return n;
}

int countOf(const QPainterPath& path, QPainterPath::ElementType type)
{
    // With one element type it counts segments. A curve is stored as one CurveToElement plus data
    // elements, so counting CurveToElement gives one per curve.
    int n = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        n += path.elementAt(i).type == type;
    return n;
}

const FillPath* fillWithColor(const ShapeLayer& layer, std::uint8_t red)
{
    // Tests give each style a distinct red value, which makes red alone enough to find a fill; the
    // first match is returned.
    auto it = std::find_if(layer.fills.begin(), layer.fills.end(),
                           [&](const FillPath& f) { return f.style.color.r == red; });
    return it == layer.fills.end() ? nullptr : &*it;
}

} // namespace

TEST(ModelShape, RectangleBecomesOneClosedFill)
{
    ShapeDesc d(3);
    const int red = d.addSolidFill({255, 0, 0, 128});
    d.rectangle(100, 200, 400, 300, red);
    const auto got = loadShape(d);
    ASSERT_NE(got.shape, nullptr);
    // The bounds are the same numbers given to rectangle, with no scaling on load.
    EXPECT_EQ(got.shape->bounds, QRectF(100, 200, 400, 300));
    ASSERT_EQ(got.shape->layers().size(), 1u);
    const auto& layer = got.shape->layers()[0];
    ASSERT_EQ(layer.fills.size(), 1u);
    EXPECT_TRUE(layer.strokes.empty());
    const auto& fill = layer.fills[0];
    EXPECT_EQ(fill.style.kind, FillKind::Solid);
    EXPECT_EQ(fill.style.color, (Rgba{255, 0, 0, 128}));
    EXPECT_EQ(fill.path.boundingRect(), QRectF(100, 200, 400, 300));
    EXPECT_EQ(subpathCount(fill.path), 1);
    EXPECT_TRUE(fill.path.contains(QPointF(300, 350)));
    // Odd-even is what a shape without the non-zero flag gets.
    EXPECT_EQ(fill.path.fillRule(), Qt::OddEvenFill);
    EXPECT_TRUE(got.movie->problems.empty());
}

class ModelShapeHole : public testing::TestWithParam<bool> {};

TEST_P(ModelShapeHole, InnerOutlineWithFillOnTheOtherSideIsAHole)
{
    // The inner square is drawn in the same direction as the outer one but
    // carries the fill on its fill0 side; only reversing fill0 edges gives it
    // the opposite orientation, which matters under the non-zero rule.
    ShapeDesc d(4);
    // Runs once under each fill rule. Under odd-even the hole appears anyway; under non-zero it
    // appears only if the inner contour is reversed.
    d.setNonZeroWinding(GetParam());
    const int fill = d.addSolidFill({0, 0, 255, 255});
    d.rectangle(0, 0, 400, 400, fill);
    // Starts the inner square with the fill as the second argument, on the fill0 side, and nothing
    // in the third, the opposite of what rectangle uses.
    d.styleChange(QPoint(100, 100), fill, 0, {});
    d.lineTo(300, 100);
    d.lineTo(300, 300);
    d.lineTo(100, 300);
    d.lineTo(100, 100);
    const auto got = loadShape(d);
    ASSERT_NE(got.shape, nullptr);
    EXPECT_EQ(got.shape->nonZeroWinding, GetParam());
    ASSERT_EQ(got.shape->layers().size(), 1u);
    ASSERT_EQ(got.shape->layers()[0].fills.size(), 1u);
    const QPainterPath& path = got.shape->layers()[0].fills[0].path;
    EXPECT_EQ(path.fillRule(), GetParam() ? Qt::WindingFill : Qt::OddEvenFill);
    // One contour for the outer square and one for the hole.
    EXPECT_EQ(subpathCount(path), 2);
    EXPECT_TRUE(path.contains(QPointF(50, 50)));
    // The centre of the inner square must be empty under both rules.
    EXPECT_FALSE(path.contains(QPointF(200, 200)));
}

INSTANTIATE_TEST_SUITE_P(FillRules, ModelShapeHole, testing::Values(false, true));

TEST(ModelShape, SharedEdgeBetweenTwoFillsClosesBoth)
{
    // Square A (0..100) and square B (100..200) share the edge x = 100,
    // written once with A on its fill0 side and B on its fill1 side, and A's
    // outline is split around B's edges.
    ShapeDesc d(3);
    const int a = d.addSolidFill({10, 0, 0, 255});
    const int b = d.addSolidFill({20, 0, 0, 255});
    // The bottom-left corner of B's outline is reached by going round the top first; A's outline
    // is finished later from (100, 100).
    d.styleChange(QPoint(0, 0), 0, a, {});
    d.lineTo(100, 0);
    d.styleChange({}, 0, b, {});
    d.lineTo(200, 0);
    d.lineTo(200, 100);
    d.lineTo(100, 100);
    // The shared edge runs from (100, 100) up to (100, 0), with A on one side and B on the other.
    d.styleChange({}, a, b, {});
    d.lineTo(100, 0);
    // Jumps back to (100, 100) to draw the rest of A, which the loader must join to A's top edge
    // and the shared edge.
    d.styleChange(QPoint(100, 100), 0, a, {});
    d.lineTo(0, 100);
    d.lineTo(0, 0);
    const auto got = loadShape(d);
    ASSERT_NE(got.shape, nullptr);
    ASSERT_EQ(got.shape->layers().size(), 1u);
    const auto& layer = got.shape->layers()[0];
    ASSERT_EQ(layer.fills.size(), 2u);
    const FillPath* fa = fillWithColor(layer, 10);
    const FillPath* fb = fillWithColor(layer, 20);
    ASSERT_TRUE(fa && fb);
    EXPECT_EQ(subpathCount(fa->path), 1); // linked into one contour despite the split
    EXPECT_EQ(subpathCount(fb->path), 1);
    EXPECT_EQ(fa->path.boundingRect(), QRectF(0, 0, 100, 100));
    EXPECT_EQ(fb->path.boundingRect(), QRectF(100, 0, 100, 100));
    EXPECT_TRUE(fa->path.contains(QPointF(50, 50)));
    EXPECT_FALSE(fa->path.contains(QPointF(150, 50)));
    EXPECT_TRUE(fb->path.contains(QPointF(150, 50)));
    // Both contours run the same way round, so the non-zero rule agrees.
    QPainterPath winding = fa->path;
    // Non-zero is tried too, so both contours are known to run the same direction.
    winding.setFillRule(Qt::WindingFill);
    EXPECT_TRUE(winding.contains(QPointF(50, 50)));
}

TEST(ModelShape, SelfTouchingOutlineKeepsEveryEdge)
{
    // Two squares touching at one corner, drawn as one outline that passes
    // through the corner twice.
    ShapeDesc d(3);
    const int fill = d.addSolidFill({0, 200, 0, 255});
    // Eight vertices and the closing edge back to (0, 0) make eight edges, two of which meet at
    // (100, 100).
    d.polygon({QPoint(0, 0), QPoint(100, 0), QPoint(100, 100), QPoint(200, 100), QPoint(200, 200),
               QPoint(100, 200), QPoint(100, 100), QPoint(0, 100)},
              fill);
    const auto got = loadShape(d);
    ASSERT_NE(got.shape, nullptr);
    const QPainterPath& path = got.shape->layers().at(0).fills.at(0).path;
    // All eight edges survive even though the outline visits (100, 100) twice.
    EXPECT_EQ(countOf(path, QPainterPath::LineToElement), 8);
    EXPECT_TRUE(path.contains(QPointF(50, 50)));
    EXPECT_TRUE(path.contains(QPointF(150, 150)));
    // The two quadrants between the squares stay empty.
    EXPECT_FALSE(path.contains(QPointF(150, 50)));
    EXPECT_FALSE(path.contains(QPointF(50, 150)));
}

TEST(ModelShape, CurvesBecomeQuadraticSegments)
{
    // A diamond of four curves bulging outwards; anchors are relative to the
    // control point in the file, which the writer and reader must agree on.
    ShapeDesc d(2);
    const int fill = d.addSolidFill({1, 2, 3});
    d.styleChange(QPoint(0, -100), 0, fill, {});
    // Each curve's control point sits on a corner of the box, so at t = 0.5 this curve passes (75,
    // 75), outside the straight diamond.
    d.curveTo(100, -100, 100, 0);
    d.curveTo(100, 100, 0, 100);
    d.curveTo(-100, 100, -100, 0);
    d.curveTo(-100, -100, 0, -100);
    const auto got = loadShape(d);
    ASSERT_NE(got.shape, nullptr);
    const QPainterPath& path = got.shape->layers().at(0).fills.at(0).path;
    EXPECT_EQ(countOf(path, QPainterPath::CurveToElement), 4);
    EXPECT_TRUE(path.contains(QPointF(0, 0)));
    // 60 + 60 = 120 is more than 100, so the point lies outside the straight diamond but inside
    // the curve through (75, 75).
    EXPECT_TRUE(path.contains(QPointF(60, 60))); // outside the straight diamond, inside the curve
    EXPECT_FALSE(path.contains(QPointF(95, 95)));
    const QRectF box = path.boundingRect();
    EXPECT_NEAR(box.left(), -100, 1);
    EXPECT_NEAR(box.bottom(), 100, 1);
    // A colour given without alpha comes back opaque.
    EXPECT_EQ(got.shape->layers()[0].fills[0].style.color, (Rgba{1, 2, 3, 255}));
}

TEST(ModelShape, StrokesJoinConnectedEdgesPerLineStyle)
{
    ShapeDesc d(3);
    // addLine returns the style's index, here 1 for thin and 2 for thick, which styleChange then
    // takes.
    const int thin = d.addLine(20, {0, 0, 0, 255});
    const int thick = d.addLine(100, {255, 255, 255, 255});
    d.styleChange(QPoint(0, 0), {}, {}, thin);
    d.lineTo(100, 0);
    d.lineTo(100, 100);
    d.styleChange({}, {}, {}, thick); // a style switch in the middle
    d.lineTo(0, 100);
    d.styleChange({}, {}, {}, thin);
    d.lineTo(0, 200); // continues from where thin left off? no: from (0,100)
    d.styleChange(QPoint(500, 500), {}, {}, thin);
    d.lineTo(600, 500);
    const auto got = loadShape(d);
    ASSERT_NE(got.shape, nullptr);
    ASSERT_EQ(got.shape->layers().size(), 1u);
    const auto& strokes = got.shape->layers()[0].strokes;
    // One stroke for each line style, not one for each style change: both pieces drawn with thin
    // end up together.
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].style.width, 20);
    EXPECT_EQ(strokes[1].style.width, 100);
    EXPECT_EQ(strokes[1].style.color, (Rgba{255, 255, 255, 255}));
    // thin: (0,0)-(100,0)-(100,100) joined, then (0,100)-(0,200), then the moved line
    EXPECT_EQ(subpathCount(strokes[0].path), 3);
    // Two edges in the joined piece, one in the second and one in the moved line.
    EXPECT_EQ(countOf(strokes[0].path, QPainterPath::LineToElement), 4);
    EXPECT_EQ(subpathCount(strokes[1].path), 1);
    EXPECT_TRUE(got.shape->layers()[0].fills.empty());
}

TEST(ModelShape, NewStylesStartANewLayerWithItsOwnArrays)
{
    ShapeDesc d(2);
    const int first = d.addSolidFill({1, 0, 0});
    d.rectangle(0, 0, 100, 100, first);
    d.newStyles();
    d.addSolidFill({2, 0, 0});
    const int second = d.addSolidFill({3, 0, 0});
    const int line = d.addLine(40, {9, 9, 9});
    // The second layer has both a fill and a line, so both arrays of the new layer are exercised.
    d.rectangle(50, 50, 100, 100, second, line);
    const auto got = loadShape(d);
    ASSERT_NE(got.shape, nullptr);
    ASSERT_EQ(got.shape->layers().size(), 2u);
    ASSERT_EQ(got.shape->layers()[0].fills.size(), 1u);
    EXPECT_EQ(got.shape->layers()[0].fills[0].style.color.r, 1);
    ASSERT_EQ(got.shape->layers()[1].fills.size(), 1u);
    EXPECT_EQ(got.shape->layers()[1].fills[0].style.color.r, 3); // index 2 of the new array
    EXPECT_EQ(got.shape->layers()[1].fills[0].path.boundingRect(), QRectF(50, 50, 100, 100));
    ASSERT_EQ(got.shape->layers()[1].strokes.size(), 1u);
    EXPECT_EQ(got.shape->layers()[1].strokes[0].style.width, 40);
}

TEST(ModelShape, IndicesInTheNewStyleRecordReferToTheNewArrays)
{
    ShapeDesc d(2);
    d.addSolidFill({1, 0, 0});
    d.addSolidFill({2, 0, 0});
    // Index 2 names the second style of the first array.
    d.rectangle(0, 0, 100, 100, 2);
    d.newStyles();
    d.addSolidFill({3, 0, 0});
    d.addSolidFill({4, 0, 0});
    d.rectangle(200, 0, 100, 100, 1); // index 1 fits the old widths, so it rides on the new-style record
    const auto got = loadShape(d);
    ASSERT_NE(got.shape, nullptr);
    ASSERT_EQ(got.shape->layers().size(), 2u);
    ASSERT_EQ(got.shape->layers()[1].fills.size(), 1u);
    // A red value of 3 shows that index 1 was looked up in the new array, not the old one.
    EXPECT_EQ(got.shape->layers()[1].fills[0].style.color.r, 3);
    EXPECT_EQ(got.shape->layers()[1].fills[0].path.boundingRect(), QRectF(200, 0, 100, 100));
}

TEST(ModelShape, StyleIndexBeyondTheArraysMeansNone)
{
    ShapeDesc d(3);
    d.addSolidFill({1, 0, 0, 255});
    d.addSolidFill({2, 0, 0, 255});
    d.rectangle(0, 0, 10, 10, 3); // fits in the 2 index bits, names no style
    // This rectangle uses a real style, so the single fill found comes from it.
    d.rectangle(20, 0, 10, 10, 2);
    const auto got = loadShape(d);
    ASSERT_NE(got.shape, nullptr);
    ASSERT_EQ(got.shape->layers().size(), 1u);
    // The rectangle with index 3 produced no fill at all.
    ASSERT_EQ(got.shape->layers()[0].fills.size(), 1u);
    EXPECT_EQ(got.shape->layers()[0].fills[0].style.color.r, 2);
}

TEST(ModelShape, GradientFillsKeepStopsModesAndMatrix)
{
    ShapeDesc d(4);
    // The last argument, 1, is expected back as Reflect. The radial case below uses 2 for Repeat
    // and interpolation 1 for LinearRgb.
    d.addLinearGradient(QRectF(0, 0, 3276.8, 1000), {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 128}}}, 1);
    FillDesc radial;
    radial.type = 0x12;
    radial.spread = 2;
    radial.interpolation = 1;
    radial.stops = {{0, {1, 1, 1, 1}}, {128, {2, 2, 2, 2}}, {255, {3, 3, 3, 3}}};
    d.addFill(radial);
    FillDesc focal;
    focal.type = 0x13;
    // A negative focal point checks that the sign survives.
    focal.focalPoint = -0.75;
    focal.stops = {{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}};
    d.addFill(focal);
    d.rectangle(0, 0, 100, 100, 1);
    d.rectangle(200, 0, 100, 100, 2);
    d.rectangle(400, 0, 100, 100, 3);
    const auto got = loadShape(d);
    ASSERT_NE(got.shape, nullptr);
    const auto& fills = got.shape->layers().at(0).fills;
    ASSERT_EQ(fills.size(), 3u);

    EXPECT_EQ(fills[0].style.kind, FillKind::LinearGradient);
    EXPECT_EQ(fills[0].style.gradient.spread, SpreadMode::Reflect);
    EXPECT_EQ(fills[0].style.gradient.interpolation, InterpolationMode::Normal);
    ASSERT_EQ(fills[0].style.gradient.stops.size(), 2u);
    EXPECT_EQ(fills[0].style.gradient.stops[1].ratio, 255);
    EXPECT_EQ(fills[0].style.gradient.stops[1].color, (Rgba{0, 0, 255, 128}));
    // The gradient square's corners land on the box the writer was given.
    const QPointF corner = fills[0].style.matrix.map(QPointF(16384, 16384));
    EXPECT_NEAR(corner.x(), 3276.8, 0.5);
    EXPECT_NEAR(corner.y(), 1000, 0.5);

    EXPECT_EQ(fills[1].style.kind, FillKind::RadialGradient);
    EXPECT_EQ(fills[1].style.gradient.spread, SpreadMode::Repeat);
    EXPECT_EQ(fills[1].style.gradient.interpolation, InterpolationMode::LinearRgb);
    EXPECT_EQ(fills[1].style.gradient.stops.size(), 3u);

    EXPECT_EQ(fills[2].style.kind, FillKind::FocalGradient);
    EXPECT_DOUBLE_EQ(fills[2].style.gradient.focalPoint, -0.75);
}

struct BitmapCase {
    std::uint8_t type;
    bool repeats;
    bool smoothed;
};

class ModelShapeBitmapFill : public testing::TestWithParam<BitmapCase> {};

TEST_P(ModelShapeBitmapFill, TypeGivesTilingAndSmoothing)
{
    ShapeDesc d(3);
    FillDesc f;
    f.type = GetParam().type;
    // This id names no bitmap in the movie; the fill keeps it as given and does not check it.
    f.bitmapId = 0xFFFF;
    // The scale and offset check that the matrix comes back exactly.
    f.matrix = QTransform::fromScale(20, 20).translate(5, 7);
    d.addFill(f);
    d.rectangle(0, 0, 100, 100, 1);
    const auto got = loadShape(d);
    ASSERT_NE(got.shape, nullptr);
    const auto& style = got.shape->layers().at(0).fills.at(0).style;
    EXPECT_EQ(style.kind, FillKind::Bitmap);
    EXPECT_EQ(style.bitmapId, 0xFFFF);
    EXPECT_EQ(style.bitmapRepeats, GetParam().repeats);
    EXPECT_EQ(style.bitmapSmoothed, GetParam().smoothed);
    EXPECT_EQ(style.matrix, f.matrix);
}

// From these cases, the lowest type bit turns repeating off and the next bit turns smoothing off.
INSTANTIATE_TEST_SUITE_P(Types, ModelShapeBitmapFill,
                         testing::Values(BitmapCase{0x40, true, true}, BitmapCase{0x41, false, true},
                                         BitmapCase{0x42, true, false}, BitmapCase{0x43, false, false}));

TEST(ModelShape, LineStyle2FieldsAndFilledStroke)
{
    ShapeDesc d(4);
    LineDesc miter;
    miter.width = 60;
    miter.color = {10, 20, 30, 40};
    // The expectations map cap 1 to None and cap 2 to Square, join 2 to Miter and join 1 to Bevel,
    // with Round as the default cap.
    miter.startCap = 1;
    miter.endCap = 2;
    miter.join = 2;
    miter.miterLimit = 2.5;
    miter.noHScale = true;
    miter.pixelHinting = true;
    miter.noClose = true;
    d.addLine(miter);
    LineDesc filled;
    // A width of 0 with a fill style: the stroke keeps the fill in place of a plain colour.
    filled.width = 0;
    filled.join = 1;
    FillDesc gradient;
    gradient.type = 0x10;
    gradient.stops = {{0, {7, 7, 7, 255}}, {255, {8, 8, 8, 255}}};
    filled.fill = gradient;
    d.addLine(filled);
    // Line style 1 for the first edge and 2 for the second, so each style gets its own stroke.
    d.styleChange(QPoint(0, 0), {}, {}, 1);
    d.lineTo(100, 0);
    d.styleChange({}, {}, {}, 2);
    d.lineTo(100, 100);
    const auto got = loadShape(d);
    ASSERT_NE(got.shape, nullptr);
    const auto& strokes = got.shape->layers().at(0).strokes;
    ASSERT_EQ(strokes.size(), 2u);
    const LineStyle& a = strokes[0].style;
    EXPECT_EQ(a.width, 60);
    EXPECT_EQ(a.color, (Rgba{10, 20, 30, 40}));
    EXPECT_EQ(a.startCap, CapStyle::None);
    EXPECT_EQ(a.endCap, CapStyle::Square);
    EXPECT_EQ(a.join, JoinStyle::Miter);
    EXPECT_DOUBLE_EQ(a.miterLimitFactor, 2.5);
    EXPECT_TRUE(a.noHorizontalScale);
    EXPECT_FALSE(a.noVerticalScale);
    EXPECT_TRUE(a.pixelHinting);
    EXPECT_TRUE(a.noClose);
    // A line with only a colour carries no fill.
    EXPECT_FALSE(a.fill.has_value());
    const LineStyle& b = strokes[1].style;
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.join, JoinStyle::Bevel);
    EXPECT_EQ(b.startCap, CapStyle::Round);
    ASSERT_TRUE(b.fill.has_value());
    EXPECT_EQ(b.fill->kind, FillKind::LinearGradient);
    EXPECT_EQ(b.fill->gradient.stops.size(), 2u);
}

TEST(ModelShape, ShapeOneColoursAreOpaqueRgb)
{
    ShapeDesc d(1);
    const int fill = d.addSolidFill({40, 50, 60, 0}); // alpha is not written in DefineShape
    const int line = d.addLine(20, {70, 80, 90, 0});
    d.rectangle(0, 0, 100, 100, fill, line);
    const auto got = loadShape(d);
    ASSERT_NE(got.shape, nullptr);
    // The alpha given was 0 but is not stored in this shape version, so the colours come back
    // opaque.
    EXPECT_EQ(got.shape->layers().at(0).fills.at(0).style.color, (Rgba{40, 50, 60, 255}));
    EXPECT_EQ(got.shape->layers().at(0).strokes.at(0).style.color, (Rgba{70, 80, 90, 255}));
}

// ---- damaged shapes ---------------------------------------------------------

TEST(ModelShape, TruncatedRecordsKeepTheLayersBefore)
{
    ShapeDesc d(3);
    const int fill = d.addSolidFill({5, 0, 0, 255});
    d.rectangle(0, 0, 100, 100, fill);
    d.newStyles();
    const int other = d.addSolidFill({6, 0, 0, 255});
    // The second layer's rectangle is the part the truncation below cuts into.
    d.rectangle(0, 0, 5000, 5000, other);
    auto body = d.encode(1);
    // Drops the last four bytes so the records stop partway through the second layer.
    body.resize(body.size() - 4);
    SwfWriter w(10);
    w.rawTag(32, body);
    w.showFrame();
    w.end();
    const auto movie = loadMovie(w.toBytes());
    const auto* shape = movie->character<Shape>(1);
    ASSERT_NE(shape, nullptr);
    ASSERT_GE(shape->layers().size(), 1u);
    // The first layer, read before the damage, is intact.
    EXPECT_EQ(shape->layers()[0].fills.at(0).path.boundingRect(), QRectF(0, 0, 100, 100));
    ASSERT_FALSE(movie->problems.empty());
    // The message starts with the shape id so it can be traced back to the tag.
    EXPECT_NE(movie->problems[0].find("shape 1: records cut short"), std::string::npos) << movie->problems[0];
}

TEST(ModelShape, HugeStyleCountsAreRefusedBeforeAllocating)
{
    // 65535 fill styles and 65535 line styles claimed by a 20-byte tag.
    const std::vector<std::uint8_t> body{0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00,
                                         0xFF, 0xFF, 0xFF, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The same styles are tried under three tag codes; each must refuse the counts the same way.
    for (int code : {22, 32, 83}) {
        auto tag = body;
        if (code == 83) // edge bounds and flags come before the styles
            tag.insert(tag.begin() + 3, {0x00, 0x00});
        SwfWriter w(10);
        w.rawTag(code, tag);
        w.showFrame();
        w.end();
        const auto movie = loadMovie(w.toBytes());
        const auto* shape = movie->character<Shape>(1);
        // The shape is still defined, but it has no layers.
        ASSERT_NE(shape, nullptr) << code;
        EXPECT_TRUE(shape->layers().empty());
        ASSERT_FALSE(movie->problems.empty());
        // The refusal is reported as styles cut short, not as a failed allocation.
        EXPECT_NE(movie->problems[0].find("styles cut short"), std::string::npos);
    }
}

TEST(ModelShape, UnknownFillTypeStopsTheShapeSafely)
{
    const std::vector<std::uint8_t> body{0x01, 0x00, 0x00, 0x01, 0x77, 0x00, 0x00, 0x00, 0x00};
    SwfWriter w(10);
    w.rawTag(32, body);
    w.showFrame();
    w.end();
    const auto movie = loadMovie(w.toBytes());
    // The tag still defines a shape, and a problem is recorded rather than reading on past the
    // fill.
    ASSERT_NE(movie->character<Shape>(1), nullptr);
    EXPECT_FALSE(movie->problems.empty());
}
