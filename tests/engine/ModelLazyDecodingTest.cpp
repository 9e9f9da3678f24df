// Shapes and bitmaps built on first use: the same result as building at
// load, what went wrong still reported, and one build however many threads
// ask at once.
#include "SwfWriter.h"
#include "TestPaths.h"
#include "model/Bitmap.h"
#include "model/MovieLoader.h"
#include "model/Shape.h"
#include "stage/Stage.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace florvane::test;
using namespace engine::model;

namespace {

// A shape whose records stop short and a lossless bitmap with an unknown
// format: each still defined, each with a problem only decoding finds.
QByteArray damagedMovie()
{
    ShapeDesc d(3);
    d.rectangle(0, 0, 100, 100, d.addSolidFill({1, 0, 0, 255}));
    d.newStyles();
    d.rectangle(0, 0, 5000, 5000, d.addSolidFill({2, 0, 0, 255}));
    auto shape = d.encode(1);
    shape.resize(shape.size() - 4);
    SwfWriter w(10);
    w.rawTag(32, shape);
    // id 2, format 7, 2x2 pixels, then a little data.
    w.rawTag(20, {0x02, 0x00, 0x07, 0x02, 0x00, 0x02, 0x00, 0x78, 0x9C, 0x03, 0x00});
    w.showFrame();
    w.end();
    return w.toBytes();
}

bool mentions(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST(ModelLazyDecoding, ProblemsFoundByDecodingAreReportedEitherWay)
{
    const auto atLoad = loadMovie(damagedMovie(), Decoding::AtLoad);
    const auto onUse = loadMovie(damagedMovie(), Decoding::OnFirstUse);
    for (const char* found : {"shape 1: records cut short", "bitmap 2: unknown lossless format 7"}) {
        EXPECT_TRUE(mentions(atLoad->problems, found)) << found;
        EXPECT_FALSE(mentions(onUse->problems, found)) << found << " needs decoding to be known";
    }
    const auto* shape = onUse->character<Shape>(1);
    const auto* bitmap = onUse->character<Bitmap>(2);
    ASSERT_TRUE(shape && bitmap);
    EXPECT_TRUE(mentions(shape->layerProblems(), "shape 1: records cut short"));
    EXPECT_TRUE(mentions(bitmap->decodeProblems(), "bitmap 2: unknown lossless format 7"));
    // What was read before the damage is kept, as at load.
    ASSERT_GE(shape->layers().size(), 1u);
    EXPECT_EQ(shape->layers()[0].fills.at(0).path.boundingRect(), QRectF(0, 0, 100, 100));
    EXPECT_TRUE(bitmap->image().isNull());
}

TEST(ModelLazyDecoding, ThreadsAskingAtOnceShareOneBuild)
{
    const QString dir = corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "corpus folder not found (set FLORVANE_CORPUS_DIR); shared decoding check skipped";
    // Shape 24 is a traced picture of about two thousand contours: slow
    // enough to build that the threads overlap.
    const QString path = QDir(dir).filePath(QStringLiteral("pi2001_intro.swf"));
    const auto movie = loadMovieFile(path, Decoding::OnFirstUse);
    const auto* shape = movie->character<Shape>(24);
    ASSERT_TRUE(shape);
    constexpr int Threads = 8;
    std::vector<const Shape::Layers*> seen(Threads, nullptr);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < Threads; ++i)
            threads.emplace_back([&, i] { seen[i] = &shape->layers(); });
    }
    for (const auto* layers : seen)
        EXPECT_EQ(layers, seen[0]);
    const auto eagerMovie = loadMovieFile(path, Decoding::AtLoad);
    const auto* eager = eagerMovie->character<Shape>(24);
    ASSERT_EQ(seen[0]->size(), eager->layers().size());
    for (std::size_t i = 0; i < eager->layers().size(); ++i) {
        ASSERT_EQ((*seen[0])[i].fills.size(), eager->layers()[i].fills.size());
        for (std::size_t f = 0; f < eager->layers()[i].fills.size(); ++f)
            EXPECT_EQ((*seen[0])[i].fills[f].path, eager->layers()[i].fills[f].path);
    }
}

// Corpus movies with shapes, bitmaps of every kind, fonts and morphs: drawn
// from a movie decoded on first use and from one decoded at load, frame by
// frame, the pictures are the same.
TEST(ModelLazyDecoding, CorpusFramesDrawTheSameAsFromAnEagerLoad)
{
    const QString dir = corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "corpus folder not found (set FLORVANE_CORPUS_DIR); lazy drawing check skipped";
    for (const char* file : {"pi2001_intro.swf", "oic_06_sun.swf", "bf_ag_focal.swf", "mj_lo06_1349f.swf"}) {
        const QString path = QDir(dir).filePath(QString::fromUtf8(file));
        if (!QFile::exists(path))
            continue;
        engine::Stage lazy(loadMovieFile(path, Decoding::OnFirstUse));
        engine::Stage eager(loadMovieFile(path, Decoding::AtLoad));
        for (int frame = 0; frame < 40; ++frame) {
            ASSERT_EQ(lazy.renderImage(QSize(320, 240)), eager.renderImage(QSize(320, 240)))
                << file << " frame " << frame;
            lazy.advance();
            eager.advance();
        }
    }
}

} // namespace
