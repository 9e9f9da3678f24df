// What the render cache keeps from frame to frame (morph shapes, recoloured
// bitmaps, gradient stops, contour groups, pictures of filtered objects and
// of costly content that holds still) draws what a cache made fresh for each
// frame draws: a stale or mixed-up entry shows as a different picture.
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
#include <memory>
#include <random>
#include <string>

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

int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

// Pixels further apart than 'tolerance'.
int pixelsApart(const QImage& a, const QImage& b, int tolerance)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            count += channelDifference(la[x], lb[x]) > tolerance;
    }
    return count;
}

int largestChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max(largest, channelDifference(la[x], lb[x]));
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

// Decoded pixels past the byte budget go, least recently used first; a
// bitmap asked for again is decoded again, to the same pixels.
TEST(RenderCacheReference, DecodedBitmapsPastTheBudgetAreDecodedAgain)
{
    auto decodings = std::make_shared<int>(0);
    auto bitmapOf = [decodings](std::uint16_t id, QRgb colour) {
        return std::make_unique<engine::model::Bitmap>(id, [decodings, colour](engine::model::ProblemLog&) {
            ++*decodings;
            QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
            image.fill(colour);
            return image;
        });
    };
    const auto red = bitmapOf(1, qRgba(200, 0, 0, 255));
    const auto blue = bitmapOf(2, qRgba(0, 0, 100, 128));
    const qsizetype oneImage = 64 * 64 * 4;
    engine::render::RenderCache cache;
    cache.setDecodedBitmapBudget(oneImage + oneImage / 2);
    EXPECT_EQ(cache.bitmapImage(*red).pixel(3, 3), qRgba(200, 0, 0, 255));
    EXPECT_EQ(cache.bitmapImage(*red).pixel(3, 3), qRgba(200, 0, 0, 255));
    EXPECT_EQ(*decodings, 1) << "kept while within the budget";
    EXPECT_EQ(cache.bitmapImage(*blue).pixel(3, 3), qRgba(0, 0, 100, 128));
    EXPECT_LE(cache.decodedBytes(), oneImage) << "the red one went to make room";
    EXPECT_EQ(cache.bitmapSize(*red), QSize(64, 64)) << "its size is known without decoding";
    EXPECT_EQ(*decodings, 2);
    EXPECT_EQ(cache.bitmapImage(*red).pixel(3, 3), qRgba(200, 0, 0, 255));
    EXPECT_EQ(*decodings, 3) << "decoded again";
    EXPECT_EQ(cache.decodeCount(), 3);
    // A bitmap that keeps its own pixels is used as it is.
    EXPECT_EQ(cache.bitmapImage(*blue).constBits(), cache.bitmapImage(*blue).constBits());
    const QImage& kept = blue->image();
    EXPECT_EQ(cache.bitmapImage(*blue).constBits(), kept.constBits());
}

// Movies with many bitmaps drawn through a cache that holds almost no
// decoded pixels: evicted bitmaps are decoded again and the frames match
// those of a cache that keeps them all.
TEST(RenderCacheReference, FramesDrawTheSameUnderATightDecodingBudget)
{
    const QString dir = corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "corpus folder not found (set FLORVANE_CORPUS_DIR); decoding budget check skipped";
    const QSize size(400, 300);
    int movies = 0;
    for (const char* file : {"nm_tmf.swf", "nm_banner_puke.swf", "nn_lobby_v8.swf"}) {
        const QString path = QDir(dir).filePath(QString::fromUtf8(file));
        if (!QFile::exists(path))
            continue;
        ++movies;
        engine::Stage stage(engine::model::loadMovieFile(path, engine::model::Decoding::OnFirstUse));
        engine::render::RenderCache tight;
        tight.setDecodedBitmapBudget(1);
        engine::render::RenderCache roomy;
        for (int frame = 0; frame < 40; ++frame) {
            ASSERT_EQ(drawnWith(tight, stage, size), drawnWith(roomy, stage, size)) << file << " frame " << frame;
            stage.advance();
        }
        EXPECT_GT(tight.decodeCount(), roomy.decodeCount()) << file << ": nothing was decoded again";
    }
    EXPECT_GT(movies, 0) << "none of the chosen corpus movies is there";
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
            // Kept pictures have their own checks below; without them every
            // other kept entry draws within a level of a fresh one.
            kept.layers().clear();
            engine::render::RenderCache fresh;
            ASSERT_LE(largestChannelDifference(drawnWith(kept, stage, size), drawnWith(fresh, stage, size)), 1)
                << file << " frame " << frame;
            stage.advance();
        }
    }
    EXPECT_GT(movies, 0) << "none of the chosen corpus movies is there";
}

