// Scripts playing video files beside the movie: NetConnection, NetStream and
// Video objects on a running stage, with files written here by libavformat.
// The stage has no sound, so the files' time moves by one tick per tick.
#include "ActionAssembler.h"
#include "MediaFileFixture.h"
#include "PixelChecks.h"
#include "ScriptTestSupport.h"
#include "TestPaths.h"
#include "SwfWriter.h"
#include "ToolRun.h"
#include "VideoTags.h"
#include "audio/SoundMixer.h"
#include "io/TagCode.h"
#include "model/MovieLoader.h"
#include "script/VmScriptHost.h"
#include "stage/Stage.h"
#include "video/FileStreams.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
QByteArray videoScriptMovie(const std::vector<std::string>& frameScripts, int framesPerSecond, QSize size)
{
    SwfWriter movie(8, size.width(), size.height(), framesPerSecond);
    movie.rawTag(engine::io::code(engine::io::TagCode::DefineVideoStream),
                 defineVideoStreamBody(1, 0, size.width(), size.height(), 0, false, 2));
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
    void start(const std::vector<std::string>& frameScripts, int framesPerSecond = FileFrameRate,
               QSize size = QSize(StageWidth, StageHeight))
    {
        log.folder = root.filePath(QStringLiteral("movie")).toStdString();
        engine::StageOptions options;
        options.scripts = std::make_unique<engine::script::VmScriptHost>(log, diagnostics);
        options.diagnostics = &diagnostics;
        stage = std::make_unique<engine::Stage>(
            engine::model::loadMovie(videoScriptMovie(frameScripts, framesPerSecond, size)), std::move(options));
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

// FLV after AAC's priming has its first key frame a little after 0: a
// seek back to the start must still land there.
TEST(NetStream, SeekBackToTheStartOfAnFlv)
{
    VideoStage run;
    try {
        writeMediaFile(run.path("clip.flv"), {"flv", AV_CODEC_ID_FLV1, 20, 10, 64, 48, 0, true});
    } catch (const std::exception& e) {
        GTEST_SKIP() << "this system cannot write the fixture: " << e.what();
    }
    run.start({playing("clip.flv"), "", "", "", "", "", R"(push 0, 1, "ns"; getVariable; push "seek"; callMethod; pop)"});
    run.ticks(6);
    EXPECT_TRUE(pixelNear(run.picture(), 80, 60, mediaFrameColor(5), 24));
    run.takeTraces();
    run.ticks(1);
    EXPECT_EQ(run.takeTraces(), (Lines{"NetStream.Seek.Notify", "NetStream.Buffer.Full"}));
    EXPECT_TRUE(pixelNear(run.picture(), 80, 60, mediaFrameColor(0), 24)) << "the first picture, due until 0.123 s";
}

// A window repaints what takeDamage says; a new picture of a file changes
// no display list, yet must be repainted, and a paused one must not.
TEST(NetStream, NewPicturesDamageTheViewAndPausedOnesDoNot)
{
    VideoStage run;
    try {
        writeMediaFile(run.path("clip.mp4"), {});
    } catch (const std::exception& e) {
        GTEST_SKIP() << "this system cannot write the fixture: " << e.what();
    }
    run.start({playing("clip.mp4"), "", "", R"(push 0, "ns"; getVariable; push "pause"; callMethod; pop)"});
    const QRectF area(0, 0, StageWidth, StageHeight);
    const auto mode = engine::render::ScaleMode::ShowAll;
    run.stage->takeDamage(area, mode);
    run.ticks(1);
    EXPECT_FALSE(run.stage->takeDamage(area, mode).isEmpty()) << "the first picture";
    run.ticks(1);
    EXPECT_FALSE(run.stage->takeDamage(area, mode).isEmpty()) << "the next picture";
    run.ticks(2); // paused on the second
    run.stage->takeDamage(area, mode);
    run.ticks(2);
    EXPECT_TRUE(run.stage->takeDamage(area, mode).isEmpty()) << "paused: nothing changed";
}

// florvane-tool run plays the video a script asks for, from the movie's
// folder, and draws the picture due after the last tick.
TEST(NetStream, RunCommandDrawsThePictureDueAfterItsTicks)
{
    VideoStage run;
    try {
        writeMediaFile(run.path("clip.flv"), {});
    } catch (const std::exception& e) {
        GTEST_SKIP() << "this system cannot write the fixture: " << e.what();
    }
    QFile movie(QString::fromStdString(run.path("movie.swf")));
    ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
    movie.write(videoScriptMovie({playing("clip.flv")}, FileFrameRate, QSize(StageWidth, StageHeight)));
    movie.close();
    const QString png = QString::fromStdString(run.path("after.png"));
    const ToolRun r = runProgram(QStringLiteral(FLORVANE_TOOL_PATH),
                                 {QStringLiteral("run"), movie.fileName(), QStringLiteral("--frames"),
                                  QStringLiteral("8"), QStringLiteral("--out"), png});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "NetStream.Play.Start\nmeta 64x48 @10\nNetStream.Buffer.Full\n");
    // The first tick shows frame 0 of the movie; seven more move the file on.
    EXPECT_TRUE(pixelNear(QImage(png), StageWidth / 2, StageHeight / 2, mediaFrameColor(7), 24));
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

namespace {

// The file's sound through the mixer, which leads the pictures: no time
// passes for them until sound has been played, and a pause silences both.
TEST(NetStreamSound, PicturesFollowTheSoundTheMixerPlays)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("tone.mp4")).toStdString();
    try {
        writeMediaFile(path, {});
    } catch (const std::exception& e) {
        GTEST_SKIP() << "this system cannot write the fixture: " << e.what();
    }
    constexpr int Rate = 48000;
    DiagnosticLog diagnostics;
    engine::audio::SoundMixer mixer(engine::model::loadMovie(SwfWriter(8).toBytes()), Rate, diagnostics);
    engine::video::FileStreams files(&mixer, &diagnostics);
    const auto stream = files.createStream();
    files.play(stream, path);
    files.advance(0.5);
    EXPECT_EQ(files.time(stream), 0.0) << "ticks alone do not move a stream whose sound is heard";

    std::vector<float> mix(std::size_t(Rate * 0.8) * 2);
    mixer.render(mix);
    double energy = 0;
    for (float sample : mix)
        energy += double(sample) * sample;
    EXPECT_GT(energy / double(mix.size()), 0.01) << "the tone is heard";
    files.advance(0);
    EXPECT_NEAR(files.time(stream), 0.8, 0.01);

    files.pause(stream, true);
    std::vector<float> quiet(std::size_t(Rate * 0.2) * 2);
    mixer.render(quiet);
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](float s) { return s == 0.0f; }));
    files.advance(0.5);
    EXPECT_NEAR(files.time(stream), 0.8, 0.01) << "paused";
    EXPECT_TRUE(diagnostics.messages.empty()) << diagnostics.messages.front();
}

