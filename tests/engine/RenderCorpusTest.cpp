// Every movie of the shared corpus plays and draws every frame; the vector
// movies draw something.
#include "TestPaths.h"
#include "io/Error.h"
#include "model/MovieLoader.h"
#include "render/StageRenderer.h"
#include "stage/Stage.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using engine::render::ScaleMode;
using engine::Stage;

namespace {

std::shared_ptr<const engine::model::Movie> loadOrNull(const QString& path)
{
    try {
        return engine::model::loadMovieFile(path);
    } catch (const engine::Error&) {
        return nullptr; // files that are no movie at all are the loader's tests' business
    }
}

void draw(const Stage& player, QImage& image, ScaleMode mode)
{
    QPainter painter(&image);
    player.render(painter, QRectF(image.rect()), mode);
}

// Share of pixels that differ from the top-left one.
double coverage(const QImage& image)
{
    const QRgb background = image.pixel(0, 0);
    int differing = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            differing += line[x] != background;
    }
    return double(differing) / (image.width() * image.height());
}

} // namespace

TEST(RenderCorpusTest, EveryMovieDrawsEveryFrame)
{
    const QString dir = florvane::test::corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "corpus folder not found (set FLORVANE_CORPUS_DIR); corpus drawing skipped";
    const QStringList names = QDir(dir).entryList({QStringLiteral("*.swf")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());

    // Small pictures keep this quick; every scale mode takes a turn.
    QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
    int drawn = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const auto movie = loadOrNull(QDir(dir).filePath(name));
        if (!movie)
            continue;
        Stage player(movie);
        for (int frame = 0; frame < player.frameCount(); ++frame) {
            // As a seek bar would go, and as the clock would go from there.
            // (A frame's own script may jump on from where the seek lands.)
            player.gotoFrame(frame);
            ASSERT_GE(player.currentFrame(), 0);
            ASSERT_LT(player.currentFrame(), player.frameCount());
            draw(player, image, ScaleMode(frame % 4));
            player.advance();
            draw(player, image, ScaleMode::ShowAll);
            ++drawn;
        }
    }
    EXPECT_GT(drawn, 4000);
}

TEST(RenderCorpusTest, VectorMoviesShowTheirArtwork)
{
    const QString dir = florvane::test::corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "corpus folder not found (set FLORVANE_CORPUS_DIR); corpus drawing skipped";
    // Frames whose artwork is plain vector shapes, and how much of the
    // picture that artwork covers at least.
    const struct {
        const char* name;
        int frame;
        double minCoverage;
    } cases[] = {
        {"nm_logo.swf", 30, 0.10},
        {"bf_r_stream.swf", 100, 0.05},
        {"mj_lo06_1349f.swf", 200, 0.50},
        {"pk_uyg14_v15.swf", 20, 0.10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto movie = loadOrNull(QDir(dir).filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(movie);
        Stage player(movie);
        for (int i = 0; i < c.frame; ++i)
            player.advance();
        QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
        draw(player, image, ScaleMode::ShowAll);
        EXPECT_GE(coverage(image), c.minCoverage);
    }
}
