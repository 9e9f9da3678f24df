// Scripts playing video files beside the movie: NetConnection, NetStream and
// Video objects on a running stage, with files written here by libavformat.
// The stage has no sound, so the files' time moves by one tick per tick.
#include "ActionAssembler.h"
#include "MediaFileFixture.h"
#include "PixelChecks.h"
#include "ScriptTestSupport.h"
#include "SwfWriter.h"
#include "VideoTags.h"
#include "io/TagCode.h"
#include "model/MovieLoader.h"
#include "script/VmScriptHost.h"
#include "stage/Stage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace florvane::test;

namespace {

constexpr int StageWidth = 160;
constexpr int StageHeight = 120;
constexpr int FileFrameRate = 10; // MediaFileOptions' default

// DoAction bodies carry their own End action, which doAction() adds again.
std::vector<std::uint8_t> script(const std::string& source)
{
    auto code = assembleActions(source);
    code.pop_back();
    return code;
}

// nc connected to null, ns = new NetStream(nc) tracing every status code
// and its metadata, shown by the video object "vid".
const char* const Prelude = R"(
    push "nc", 0, "NetConnection"; newObject; setVariable
    push null, 1, "nc"; getVariable; push "connect"; callMethod; pop
    push "ns"; push "nc"; getVariable; push 1, "NetStream"; newObject; setVariable
    push "ns"; getVariable; push "onStatus"
    function (info) { push "info"; getVariable; push "code"; getMember; trace }
    setMember
    push "ns"; getVariable; push "onMetaData"
    function (m) {
        push "meta "; push "m"; getVariable; push "width"; getMember; add2
        push "x"; add2; push "m"; getVariable; push "height"; getMember; add2
        push " @"; add2; push "m"; getVariable; push "framerate"; getMember; add2; trace
    }
    setMember
    push "ns"; getVariable; push 1, "vid"; getVariable; push "attachVideo"; callMethod; pop
)";

std::string playing(const std::string& name)
{
    return std::string(Prelude) + "push \"" + name + "\", 1, \"ns\"; getVariable; push \"play\"; callMethod; pop\n";
}

// A movie of one frame per script (the last one stops), with a video
// character of the stage's size named "vid" at depth 1.
QByteArray videoScriptMovie(const std::vector<std::string>& frameScripts, int framesPerSecond)
{
    SwfWriter movie(8, StageWidth, StageHeight, framesPerSecond);
    movie.rawTag(engine::io::code(engine::io::TagCode::DefineVideoStream),
                 defineVideoStreamBody(1, 0, StageWidth, StageHeight, 0, false, 2));
    Placement p;
    p.character = 1;
    p.name = "vid";
    movie.place(p);
    for (std::size_t i = 0; i < frameScripts.size(); ++i) {
        const bool last = i + 1 == frameScripts.size();
        movie.doAction(script(frameScripts[i] + (last ? "\nstop" : "")));
        movie.showFrame();
    }
    movie.end();
    return movie.toBytes();
}

// A stage running a movie from the folder "movie" of a temporary folder;
// scripts may read files in the first, not in the second.
struct VideoStage {
    QTemporaryDir root;
    TraceLog log;
    DiagnosticLog diagnostics;
    std::unique_ptr<engine::Stage> stage;

    VideoStage() { QDir(root.path()).mkdir(QStringLiteral("movie")); }
    std::string path(const char* name) const
    {
        return root.filePath(QStringLiteral("movie/") + QString::fromLatin1(name)).toStdString();
    }
    std::string outsidePath(const char* name) const { return root.filePath(QString::fromLatin1(name)).toStdString(); }

    // Movies tick at the files' frame rate unless told otherwise.
    void start(const std::vector<std::string>& frameScripts, int framesPerSecond = FileFrameRate)
    {
        log.folder = root.filePath(QStringLiteral("movie")).toStdString();
        engine::StageOptions options;
        options.scripts = std::make_unique<engine::script::VmScriptHost>(log, diagnostics);
        options.diagnostics = &diagnostics;
        stage = std::make_unique<engine::Stage>(
            engine::model::loadMovie(videoScriptMovie(frameScripts, framesPerSecond)), std::move(options));
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            stage->advance();
    }
    // The traces since the last call.
    std::vector<std::string> takeTraces() { return std::exchange(log.lines, {}); }
    bool reported(const std::string& part) const
    {
        return std::any_of(diagnostics.messages.begin(), diagnostics.messages.end(),
                           [&](const std::string& m) { return m.find(part) != std::string::npos; });
    }
    QImage picture() const { return stage->renderImage(); }
};

using Lines = std::vector<std::string>;

struct ContainerCase {
    const char* name;
    MediaFileOptions file;
};

class NetStreamContainers : public testing::TestWithParam<ContainerCase> {};