// A sink that takes the sound and never plays any of it, as with packets
// that do not decode: the pictures must not wait for it forever.
struct SilentSink final : engine::timeline::MediaSoundSink {
    void mediaSoundStart(engine::timeline::MediaSoundKey, const engine::timeline::MediaSoundFormat&) override {}
    void mediaSoundPacket(engine::timeline::MediaSoundKey, std::span<const std::uint8_t>, double) override {}
    void mediaSoundPaused(engine::timeline::MediaSoundKey, bool) override {}
    void mediaSoundStop(engine::timeline::MediaSoundKey) override {}
    std::optional<double> mediaSoundPlayed(engine::timeline::MediaSoundKey) override { return 0.0; }
    double mediaSoundQueued(engine::timeline::MediaSoundKey) override { return 0; }
};

TEST(NetStreamSound, SoundThatNeverComesDoesNotHoldThePictures)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("tone.mp4")).toStdString();
    MediaFileOptions longFile;
    longFile.frames = 700; // longer than the reader goes ahead
    try {
        writeMediaFile(path, longFile);
    } catch (const std::exception& e) {
        GTEST_SKIP() << "this system cannot write the fixture: " << e.what();
    }
    SilentSink sink;
    engine::video::FileStreams files(&sink, nullptr);
    const auto stream = files.createStream();
    files.play(stream, path);
    for (int tick = 0; tick < 6; ++tick)
        files.advance(0.1);
    EXPECT_GE(files.time(stream), 0.4) << "the ticks time the pictures once the sound fails to come";
}

} // namespace

