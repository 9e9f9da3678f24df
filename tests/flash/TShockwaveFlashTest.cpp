// The movie control: its eight operations over a recorded stand-in engine,
// and the real engine behind it (frames, clamping, scale modes, notices).

#include "RecordingMovieEngine.h"
#include "SwfWriter.h"
#include "TShockwaveFlash.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using florvane::test::EngineRecord;
using florvane::test::RecordingMovieEngine;

namespace {

// Each test gets a fresh control whose engine is a RecordingMovieEngine sharing `record`, so a
// test can set how the engine fails (failLoad, failOn, failText) and read back every call the
// control made on it.
class RecordedControl : public ::testing::Test {
protected:
    // The fixture keeps its own pointer to the record, so the record stays readable after the
    // engine has been handed to the control.
    void SetUp() override { control.setEngine(std::make_unique<RecordingMovieEngine>(record)); }

    // record->calls lists each engine call as text in the order the control made it; scaleMode
    // holds the mode the engine was last given.
    std::shared_ptr<EngineRecord> record = std::make_shared<EngineRecord>();
    TShockwaveFlash control;
};

TEST_F(RecordedControl, OperationsReachTheEngineInOrder)
{
    // Loading shows up as two calls, "load <path>" and then "scale 0", so SetMovie applies the
    // control's current scale mode (0 before any is chosen) to each movie it loads.
    control.SetMovie(QStringLiteral("/movies/a.swf"));
    control.Play();
    // TotalFrames and CurrentFrame are recorded as engine calls, so the control asks the engine
    // each time; 30 is the frame count the recording engine reports.
    EXPECT_EQ(control.TotalFrames(), 30);
    control.Stop();
    // Stop and StopPlay both reach the engine as separate calls, in the order made.
    control.StopPlay();
    control.SetFrameNum(12);
    EXPECT_EQ(control.CurrentFrame(), 12);
    control.SetScaleMode(2);
    EXPECT_EQ(record->calls, QStringList({"load /movies/a.swf", "scale 0", "play", "totalFrames", "stop",
                                          "stopPlay", "goto 12", "currentFrame", "scale 2"}));
    EXPECT_EQ(control.Movie(), QStringLiteral("/movies/a.swf"));
    EXPECT_TRUE(control.notice().isEmpty());
}

// With failLoad set, the load fails with that text; SetMovie must not throw but must build a
// notice that names the file and gives the engine's reason.
TEST_F(RecordedControl, UnopenableMovieShowsNoticeAndHasNoFrames)
{
    record->failLoad = QStringLiteral("Not a SWF file");
    ASSERT_NO_THROW(control.SetMovie(QStringLiteral("/movies/broken.swf")));
    EXPECT_TRUE(control.notice().contains(QStringLiteral("broken.swf")));
    EXPECT_TRUE(control.notice().contains(QStringLiteral("Not a SWF file")));
    EXPECT_EQ(control.TotalFrames(), 0);
    EXPECT_EQ(control.CurrentFrame(), 0);
    // Nothing to play or seek: the operations do nothing rather than fail.
    EXPECT_NO_THROW(control.Play());
    EXPECT_NO_THROW(control.SetFrameNum(5));
    // Only the load reached the engine: once a load has failed, Play and SetFrameNum make no
    // engine call at all.
    EXPECT_EQ(record->calls, QStringList({"load /movies/broken.swf"}));

    // A later movie that opens clears the notice.
    record->failLoad.clear();
    control.SetMovie(QStringLiteral("/movies/good.swf"));
    EXPECT_TRUE(control.notice().isEmpty());
    EXPECT_EQ(control.TotalFrames(), 30);
}

// With a movie loaded, an engine error in an operation comes out as a std::exception whose what()
// is exactly the engine's text.
TEST_F(RecordedControl, EngineFailureThrowsWithEngineText)
{
    control.SetMovie(QStringLiteral("m.swf"));
    // failOn names the one call ("play") that fails, with failText as its message.
    record->failOn = QStringLiteral("play");
    record->failText = QStringLiteral("stream ended early");
    try {
        control.Play();
        FAIL() << "Play did not throw";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "stream ended early");
    }
}

