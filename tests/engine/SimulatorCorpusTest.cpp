// A real simulation built from nested script components: its diagram draws
// orbits and planets once the components find each other, and its
// "start animation" button sets the planets moving.
#include "PixelChecks.h"
#include "TestPaths.h"
#include "model/MovieLoader.h"
#include "stage/Stage.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace florvane::test;

namespace {

constexpr int kPanel = 250;             // the diagram panel's grey
constexpr int kLineSeen = 235;          // darker than this: a thin orbit line crosses the pixel
const QColor kObserverPlanet(131, 162, 252);
const QPoint kSun(231, 271);            // stage pixels: the diagram's centre
constexpr int kInnerOrbitRadius = 68;   // 1.00 AU, the observer's orbit
const QPointF kStartButton(757, 271);

// The darkest grey along row y from x0 to x1: a thin line crossing the row
// shows there however its edge is smoothed.
int darkestGrey(const QImage& image, int y, int x0, int x1)
{
    int darkest = 255;
    for (int x = x0; x <= x1; ++x)
        darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

// Whether a pixel near the observer's colour lies on its orbit.
bool observerPlanetOnItsOrbit(const QImage& image)
{
    for (int degree = 0; degree < 360; ++degree) {
        const double a = degree * std::numbers::pi / 180.0;
        const int x = kSun.x() + int(std::lround(kInnerOrbitRadius * std::cos(a)));
        const int y = kSun.y() + int(std::lround(kInnerOrbitRadius * std::sin(a)));
        if (pixelNear(image, x, y, kObserverPlanet, 12))
            return true;
    }
    return false;
}

TEST(SimulatorCorpusTest, DiagramDrawsOrbitsAndTheStartButtonAnimatesThePlanets)
{
    const QString dir = corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "corpus folder not found (set FLORVANE_CORPUS_DIR)";
    engine::Stage stage(engine::model::loadMovieFile(QDir(dir).filePath("au_configsim_v10.swf")));
    for (int i = 0; i < 10; ++i)
        stage.advance();
    const QImage still = stage.renderImage();
    ASSERT_FALSE(still.isNull());
    EXPECT_LT(darkestGrey(still, kSun.y(), 60, 72), kLineSeen) << "the target planet's orbit, left of the sun";
    EXPECT_LT(darkestGrey(still, kSun.y(), 158, 168), kLineSeen) << "the observer's orbit, left of the sun";
    EXPECT_GE(darkestGrey(still, kSun.y(), 90, 130), kPanel - 2) << "plain panel between the two orbits";
    EXPECT_TRUE(pixelNear(still, kSun.x() + kInnerOrbitRadius, kSun.y(), kObserverPlanet, 12))
        << "the observer's planet starts right of the sun";

    const QPointF twips = kStartButton * 20.0;
    stage.pointerMove(twips);
    stage.pointerPress(twips);
    stage.pointerRelease(twips);
    for (int i = 0; i < 50; ++i)
        stage.advance();
    const QImage moving = stage.renderImage();
    EXPECT_TRUE(pixelNear(moving, kSun.x() + kInnerOrbitRadius, kSun.y(), QColor(kPanel, kPanel, kPanel), 30))
        << "the observer's planet has left its starting place";
    EXPECT_TRUE(observerPlanetOnItsOrbit(moving)) << "and travels along its orbit";
}

} // namespace