// The same movies with kept pictures of filtered objects and of costly
// content that holds still, played and jumped about.
class RenderCacheCorpus : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        const QString dir = corpusDir();
        if (dir.isEmpty())
            GTEST_SKIP() << "corpus folder not found (set FLORVANE_CORPUS_DIR); cache reference check skipped";
        const QString path = QDir(dir).filePath(QString::fromUtf8(GetParam()));
        if (!QFile::exists(path))
            GTEST_SKIP() << GetParam() << " is not in the corpus";
        m_stage = std::make_unique<engine::Stage>(
            engine::model::loadMovieFile(path, engine::model::Decoding::OnFirstUse));
    }

    // A frame drawn through the kept cache, which reuses what it can, is
    // what a cache made for this frame alone draws. Drawing the same frame
    // twice lets pictures of what held still be made, then reused.
    void expectKeptDrawsAsFresh(const std::string& where)
    {
        for (int round = 0; round < 2; ++round)
            ASSERT_LE(keptPixelsApart(), MaxPixelsApart) << GetParam() << " " << where << " round " << round;
    }

    // A picture put down in one step rounds a level or two apart from its
    // fills laid one by one. And one-pixel lines are traced a pixel apart
    // here and there when the same place is reached through another
    // translation (as a picture's own image does), so a few pixels may
    // differ further; a stale or misplaced picture differs over its area.
    int keptPixelsApart()
    {
        engine::render::RenderCache fresh;
        return pixelsApart(drawnWith(m_kept, *m_stage, m_size), drawnWith(fresh, *m_stage, m_size), 2);
    }
    static constexpr int MaxPixelsApart = 40;

    std::unique_ptr<engine::Stage> m_stage;
    engine::render::RenderCache m_kept;
    const QSize m_size{400, 300};
};

TEST_P(RenderCacheCorpus, KeptEntriesDrawAsFreshOnesWhilePlaying)
{
    for (int frame = 0; frame < 60; ++frame) {
        ASSERT_LE(keptPixelsApart(), MaxPixelsApart) << GetParam() << " frame " << frame;
        m_stage->advance();
    }
}

// Gotos back and forth rebuild display lists: instances come and go at the
// same addresses, sprites restart, objects jump by any amount.
TEST_P(RenderCacheCorpus, KeptEntriesDrawAsFreshOnesAcrossRandomGotos)
{
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> frames(0, std::max(0, m_stage->frameCount() - 1));
    for (int jump = 0; jump < 24; ++jump) {
        const int target = frames(random);
        m_stage->gotoFrame(target);
        expectKeptDrawsAsFresh("after a goto to frame " + std::to_string(target));
        m_stage->advance();
        expectKeptDrawsAsFresh("one frame after frame " + std::to_string(target));
    }
}

INSTANTIATE_TEST_SUITE_P(Movies, RenderCacheCorpus,
                         testing::Values("bf_ag_focal.swf", "mj_lo06_1349f.swf", "oic_06_sun.swf",
                                         "au_planerotator.swf", "psc_roulette_v5.swf", "gl_subway_window_as3.swf",
                                         "pi2001_intro.swf"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name = name.substr(0, name.find('.'));
                             return name;
                         });

} // namespace
