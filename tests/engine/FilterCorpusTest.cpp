// Real movies that use filters, each drawn with and without them: the
// filtered frame must differ where the effect is. With FLORVANE_EFFECT_IMAGES
// set to a folder, the two frames are written there side by side to look at.
#include "TestPaths.h"
#include "model/MovieLoader.h"
#include "render/StageRenderer.h"
#include "stage/Stage.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace florvane::test;

namespace {

// One movie and the frame to check; frame is the number of advances made from the start.
struct FilteredFrame {
    const char* file;
    int frame;
    const char* effect; // what the filters add, for the failure message
};

// gtest calls this to print the parameter in failure messages, so they show the file and frame
// rather than the struct's raw bytes.
void PrintTo(const FilteredFrame& f, std::ostream* os)
{
    *os << f.file << " frame " << f.frame;
}

// Counts pixels whose red, green or blue differ by more than 16, ignoring alpha. b is read at a's
// coordinates; here both images come from the same stage size.
int differingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))})
                > 16)
                ++count;
        }
    }
    return count;
}

class FilterCorpusTest : public testing::TestWithParam<FilteredFrame> {};

TEST_P(FilterCorpusTest, FiltersShowAgainstTheUnfilteredFrame)
{
    const QString dir = corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "the corpus folder is absent";
    const FilteredFrame& f = GetParam();
    auto movie = engine::model::loadMovieFile(QDir(dir).filePath(QString::fromUtf8(f.file)));
    engine::Stage stage(movie);
    // Frame 0 needs no advance; frame 20 takes twenty.
    for (int i = 0; i < f.frame; ++i)
        stage.advance();
    const QSize size = stage.stageSize();
    const QImage with = stage.renderImage(size);
    // The same stage is drawn again with only the filters turned off, so any difference comes from
    // them.
    const QImage without = stage.renderImage(size, engine::render::ScaleMode::ShowAll, {.filters = false});
    if (const char* folder = std::getenv("FLORVANE_EFFECT_IMAGES")) {
        // The unfiltered frame goes on the left and the filtered one on the right, with an 8-pixel
        // white gap between them.
        QImage both(size.width() * 2 + 8, size.height(), QImage::Format_RGB32);
        both.fill(Qt::white);
        QPainter painter(&both);
        painter.drawImage(0, 0, without);
        painter.drawImage(size.width() + 8, 0, with);
        both.save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromUtf8(f.file) + ".png"));
    }
    // More than 100 changed pixels counts as the effect being present.
    EXPECT_GT(differingPixels(with, without), 100) << f.effect << " is missing";
}

INSTANTIATE_TEST_SUITE_P(Corpus, FilterCorpusTest,
                         testing::Values(FilteredFrame{"gl_subway_window_as3.swf", 0, "the blur over the window's reflections"},
                                         FilteredFrame{"bf_r_stream.swf", 20, "the motion blur on the title"}));

} // namespace