// Both containers are named ".flv": the content tells them apart, as with
// real movies whose ".flv" files are MP4.
TEST_P(NetStreamContainers, StatusInOrderAndPicturesFollowTheTicks)
{
    VideoStage run;
    const MediaFileOptions& file = GetParam().file;
    try {
        writeMediaFile(run.path("clip.flv"), file);
    } catch (const std::exception& e) {
        GTEST_SKIP() << "this system cannot write the fixture: " << e.what();
    }
    // Two ticks per picture, looked at half way through it: a container
    // may move its pictures by a few milliseconds (FLV after AAC's priming).
    run.start({playing("clip.flv")}, 2 * FileFrameRate);
    EXPECT_TRUE(run.takeTraces().empty()) << "status arrives on a later tick, never inside play()";

    run.ticks(1);
    EXPECT_EQ(run.takeTraces(), (Lines{"NetStream.Play.Start", "meta 64x48 @10", "NetStream.Buffer.Full"}));
    for (int frame = 0; frame < file.frames; ++frame) {
        if (frame > 0)
            run.ticks(2);
        // The video is stretched over the character's declared rectangle.
        const QImage image = run.picture();
        ASSERT_TRUE(pixelNear(image, StageWidth / 2, StageHeight / 2, mediaFrameColor(frame), 24)) << frame;
        ASSERT_TRUE(pixelNear(image, StageWidth - 3, StageHeight - 3, mediaFrameColor(frame), 24)) << frame;
    }
    EXPECT_TRUE(run.takeTraces().empty());
    run.ticks(3);
    EXPECT_EQ(run.takeTraces(), (Lines{"NetStream.Buffer.Flush", "NetStream.Play.Stop", "NetStream.Buffer.Empty"}));
    EXPECT_TRUE(pixelNear(run.picture(), StageWidth / 2, StageHeight / 2, mediaFrameColor(file.frames - 1), 24))
        << "the last picture stays";
    run.ticks(5);
    EXPECT_TRUE(run.takeTraces().empty()) << "a stopped stream stays quiet";
}

INSTANTIATE_TEST_SUITE_P(
    Files, NetStreamContainers,
    testing::Values(ContainerCase{"Mp4WithBFramesAndAac", {}},
                    ContainerCase{"FlvSorensonAndAac", {"flv", AV_CODEC_ID_FLV1, 20, 10, 64, 48, 0, true}},
                    ContainerCase{"MatroskaWithoutSound", {"matroska", AV_CODEC_ID_MPEG4, 20, 10, 64, 48, 0, false}}),
    [](const testing::TestParamInfo<ContainerCase>& info) { return std::string(info.param.name); });

// Frame scripts: 1 plays, 4 seeks to 1.5 s and traces the time, 6 pauses,
// 9 traces the time and resumes.
TEST(NetStream, SeekLandsOnItsTimeAndPauseHoldsPictureAndClock)
{
    VideoStage run;
    try {
        writeMediaFile(run.path("clip.mp4"), {});
    } catch (const std::exception& e) {
        GTEST_SKIP() << "this system cannot write the fixture: " << e.what();
    }
    const std::string traceTime = R"(push "t "; push "ns"; getVariable; push "time"; getMember; add2; trace)";
    run.start({playing("clip.mp4"), "", "",
               R"(push 1.5, 1, "ns"; getVariable; push "seek"; callMethod; pop
               )" + traceTime,
               "", R"(push 0, "ns"; getVariable; push "pause"; callMethod; pop)", "", "",
               traceTime + R"(
               push false, 1, "ns"; getVariable; push "pause"; callMethod; pop)"});
    run.ticks(3); // frame 4 runs
    Lines traces = run.takeTraces();
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.back(), "t 1.5");
    EXPECT_TRUE(pixelNear(run.picture(), 80, 60, mediaFrameColor(15), 24)) << "the picture at 1.5 s, decoded at once";

    run.ticks(1);
    EXPECT_EQ(run.takeTraces(), (Lines{"NetStream.Seek.Notify", "NetStream.Buffer.Full"}));
    EXPECT_TRUE(pixelNear(run.picture(), 80, 60, mediaFrameColor(16), 24)) << "playing on from the seek";

    run.ticks(1); // frame 6 pauses after its tick moved the stream to 1.7 s
    const QImage paused = run.picture();
    EXPECT_TRUE(pixelNear(paused, 80, 60, mediaFrameColor(17), 24));
    run.ticks(3); // frame 9: still paused while its tick ran
    EXPECT_EQ(run.takeTraces(), (Lines{"t 1.7"}));
    EXPECT_TRUE(pixelNear(run.picture(), 80, 60, mediaFrameColor(17), 24)) << "a paused stream holds its picture";
    run.ticks(1);
    EXPECT_TRUE(pixelNear(run.picture(), 80, 60, mediaFrameColor(18), 24)) << "and goes on where it stood";
}

