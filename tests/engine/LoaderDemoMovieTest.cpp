// The committed demo movie is what the generator writes today, and it shows
// each frame's number with the digit glyphs the window tests look for.
#include "DemoMovie.h"
#include "TestPaths.h"
#include "model/MovieLoader.h"
#include "model/Sprite.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>

using namespace engine::model;
namespace demo = florvane::test::demo;

TEST(LoaderDemoMovie, CommittedFileMatchesTheGenerator)
{
    // The path is resolved against the source tree, not the build tree, so this reads the
    // committed file itself and compares it byte for byte with a fresh generator run; any change
    // to the generator fails here until the file is rewritten.
    const QString path = QDir(florvane::test::sourceDir()).filePath(QStringLiteral("examples/demo/demo.swf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "cannot open " << path.toStdString();
    EXPECT_TRUE(file.readAll() == florvane::test::makeDemoMovie())
        << "examples/demo/demo.swf is stale: rebuild it with florvane-make-demo examples/demo/demo.swf";
}

TEST(LoaderDemoMovie, EveryFramePlacesTheDigitsOfItsNumber)
{
    // The movie is parsed from the generator's bytes directly, so this test holds even when the
    // committed file is stale.
    const auto movie = loadMovie(florvane::test::makeDemoMovie());
    EXPECT_TRUE(movie->problems.empty());
    // The stage rectangle is in twips, 20 to a pixel, hence the factor.
    EXPECT_EQ(movie->stage, QRectF(0, 0, demo::width * 20, demo::height * 20));
    EXPECT_DOUBLE_EQ(movie->frameRate, 24.0);
    ASSERT_EQ(movie->root.frames.size(), std::size_t(demo::frameCount));
    EXPECT_EQ(movie->declaredFrameCount, demo::frameCount);
    for (int d = 0; d < 10; ++d)
        ASSERT_NE(movie->character<Sprite>(demo::firstDigitSprite + d), nullptr) << d;

    // Replays the display-list tags by depth, as a player would.
    std::map<int, int> shown;
    // The map carries over from frame to frame, as a display list does; a PlaceObject without a
    // character id leaves its depth's entry as it was.
    for (int frame = 0; frame < demo::frameCount; ++frame) {
        for (const auto& tag : movie->root.frames[frame].tags) {
            if (const auto* remove = std::get_if<RemoveObject>(&tag))
                shown.erase(remove->depth);
            else if (const auto* place = std::get_if<PlaceObject>(&tag); place && place->characterId)
                shown[place->depth] = *place->characterId;
        }
        // Hundreds, tens and units of the frame index: frame 237 gives {2, 3, 7}.
        const int expected[3] = {frame / 100, frame / 10 % 10, frame % 10};
        for (int position = 0; position < 3; ++position) {
            // A depth that was never placed reads as 0 through operator[].
            ASSERT_EQ(shown[demo::firstDigitDepth + position], demo::firstDigitSprite + expected[position])
                << "frame " << frame << " digit " << position;
        }
    }
}
