// Where the stage lands in the drawing area in each scale mode.
#include "render/StageRenderer.h"

#include <gtest/gtest.h>

using engine::render::ScaleMode;
using engine::render::stageTransform;

namespace {

struct StageCase {
    const char* name;
    QRectF stagePixels; // the header's frame, in pixels
    QSizeF area;
    ScaleMode mode;
    QRectF expected; // where the stage corners land, in pixels
};

QRectF twips(const QRectF& pixels)
{
    return QRectF(pixels.x() * 20, pixels.y() * 20, pixels.width() * 20, pixels.height() * 20);
}

class StageTransformTest : public testing::TestWithParam<StageCase> {};

} // namespace

TEST_P(StageTransformTest, MapsTheStageCorners)
{
    const StageCase& c = GetParam();
    const QRectF stage = twips(c.stagePixels);
    const QTransform t = stageTransform(stage, c.area, c.mode);
    const QPointF topLeft = t.map(stage.topLeft());
    const QPointF bottomRight = t.map(stage.bottomRight());
    EXPECT_NEAR(topLeft.x(), c.expected.left(), 1e-9);
    EXPECT_NEAR(topLeft.y(), c.expected.top(), 1e-9);
    EXPECT_NEAR(bottomRight.x(), c.expected.right(), 1e-9);
    EXPECT_NEAR(bottomRight.y(), c.expected.bottom(), 1e-9);
    EXPECT_FALSE(t.isRotating());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StageTransformTest,
    testing::Values(
        // Wider area than the stage: bars left and right.
        StageCase{"showAllPillarbox", {0, 0, 200, 100}, {800, 200}, ScaleMode::ShowAll, {200, 0, 400, 200}},
        // Taller area: bars above and below.
        StageCase{"showAllLetterbox", {0, 0, 200, 100}, {400, 400}, ScaleMode::ShowAll, {0, 100, 400, 200}},
        StageCase{"showAllExact", {0, 0, 200, 100}, {200, 100}, ScaleMode::ShowAll, {0, 0, 200, 100}},
        // Fills the area and crops the overhang equally on both sides.
        StageCase{"noBorderCropsSides", {0, 0, 200, 100}, {400, 400}, ScaleMode::NoBorder, {-200, 0, 800, 400}},
        StageCase{"noBorderCropsTop", {0, 0, 200, 100}, {800, 200}, ScaleMode::NoBorder, {0, -100, 800, 400}},
        StageCase{"exactFitStretches", {0, 0, 200, 100}, {300, 400}, ScaleMode::ExactFit, {0, 0, 300, 400}},
        StageCase{"noScaleCentres", {0, 0, 200, 100}, {400, 400}, ScaleMode::NoScale, {100, 150, 200, 100}},
        StageCase{"noScaleLargerThanArea", {0, 0, 200, 100}, {100, 50}, ScaleMode::NoScale, {-50, -25, 200, 100}},
        // Odd leftovers are rounded to whole pixels at actual size.
        StageCase{"noScaleWholePixels", {0, 0, 200, 100}, {401, 301}, ScaleMode::NoScale, {101, 101, 200, 100}},
        // A frame that does not start at 0,0 is still what gets fitted.
        StageCase{"offsetStage", {50, 20, 200, 100}, {400, 200}, ScaleMode::ShowAll, {0, 0, 400, 200}},
        // A stage without size cannot be fitted: actual size, at the corner.
        StageCase{"emptyStage", {0, 0, 0, 0}, {400, 200}, ScaleMode::ShowAll, {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<StageCase>& info) { return std::string(info.param.name); });