// Valid modes are 0 to 3; both 4 and -1 throw std::out_of_range, and neither the control's
// ScaleMode nor the mode the engine holds moves off 1.
TEST_F(RecordedControl, ScaleModeOutsideTheFourThrowsAndKeepsTheMode)
{
    control.SetMovie(QStringLiteral("m.swf"));
    control.SetScaleMode(1);
    EXPECT_THROW(control.SetScaleMode(4), std::out_of_range);
    EXPECT_THROW(control.SetScaleMode(-1), std::out_of_range);
    EXPECT_EQ(control.ScaleMode(), 1);
    EXPECT_EQ(record->scaleMode, 1);
}

// Pairs a scale name stored before loading with the mode number the movie must then get.
struct ScaleNameCase {
    const char* name;
    int mode;
};

class StartScale : public RecordedControl, public ::testing::WithParamInterface<ScaleNameCase> {};

TEST_P(StartScale, StoredScaleBecomesTheModeOfTheMovie)
{
    // setScale only stores the name; SetMovie turns it into the mode applied to the control and to
    // the engine.
    control.setScale(QString::fromLatin1(GetParam().name));
    control.SetMovie(QStringLiteral("m.swf"));
    EXPECT_EQ(control.ScaleMode(), GetParam().mode);
    EXPECT_EQ(record->scaleMode, GetParam().mode);
}

// The four names map to 0, 1, 2 and 3 in that order; an unknown name gives 0, the same as
// show-all.
INSTANTIATE_TEST_SUITE_P(Names, StartScale,
                         ::testing::Values(ScaleNameCase{"ShowAll", 0}, ScaleNameCase{"NoBorder", 1},
                                           ScaleNameCase{"ExactFit", 2}, ScaleNameCase{"NoScale", 3},
                                           ScaleNameCase{"Unknown", 0}));

// --- the real engine -------------------------------------------------------

using florvane::test::Color;
using florvane::test::ShapeDesc;
using florvane::test::SwfWriter;

// Exact colours: the picture checks compare pixels with these by equality, so the movie must use
// the same values.
const QColor stageBackground(255, 0, 0);
const QColor stageContent(0, 0, 255);

// A 100x50 pixel stage on red, entirely covered by a blue rectangle, so that
// red in a picture is background outside the stage and blue is the stage.
QByteArray coveredStageMovie(int frames, double rate = 24.0)
{
    SwfWriter writer(8, 100, 50, rate);
    writer.backgroundColor(Color{255, 0, 0});
    ShapeDesc shape;
    const int fill = shape.addSolidFill(Color{0, 0, 255});
    // Shape coordinates are in twips, 20 to a pixel, so 2000 x 1000 is 100 x 50 pixels and covers
    // the whole stage.
    shape.rectangle(0, 0, 2000, 1000, fill);
    writer.defineShape(1, shape);
    writer.placeObject1(1, 1);
    // Each showFrame closes one frame, so the movie has exactly `frames` frames.
    for (int i = 0; i < frames; ++i)
        writer.showFrame();
    writer.end();
    return writer.toBytes();
}

class RealEngineControl : public ::testing::Test {
protected:
    // A failed open is only an EXPECT, so the test goes on and the load below then reports the
    // missing movie.
    QString writeMovie(const QByteArray& bytes, const QString& name = QStringLiteral("movie.swf"))
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    TShockwaveFlash control;
};

// Frames count from 0, so 10 frames run 0 to 9; SetFrameNum clamps, taking 10 to 9 and -3 to 0.
TEST_F(RealEngineControl, FramesAreZeroBasedAndOutOfRangeShowsTheNearestEnd)
{
    control.SetMovie(writeMovie(coveredStageMovie(10)));
    ASSERT_TRUE(control.notice().isEmpty()) << control.notice().toStdString();
    EXPECT_EQ(control.TotalFrames(), 10);
    EXPECT_EQ(control.CurrentFrame(), 0);
    // Stopped first, so playback cannot move the frame between a seek and the read that checks it.
    control.Stop();
    control.SetFrameNum(10); // the seek bar's right end is TotalFrames
    EXPECT_EQ(control.CurrentFrame(), 9);
    control.SetFrameNum(-3);
    EXPECT_EQ(control.CurrentFrame(), 0);
    control.SetFrameNum(4);
    EXPECT_EQ(control.CurrentFrame(), 4);
}

