// What the render cache keeps from frame to frame (morph shapes, recoloured
// bitmaps, gradient stops, contour groups) draws what a cache made fresh for
// each frame draws: a stale or mixed-up entry shows as a different picture.
#include "TestPaths.h"
#include "model/Bitmap.h"
#include "model/MovieLoader.h"
#include "render/RenderCache.h"
#include "render/StageRenderer.h"
#include "stage/Stage.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace florvane::test;
using engine::render::ScaleMode;

namespace {

QImage drawnWith(engine::render::RenderCache& cache, const engine::Stage& stage, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    engine::render::renderFrame(painter, stage.movie(), stage.displayList(), QRectF(QPointF(0, 0), QSizeF(size)),
                                ScaleMode::ShowAll, cache);
    return image;
}

int largestChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max({largest, std::abs(qRed(la[x]) - qRed(lb[x])), std::abs(qGreen(la[x]) - qGreen(lb[x])),
                                std::abs(qBlue(la[x]) - qBlue(lb[x])), std::abs(qAlpha(la[x]) - qAlpha(lb[x]))});
        }
    }
    return largest;
}

// Past the count budget the least recently used copies go; whatever is
// asked for, kept or made again, is the bitmap under that transform.
TEST(RenderCacheReference, RecolouredBitmapsStayRightPastTheBudget)
{
    const engine::model::Bitmap bitmap(1, [](engine::model::ProblemLog&) {
        QImage image(2, 1, QImage::Format_ARGB32_Premultiplied);
        image.setPixel(0, 0, qRgba(10, 20, 30, 255));
        image.setPixel(1, 0, qRgba(0, 0, 0, 0));
        return image;
    });
    engine::render::RenderCache cache;
    const int count = int(engine::render::RenderCache::maxTransformedBitmaps) + 10;
    auto transformFor = [](int i) {
        engine::model::ColorTransform cx;
        cx.redAdd = i;
        return cx;
    };
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < count; ++i) {
            const QImage& got = cache.transformedBitmap(bitmap, transformFor(i));
            ASSERT_EQ(got, engine::model::applyColorTransform(bitmap.image(), transformFor(i)))
                << "transform " << i << " round " << round;
            EXPECT_EQ(qRed(got.pixel(0, 0)), std::min(255, 10 + i));
        }
    }
    // Asked again at once: the same kept image, not a new one.
    const QImage* first = &cache.transformedBitmap(bitmap, transformFor(count - 1));
    EXPECT_EQ(first, &cache.transformedBitmap(bitmap, transformFor(count - 1)));
}

// Movies with tweened morphs, focal and linear-light gradients, recoloured
// bitmaps and heavy traced artwork, played long enough for morph entries to
// be evicted and their addresses reused.
TEST(RenderCacheReference, KeptEntriesDrawAsFreshOnes)
{
    const QString dir = corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "corpus folder not found (set FLORVANE_CORPUS_DIR); cache reference check skipped";
    const QSize size(400, 300);
    int movies = 0;
    for (const char* file : {"bf_ag_focal.swf", "mj_lo06_1349f.swf", "oic_06_sun.swf", "au_planerotator.swf",
                             "psc_roulette_v5.swf", "gl_subway_window_as3.swf", "pi2001_intro.swf"}) {
        const QString path = QDir(dir).filePath(QString::fromUtf8(file));
        if (!QFile::exists(path))
            continue;
        ++movies;
        engine::Stage stage(engine::model::loadMovieFile(path, engine::model::Decoding::OnFirstUse));
        engine::render::RenderCache kept;
        for (int frame = 0; frame < 60; ++frame) {
            // Pictures of filtered and cached objects are reused when only
            // moved, which can shift their anti-aliasing (up to 7 levels seen
            // on the subway movie); they have their own checks, so this one
            // leaves them out.
            kept.layers().clear();
            engine::render::RenderCache fresh;
            ASSERT_LE(largestChannelDifference(drawnWith(kept, stage, size), drawnWith(fresh, stage, size)), 1)
                << file << " frame " << frame;
            stage.advance();
        }
    }
    EXPECT_GT(movies, 0) << "none of the chosen corpus movies is there";
}

} // namespace