TEST(NetStream, VideoObjectReportsDecodedSizeDetachesAndClears)
{
    VideoStage run;
    try {
        writeMediaFile(run.path("clip.mp4"), {});
    } catch (const std::exception& e) {
        GTEST_SKIP() << "this system cannot write the fixture: " << e.what();
    }
    const std::string traceSize = R"(push "vid"; getVariable; push "width"; getMember
                                     push "x"; add2; push "vid"; getVariable; push "height"; getMember; add2; trace)";
    run.start({playing("clip.mp4") + traceSize, traceSize,
               R"(push 0, "vid"; getVariable; push "clear"; callMethod; pop)", "",
               R"(push null, 1, "vid"; getVariable; push "attachVideo"; callMethod; pop)"});
    Lines traces = run.takeTraces();
    EXPECT_EQ(traces, (Lines{"0x0"})) << "nothing decoded yet";
    run.ticks(1);
    traces = run.takeTraces();
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.back(), "64x48") << "the decoded size, not the declared one";

    const QColor background = Qt::white;
    run.ticks(1); // frame 3 clears after its tick decoded picture 2
    EXPECT_TRUE(pixelNear(run.picture(), 80, 60, background, 0)) << "cleared until the next picture";
    run.ticks(1);
    EXPECT_TRUE(pixelNear(run.picture(), 80, 60, mediaFrameColor(3), 24)) << "the next picture shows again";
    run.ticks(1); // frame 5 detaches
    EXPECT_TRUE(pixelNear(run.picture(), 80, 60, background, 0)) << "attachVideo(null) detaches";
}

struct BadInputCase {
    const char* name;
    const char* request;      // what the script asks to play
    const char* connectTo;    // nullptr: connect(null)
    const char* firstStatus;  // the first status the stream reports
    const char* diagnostic;   // a part of what the engine reports
};

class NetStreamBadInput : public testing::TestWithParam<BadInputCase> {};

// The movie's folder holds "notes.flv" (text) and a good file; another good
// file lies one folder up, outside it.
TEST_P(NetStreamBadInput, ReportsAndNeverCrashes)
{
    const BadInputCase& c = GetParam();
    VideoStage run;
    try {
        writeMediaFile(run.outsidePath("outside.mp4"), {});
        writeMediaFile(run.path("whole.mp4"), {});
    } catch (const std::exception& e) {
        GTEST_SKIP() << "this system cannot write the fixture: " << e.what();
    }
    QFile notes(QString::fromStdString(run.path("notes.flv")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("these are no pictures\n");
    notes.close();

    std::string prelude = Prelude;
    if (c.connectTo) {
        const std::string call = R"(push null, 1, "nc"; getVariable; push "connect"; callMethod; pop)";
        prelude.replace(prelude.find(call), call.size(),
                        std::string("push \"") + c.connectTo + R"(", 1, "nc"; getVariable; push "connect"; callMethod; pop)");
    }
    run.start({prelude + "push \"" + c.request + "\", 1, \"ns\"; getVariable; push \"play\"; callMethod; pop"});
    run.ticks(40);
    const Lines traces = run.takeTraces();
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.front(), c.firstStatus);
    EXPECT_TRUE(run.reported(c.diagnostic)) << "missing report containing: " << c.diagnostic;
}

INSTANTIATE_TEST_SUITE_P(
    Files, NetStreamBadInput,
    testing::Values(
        BadInputCase{"Missing", "nothere.flv", nullptr, "NetStream.Play.StreamNotFound", "no file in the movie's folder"},
        BadInputCase{"OutsideTheFolder", "../outside.mp4", nullptr, "NetStream.Play.StreamNotFound",
                     "no file in the movie's folder"},
        BadInputCase{"NetworkAddress", "http://example.com/clip.flv", nullptr, "NetStream.Play.StreamNotFound",
                     "no file in the movie's folder"},
        BadInputCase{"NotMedia", "notes.flv", nullptr, "NetStream.Play.FileStructureInvalid", "notes.flv"},
        BadInputCase{"ServerConnection", "whole.mp4", "rtmp://example.com/app", "NetStream.Play.StreamNotFound",
                     "not connected"}),
    [](const testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

// A file cut short plays what it has, says where it broke, and stops.
TEST(NetStream, CutFilePlaysWhatItHasAndStops)
{
    VideoStage run;
    try {
        writeMediaFile(run.path("whole.flv"), {"flv", AV_CODEC_ID_FLV1, 40, 10, 64, 48, 0, true});
    } catch (const std::exception& e) {
        GTEST_SKIP() << "this system cannot write the fixture: " << e.what();
    }
    QFile whole(QString::fromStdString(run.path("whole.flv")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile cut(QString::fromStdString(run.path("cut.flv")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();
    run.start({playing("cut.flv")});
    run.ticks(60);
    const Lines traces = run.takeTraces();
    ASSERT_GE(traces.size(), 3u);
    EXPECT_EQ(traces.front(), "NetStream.Play.Start");
    EXPECT_EQ(traces[traces.size() - 2], "NetStream.Play.Stop");
    EXPECT_NE(run.picture().pixelColor(80, 60), QColor(Qt::white)) << "pictures before the cut were shown";
    EXPECT_TRUE(run.reported("cut short")) << "the cut is reported";
}

} // namespace