namespace {

int clampByte(double v) { return std::clamp(int(std::lround(v)), 0, 255); }

// The file decoded by libavformat and libavcodec alone, from its start: the
// last picture due at 'seconds', converted with the BT.601 formula.
QImage referencePicture(const std::string& path, double seconds)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return {};
    auto closeInput = [](AVFormatContext* f) { avformat_close_input(&f); };
    std::unique_ptr<AVFormatContext, decltype(closeInput)> format(raw, closeInput);
    avformat_find_stream_info(format.get(), nullptr);
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return {};
    const AVStream* stream = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, media_fixture::FreeContext> context(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(context.get(), stream->codecpar);
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return {};
    const double start = format->start_time == AV_NOPTS_VALUE ? 0 : double(format->start_time) / AV_TIME_BASE;
    std::unique_ptr<AVPacket, media_fixture::FreePacket> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, media_fixture::FreeFrame> frame(av_frame_alloc());
    std::unique_ptr<AVFrame, media_fixture::FreeFrame> due(av_frame_alloc());
    bool later = false;
    auto receive = [&] {
        while (!later && avcodec_receive_frame(context.get(), frame.get()) == 0) {
            if (double(frame->best_effort_timestamp) * av_q2d(stream->time_base) - start > seconds) {
                later = true;
                break;
            }
            av_frame_unref(due.get());
            av_frame_move_ref(due.get(), frame.get());
        }
    };
    while (!later && av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(context.get(), packet.get()) >= 0)
            receive();
        av_packet_unref(packet.get());
    }
    if (!due->data[0] || due->format != AV_PIX_FMT_YUV420P)
        return {};
    QImage image(due->width, due->height, QImage::Format_RGB32);
    for (int y = 0; y < due->height; ++y) {
        for (int x = 0; x < due->width; ++x) {
            const double luma = 1.164 * (due->data[0][y * due->linesize[0] + x] - 16);
            const double u = due->data[1][(y / 2) * due->linesize[1] + x / 2] - 128;
            const double v = due->data[2][(y / 2) * due->linesize[2] + x / 2] - 128;
            image.setPixel(x, y, qRgb(clampByte(luma + 1.596 * v), clampByte(luma - 0.392 * u - 0.813 * v),
                                      clampByte(luma + 2.017 * u)));
        }
    }
    return image;
}

double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

struct CorpusFile {
    const char* name;
    int width;
    int height;
    double frameSeconds;
};

class NetStreamCorpus : public testing::TestWithParam<CorpusFile> {};

// The corpus's external videos (an MP4 named ".flv" with H.264 and AAC, and
// a real FLV with VP6 and MP3) played by a script: after 25 ticks at 10
// fps, and a tick after a seek to 20.25 s, the picture drawn at the file's
// own size is libavcodec's picture of that time.
TEST_P(NetStreamCorpus, PicturesMatchTheLibrarysDecodingAtTheirTime)
{
    const CorpusFile& c = GetParam();
    const QString corpus = corpusDir();
    const QString source = QDir(corpus).filePath(QString::fromLatin1(c.name));
    if (corpus.isEmpty() || !QFile::exists(source))
        GTEST_SKIP() << c.name << " is not in the corpus folder";
    VideoStage run;
    ASSERT_TRUE(QFile::copy(source, QString::fromStdString(run.path("video.flv"))));
    std::vector<std::string> frames(40);
    frames[0] = playing("video.flv");
    frames[26] = R"(push 20.25, 1, "ns"; getVariable; push "seek"; callMethod; pop)";
    run.start(frames, 10, QSize(c.width, c.height));
    for (auto [ticks, seconds] : {std::pair{25, 2.5}, std::pair{2, 20.35}}) {
        run.ticks(ticks);
        const QImage reference = referencePicture(run.path("video.flv"), seconds);
        ASSERT_FALSE(reference.isNull()) << seconds;
        ASSERT_EQ(reference.size(), QSize(c.width, c.height));
        const QImage drawn = run.picture().convertToFormat(QImage::Format_RGB32);
        // Chroma sampling and rounding differ a little between conversions;
        // the pictures a frame before and after must still differ more.
        const double due = meanDifference(drawn, reference);
        EXPECT_LT(due, 2.0) << "at " << seconds << " s";
        for (double neighbour : {seconds - c.frameSeconds, seconds + c.frameSeconds})
            EXPECT_LT(due, meanDifference(drawn, referencePicture(run.path("video.flv"), neighbour)))
                << "at " << seconds << " s, against the picture of " << neighbour << " s";
    }
    EXPECT_TRUE(run.diagnostics.messages.empty()) << run.diagnostics.messages.front();
}

INSTANTIATE_TEST_SUITE_P(Files, NetStreamCorpus,
                         testing::Values(CorpusFile{"03_03_04a_video.flv", 700, 525, 1 / 29.97},
                                         CorpusFile{"07_04_02.flv", 368, 272, 1 / 15.0}),
                         [](const testing::TestParamInfo<CorpusFile>& info) {
                             return std::string(info.param.name[0] == '0' && info.param.name[1] == '3' ? "Mp4H264Aac"
                                                                                                       : "FlvVp6Mp3");
                         });

} // namespace