TEST_F(RealEngineControl, PlayRunsOnAndStopHolds)
{
    // 200 frames at 50 fps last 4 s, longer than this test waits, so the movie never reaches its
    // end.
    control.SetMovie(writeMovie(coveredStageMovie(200, 50.0)));
    control.Play();
    // qWaitFor runs the event loop while it polls, and that loop is what drives playback; 5 s only
    // bounds a stuck run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.CurrentFrame() >= 3; }, 5000))
        << "playback past frame 3, at " << control.CurrentFrame();
    control.Stop();
    control.StopPlay();
    const int held = control.CurrentFrame();
    // 150 ms is over seven frames at 50 fps, so a stop that did not hold would show.
    QTest::qWait(150);
    EXPECT_EQ(control.CurrentFrame(), held);
    control.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.CurrentFrame() > held; }, 5000))
        << "playback resumed past frame " << held << ", at " << control.CurrentFrame();
}

TEST_F(RealEngineControl, FileThatIsNoMovieShowsNotice)
{
    const QString missing = dir.filePath(QStringLiteral("absent.swf"));
    control.SetMovie(missing);
    EXPECT_TRUE(control.notice().contains(QStringLiteral("absent.swf"))) << control.notice().toStdString();
    EXPECT_EQ(control.TotalFrames(), 0);

    // Bytes that open fine but are not a movie get the same treatment as a missing file: a notice
    // naming the file and no frames.
    control.SetMovie(writeMovie("<!DOCTYPE html><html></html>", QStringLiteral("page.swf")));
    EXPECT_TRUE(control.notice().contains(QStringLiteral("page.swf")));
    EXPECT_EQ(control.TotalFrames(), 0);
}

struct ScalePicture {
    int mode;
    QRect stage; // where the blue stage lies in a 400x400 control; the rest is red
};

class ScaleModePicture : public RealEngineControl, public ::testing::WithParamInterface<ScalePicture> {};

TEST_P(ScaleModePicture, StageLiesWhereTheModeSaysAndBackgroundFillsTheRest)
{
    // A 400x400 control around a 100x50 stage, whose 2:1 aspect leaves room that each scale mode
    // fills in its own way.
    control.resize(400, 400);
    control.SetMovie(writeMovie(coveredStageMovie(1)));
    control.SetScaleMode(GetParam().mode);
    const QImage picture = control.grab().toImage();
    ASSERT_EQ(picture.size(), QSize(400, 400));

    const QRect stage = GetParam().stage;
    // Sample a grid, staying two pixels clear of the stage's edges where
    // anti-aliasing blends the colours.
    for (int y = 2; y < 400; y += 6) {
        for (int x = 2; x < 400; x += 6) {
            const QPoint p(x, y);
            // Points within two pixels either side of the stage edge are skipped: inside the grown
            // rectangle but outside the shrunk one.
            if (stage.adjusted(-2, -2, 2, 2).contains(p) && !stage.adjusted(2, 2, -2, -2).contains(p))
                continue;
            // Inside the stage the blue rectangle shows; everywhere else the control shows the
            // movie's red background.
            const QColor expected = stage.contains(p) ? stageContent : stageBackground;
            ASSERT_EQ(picture.pixelColor(p), expected) << "mode " << GetParam().mode << " at " << x << "," << y;
        }
    }
}

// Show all scales 100x50 by 4 to 400x200, centred at y 100; no border scales by 8 to 800x400 and
// crops the sides; exact fit stretches to 400x400; no scale keeps 100x50 at x (400-100)/2 = 150, y
// (400-50)/2 = 175.
INSTANTIATE_TEST_SUITE_P(
    Modes, ScaleModePicture,
    ::testing::Values(ScalePicture{0, QRect(0, 100, 400, 200)},  // show all: letterboxed
                      ScalePicture{1, QRect(0, 0, 400, 400)},    // no border: cropped, fills all
                      ScalePicture{2, QRect(0, 0, 400, 400)},    // stretch
                      ScalePicture{3, QRect(150, 175, 100, 50)}  // actual size, centred
                      ));

} // namespace
