// Movies that scripts load into clips and levels from the host movie's
// folder: loadMovie, GetURL forms with a clip or level target,
// MovieClipLoader, unloading, and refusals. Each fixture folder holds a
// host movie's folder "movie" (what it may read) and a file outside it.
#include "LoadFixture.h"
#include "PixelChecks.h"
#include "TestPaths.h"

#include <QImage>

#include <cmath>

using namespace florvane::test;
using namespace florvane::test::loads;

namespace {

struct LoadCase {
    const char* name;
    std::string script;      // the host's first frame
    std::string laterScript; // the host's second frame, after the load
    Lines traces;            // from the tick after the request on
    bool drawsInHolder;      // the child's red square at the holder's place
    bool drawsAtOrigin;      // the child's red square over the host's own, on a level
};

class LoadForms : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadForms, ArriveOnTheNextTickWithTheirOwnDictionary)
{
    const LoadCase& c = GetParam();
    LoadStage run;
    run.start(hostMovie(c.script, c.laterScript));
    EXPECT_EQ(run.takeTraces(), Lines{"asked"}) << "nothing arrives inside the call";
    run.ticks(2);
    EXPECT_EQ(run.takeTraces(), c.traces);

    const QImage image = run.stage->renderImage(QSize(StageWidth, StageHeight));
    // The holder's matrix places the child's red square (its character 1,
    // not the host's blue one) and its attached green dot.
    EXPECT_TRUE(pixelNear(image, HolderX + 15, HolderY + 15, c.drawsInHolder ? Red : White, 8));
    EXPECT_TRUE(pixelNear(image, HolderX + 5, HolderY + 5, c.drawsInHolder ? Green : White, 8));
    // A level lies over the root at the stage's origin.
    EXPECT_TRUE(pixelNear(image, 15, 15, c.drawsAtOrigin ? Red : Blue, 8));
    EXPECT_TRUE(run.diagnostics.messages.empty()) << run.diagnostics.messages.front();
}

const Lines ChildInHolder{"child /holder", "dot dotted", "same root true"};
const Lines ChildOnLevel{"child _level1", "dot dotted", "same root false"};

INSTANTIATE_TEST_SUITE_P(
    Movies, LoadForms,
    testing::Values(
        LoadCase{"ClipMethod", R"(push "child.swf", 1, "holder"; getVariable; push "loadMovie"; callMethod; pop)", "",
                 ChildInHolder, true, false},
        LoadCase{"LockRootMakesTheClipTheRootOfItsScripts",
                 R"(push "child.swf", 1, "holder"; getVariable; push "loadMovie"; callMethod; pop)",
                 R"(push "locked "; push 0, "holder"; getVariable; push "rootOf"; callMethod; push "holder"; getVariable; equals2; add2; trace
                    push "holder"; getVariable; push "_lockroot", true; setMember
                    push "locked "; push 0, "holder"; getVariable; push "rootOf"; callMethod; push "holder"; getVariable; equals2; add2; trace)",
                 {"child /holder", "dot dotted", "same root true", "locked false", "locked true"}, true, false},
        LoadCase{"GetUrl2WithClipTarget", R"(push "child.swf", "holder"; getUrl2 0x40)", "", ChildInHolder, true,
                 false},
        LoadCase{"GetUrlToLevel", R"(getUrl "child.swf", "_level1")",
                 R"(push "level "; push "_level1"; getVariable; push "_target"; getMember; add2; trace)",
                 {"child _level1", "dot dotted", "same root false", "level _level1"}, false, true},
        LoadCase{"GetUrl2ToLevel", R"(push "child.swf", "_level1"; getUrl2 0x00)", "", ChildOnLevel, false, true},
        LoadCase{"UnloadClipAfterLoad", R"(push "child.swf", 1, "holder"; getVariable; push "loadMovie"; callMethod; pop)",
                 R"(push 0, "holder"; getVariable; push "unloadMovie"; callMethod; pop)", ChildInHolder, false, false},
        LoadCase{"UnloadByEmptyUrl", R"(push "child.swf", "holder"; getUrl2 0x40)",
                 R"(push "", "holder"; getUrl2 0x40)", ChildInHolder, false, false},
        LoadCase{"UnloadLevel", R"(getUrl "child.swf", "_level1")", R"(getUrl "", "_level1")", ChildOnLevel, false,
                 false}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });


