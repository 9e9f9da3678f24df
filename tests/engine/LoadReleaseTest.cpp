// Movies loaded into level 0, which replace everything the player shows,
// and loaded movies that nothing shows any more, which the player lets go.
#include "LoadFixture.h"
#include "PixelChecks.h"
#include "timeline/Instance.h"
#include "timeline/LoadedMovie.h"

#include <QImage>

#include <memory>

using namespace florvane::test;
using namespace florvane::test::loads;

namespace {

constexpr int NewRootWidth = 100;
constexpr int NewRootHeight = 80;
constexpr int NewRootRate = 5;
constexpr int NewSquareAt = 50;

// A SWF 6 movie of three frames, of another size and rate than the host,
// with a red square of its own at (NewSquareAt, NewSquareAt). Its first
// frame reads a variable under another case than it set it with (SWF 6
// allows that), what is left of the host, and its own address.
QByteArray newRootMovie()
{
    SwfWriter movie(6, NewRootWidth, NewRootHeight, NewRootRate);
    movie.defineShape(1, square(Red, 20));
    Placement red;
    red.depth = 1;
    red.character = 1;
    red.matrix = QTransform::fromTranslate(NewSquareAt * Twips, NewSquareAt * Twips);
    movie.place(red);
    movie.doAction(code(R"(
        push "X", "yes"; setVariable
        push "new root "; push "x"; getVariable; add2; trace
        push "mark "; push "mark"; getVariable; typeOf; add2; trace
        push "level1 "; push "_level1"; getVariable; typeOf; add2; trace
        push "frames "; push "_root"; getVariable; push "_totalframes"; getMember; add2; trace
        push "url "; push "root.swf", 1, "_root"; getVariable; push "_url"; getMember; push "indexOf"; callMethod; push 0; greater; add2; trace
    )"));
    movie.showFrame();
    movie.doAction(code(R"(push "second frame"; trace)"));
    movie.showFrame();
    movie.doAction(code("stop"));
    movie.showFrame();
    movie.end();
    return movie.toBytes();
}

struct RootCase {
    const char* name;
    std::string load;   // the host's second frame asks for root.swf in level 0 with it
    bool withLoader;    // whether the loader hears onLoadInit
};

class LevelZeroLoads : public testing::TestWithParam<RootCase> {};

TEST_P(LevelZeroLoads, ReplaceEveryLevelAndKeepTheStagesSizeAndRate)
{
    const RootCase& c = GetParam();
    LoadStage run;
    run.write("movie/root.swf", newRootMovie());
    run.start(hostMovie(R"(
        push "mark", 1; setVariable
        getUrl "child.swf", "_level1"
    )",
                        std::string(R"(
        push "loader", 0, "MovieClipLoader"; newObject; setVariable
        push "loader"; getVariable; push "onLoadInit"; function (t) { push "init "; push "t"; getVariable; push "_level0"; getVariable; equals2; add2; trace } setMember
    )") + c.load));
    run.ticks(1);
    EXPECT_EQ(run.takeTraces(), (Lines{"asked", "child _level1", "dot dotted", "same root false"}));
    EXPECT_EQ(run.stage->player().loadedMovieCount(), 1u);

    run.ticks(2);
    Lines expected{"new root yes", "mark undefined", "level1 undefined", "frames 3", "url true"};
    if (c.withLoader)
        expected.push_back("init true");
    expected.push_back("second frame");
    EXPECT_EQ(run.takeTraces(), expected);

    // The seek bar follows the new root; the window and clock stay.
    EXPECT_EQ(run.stage->frameCount(), 3);
    EXPECT_EQ(run.stage->currentFrame(), 1);
    EXPECT_EQ(run.stage->stageSize(), QSize(StageWidth, StageHeight));
    EXPECT_EQ(run.stage->movie().frameRate, 12.0);
    EXPECT_EQ(run.stage->player().loadedMovieCount(), 0u) << "level 1 went with the old movie";

    const QImage image = run.stage->renderImage(QSize(StageWidth, StageHeight));
    EXPECT_TRUE(pixelNear(image, 15, 15, White, 8)) << "neither the host's square nor level 1's";
    EXPECT_TRUE(pixelNear(image, NewSquareAt + 10, NewSquareAt + 10, Red, 8)) << "the new root's own square";
    run.stage->gotoFrame(0);
    EXPECT_EQ(run.stage->currentFrame(), 0);
    EXPECT_TRUE(run.diagnostics.messages.empty()) << run.diagnostics.messages.front();
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LevelZeroLoads,
    testing::Values(RootCase{"GetUrlToLevelZero", R"(getUrl "root.swf", "_level0")", false},
                    RootCase{"LoaderWithLevelNumber",
                             R"(push 0, "root.swf", 2, "loader"; getVariable; push "loadClip"; callMethod; pop)", true},
                    RootCase{"LoaderWithLevelName",
                             R"(push "_level0", "root.swf", 2, "loader"; getVariable; push "loadClip"; callMethod; pop)",
                             true},
                    RootCase{"RootClipMethod", R"(push "root.swf", 1, "_root"; getVariable; push "loadMovie"; callMethod; pop)",
                             false}),
    [](const testing::TestParamInfo<RootCase>& info) { return std::string(info.param.name); });

// The movie a clip shows, held only weakly.
std::weak_ptr<const engine::model::Movie> holderMovie(const engine::Stage& stage)
{
    const engine::timeline::Instance* holder = stage.displayList().find(5);
    const engine::timeline::LoadedMovie* loaded = holder ? engine::timeline::loadedMovieOf(*holder) : nullptr;
    return loaded ? loaded->movie : nullptr;
}

// A host that loads the child into its holder on every tick (each load
// replaces the last), and one that unloads it: the movies nothing shows
// any more are freed, and drawing starts afresh without them.
TEST(LoadedMovies, ThatNothingShowsAreFreed)
{
    const std::string loadChild = R"(push "child.swf", 1, "holder"; getVariable; push "loadMovie"; callMethod; pop)";
    LoadStage run;
    // The host's second frame goes back to the first, which plays on.
    run.start(hostMovie(loadChild + "\nplay", "gotoFrame 0"));
    run.ticks(1);
    const std::weak_ptr<const engine::model::Movie> first = holderMovie(*run.stage);
    ASSERT_FALSE(first.expired());
    // Drawn once, so the drawing cache knows its objects.
    EXPECT_TRUE(pixelNear(run.stage->renderImage(QSize(StageWidth, StageHeight)), HolderX + 15, HolderY + 15, Red, 8));
    constexpr int Rounds = 40;
    run.ticks(Rounds);
    EXPECT_TRUE(first.expired()) << "the first load was replaced long ago";
    EXPECT_EQ(run.stage->player().loadedMovieCount(), 1u);
    EXPECT_GE(run.stage->player().releasedMovieCount(), std::uint64_t(Rounds - 1));
    EXPECT_TRUE(pixelNear(run.stage->renderImage(QSize(StageWidth, StageHeight)), HolderX + 15, HolderY + 15, Red, 8))
        << "the movie shown now draws after the caches started afresh";

    LoadStage unloading;
    unloading.start(hostMovie(loadChild, R"(push 0, "holder"; getVariable; push "unloadMovie"; callMethod; pop)"));
    unloading.ticks(1);
    const std::weak_ptr<const engine::model::Movie> shown = holderMovie(*unloading.stage);
    ASSERT_FALSE(shown.expired());
    unloading.ticks(2);
    EXPECT_TRUE(shown.expired()) << "an unloaded movie is freed";
    EXPECT_EQ(unloading.stage->player().loadedMovieCount(), 0u);
}

} // namespace