// Once loaded, the host asks for the progress (a local file arrives whole)
// and unloads the clip again.
TEST(MovieClipLoader, TellsItsListenerEachStepInOrderAndUnloads)
{
    LoadStage run;
    run.start(hostMovie(loadClip("child.swf"), R"(
        push "holder"; getVariable; push 1, "loader"; getVariable; push "getProgress"; callMethod
        push "p"; stackSwap; setVariable
        push "bytes "; push "p"; getVariable; push "bytesLoaded"; getMember; push "p"; getVariable; push "bytesTotal"; getMember; equals2; add2;
        push " "; add2; push "p"; getVariable; push "bytesTotal"; getMember; push 0; greater; add2; trace
        push "holder"; getVariable; push 1, "loader"; getVariable; push "unloadClip"; callMethod; pop
    )"));
    EXPECT_EQ(run.takeTraces(), Lines{"asked"});
    run.ticks(1);
    EXPECT_EQ(run.takeTraces(), (Lines{"start holder", "progress true", "complete", "child /holder", "dot dotted",
                                       "same root true", "init dotted", "bytes true true"}));
    EXPECT_TRUE(pixelNear(run.stage->renderImage(QSize(StageWidth, StageHeight)), HolderX + 15, HolderY + 15, Red, 8));
    run.ticks(1);
    EXPECT_TRUE(pixelNear(run.stage->renderImage(QSize(StageWidth, StageHeight)), HolderX + 15, HolderY + 15, White, 8))
        << "unloadClip empties the holder on the next tick";
}

struct RefusalCase {
    const char* name;
    const char* url;
    const char* error; // what onLoadError hears
    const char* report;
};

class LoadRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(LoadRefusals, FailWithADiagnosticAndOnLoadError)
{
    const RefusalCase& c = GetParam();
    LoadStage run;
    run.start(hostMovie(loadClip(c.url)));
    run.ticks(2);
    EXPECT_EQ(run.takeTraces(), (Lines{"asked", "start holder", std::string("error ") + c.error}));
    EXPECT_TRUE(run.reported(c.report)) << run.diagnostics.messages.size();
    EXPECT_TRUE(pixelNear(run.stage->renderImage(QSize(StageWidth, StageHeight)), HolderX + 15, HolderY + 15, White, 8))
        << "the holder stays empty";
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadRefusals,
    testing::Values(RefusalCase{"OutsideTheFolder", "../outside.swf", "URLNotFound", "is no file in the movie's folder"},
                    RefusalCase{"Missing", "missing.swf", "URLNotFound", "is no file in the movie's folder"},
                    RefusalCase{"WebAddress", "http://example.com/child.swf", "URLNotFound",
                                "is no file in the movie's folder"},
                    RefusalCase{"NotAMovie", "notes.swf", "LoadNeverCompleted", "is no movie that can be read"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A loaded clip hears load again when its content arrives, and its old
// children their unload.
TEST(LoadMovie, TargetHearsLoadAndOldContentUnloads)
{
    LoadStage run;
    run.start(hostMovie(R"(
        push "holder"; getVariable; push "onLoad"; function () { push "holder load"; trace } setMember
        push 1, "kid", 2, "holder"; getVariable; push "createEmptyMovieClip"; callMethod; pop
        push "holder"; getVariable; push "kid"; getMember; push "onUnload"; function () { push "kid unload"; trace } setMember
        push "holder"; getVariable; push "mark", 1; setMember
        push "child.swf", 1, "holder"; getVariable; push "loadMovie"; callMethod; pop
    )",
                        R"(push "mark "; push "holder"; getVariable; push "mark"; getMember; typeOf; add2; trace)"));
    EXPECT_EQ(run.takeTraces(), (Lines{"asked", "holder load"}));
    run.ticks(2);
    // Variables set before the load are gone, onLoad with them.
    EXPECT_EQ(run.takeTraces(),
              (Lines{"child /holder", "dot dotted", "same root true", "kid unload", "mark undefined"}));
}

// A goto of the host back to where the holder was placed keeps the holder,
// and with it the movie loaded into it.
TEST(LoadMovie, HostGotoBackKeepsTheLoadedClip)
{
    LoadStage run;
    run.start(hostMovie(R"(
        push "_global"; getVariable; push "once"; getMember; if Done
        push "_global"; getVariable; push "once", true; setMember
        push "child.swf", 1, "holder"; getVariable; push "loadMovie"; callMethod; pop
        Done:
    )",
                        "gotoFrame 0"));
    run.ticks(3);
    EXPECT_EQ(run.takeTraces(), (Lines{"asked", "child /holder", "dot dotted", "same root true", "asked"}));
    EXPECT_EQ(run.stage->currentFrame(), 0);
    EXPECT_TRUE(pixelNear(run.stage->renderImage(QSize(StageWidth, StageHeight)), HolderX + 15, HolderY + 15, Red, 8));
}

constexpr std::uint32_t OnLoad = 0x1;
constexpr std::uint32_t OnData = 0x100;

// CLIPACTIONS as SWF 6 and later write them: one handler for 'events'.
std::vector<std::uint8_t> clipHandler(std::uint32_t events, const std::string& source)
{
    std::vector<std::uint8_t> out(6, 0); // reserved, then every record's events
    auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    };
    const auto body = assembleActions(source);
    u32(events);
    u32(std::uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    u32(0);
    return out;
}

// A SWF 6 movie whose clip "kid" has a load handler that reads a variable
// under another case than it was set with, as SWF 6 allows.
QByteArray versionSixChild()
{
    SwfWriter movie(6, 100, 100, 5);
    TagList empty;
    empty.showFrame();
    empty.end();
    movie.defineSprite(1, empty);
    Placement kid;
    kid.depth = 1;
    kid.character = 1;
    kid.name = "kid";
    kid.clipActions =
        clipHandler(OnLoad, R"(push "X", "yes"; setVariable; push "kid load "; push "x"; getVariable; add2; trace)");
    movie.place(kid);
    movie.showFrame();
    movie.end();
    return movie.toBytes();
}

class LoadedMovieVersion : public testing::TestWithParam<int> {};

// The clip events of a loaded movie's clips are read and run by the loaded
// movie's version, whatever the host's: a SWF 5 host reads event flags
// half as wide, a SWF 8 host tells names apart by case.
TEST_P(LoadedMovieVersion, RunsTheLoadedMoviesClipEventsByItsOwnVersion)
{
    LoadStage run;
    run.write("movie/six.swf", versionSixChild());
    run.start(hostMovie(R"(push "six.swf", 1, "holder"; getVariable; push "loadMovie"; callMethod; pop)", "",
                        GetParam()));
    run.ticks(2);
    EXPECT_EQ(run.takeTraces(), (Lines{"asked", "kid load yes"}));
}

INSTANTIATE_TEST_SUITE_P(HostVersions, LoadedMovieVersion, testing::Values(5, 8));

// The clip a movie is loaded into hears its data event once the file is in
// (a file beside the movie arrives whole, so once). A method that asks to
// send the clip's variables along is accepted; they stay behind, and a
// diagnostic says so.
TEST(LoadMovie, TargetHearsItsDataAndSendsNoVariables)
{
    SwfWriter host(8, StageWidth, StageHeight, 12);
    TagList empty;
    empty.showFrame();
    empty.end();
    host.defineSprite(2, empty);
    Placement holder;
    holder.depth = 5;
    holder.character = 2;
    holder.name = "holder";
    holder.clipActions = clipHandler(OnData, R"(push "data "; push "this"; getVariable; push "_name"; getMember; add2; trace)");
    host.place(holder);
    host.doAction(code(R"(
        push "holder"; getVariable; push "mark", 1; setMember
        push "POST", "child.swf", 2, "holder"; getVariable; push "loadMovie"; callMethod; pop
        stop
    )"));
    host.showFrame();
    host.end();

    LoadStage run;
    run.start(host.toBytes());
    run.ticks(2);
    EXPECT_EQ(run.takeTraces(), (Lines{"child /holder", "dot dotted", "same root true", "data holder"}));
    EXPECT_TRUE(run.reported("the variables to send with it are left out"));
}

// The video player of the corpus, run in 'folder' for 'ticks' ticks.
QImage videoPlayerPicture(const QString& folder, int ticks, DiagnosticLog& diagnostics)
{
    TraceLog log;
    log.folder = folder.toStdString();
    engine::StageOptions options;
    options.scripts = std::make_unique<engine::script::VmScriptHost>(log, diagnostics);
    options.diagnostics = &diagnostics;
    engine::Stage stage(engine::model::loadMovieFile(QDir(folder).filePath(QStringLiteral("mj_netstream_h264.swf"))),
                        std::move(options));
    for (int i = 0; i < ticks; ++i)
        stage.advance();
    return stage.renderImage(QSize(300, 225)).convertToFormat(QImage::Format_RGB32);
}

// How far apart two pictures are over a band of rows, on average per channel.
double meanDifference(const QImage& a, const QImage& b, int top, int bottom)
{
    double sum = 0;
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            count += 3;
        }
    return sum / count;
}

// The video player of the corpus loads its skin from the file beside it
// with MovieClipLoader: its control bar lies over the bottom of the video.
// The same player without the skin file shows the same video bare.
TEST(LoadMovieCorpus, VideoPlayerDrawsItsSkinOverTheVideo)
{
    const QString corpus = corpusDir();
    const char* const files[] = {"mj_netstream_h264.swf", "03_03_04a_video.flv", "ClearOverAll.swf"};
    for (const char* file : files)
        if (corpus.isEmpty() || !QFile::exists(QDir(corpus).filePath(QString::fromLatin1(file))))
            GTEST_SKIP() << file << " is not in the corpus folder";
    QTemporaryDir bare;
    for (const char* file : {files[0], files[1]})
        ASSERT_TRUE(QFile::copy(QDir(corpus).filePath(QString::fromLatin1(file)), bare.filePath(QString::fromLatin1(file))));

    constexpr int Ticks = 30;
    DiagnosticLog skinned;
    const QImage withSkin = videoPlayerPicture(corpus, Ticks, skinned);
    DiagnosticLog missing;
    const QImage withoutSkin = videoPlayerPicture(bare.path(), Ticks, missing);

    EXPECT_TRUE(std::none_of(skinned.messages.begin(), skinned.messages.end(),
                             [](const std::string& m) { return m.find("loadMovie") != std::string::npos; }));
    EXPECT_TRUE(std::any_of(missing.messages.begin(), missing.messages.end(),
                            [](const std::string& m) { return m.find("ClearOverAll.swf") != std::string::npos; }));
    // The video fills the stage in both; the bar covers rows 180 to 215.
    EXPECT_LT(meanDifference(withSkin, withoutSkin, 30, 160), 3.0) << "the same video above the bar";
    EXPECT_GT(meanDifference(withSkin, withoutSkin, 185, 212), 20.0) << "the control bar over its bottom";
}

} // namespace
