// florvane-tool render, run as the distributor runs it.
#include "SwfWriter.h"
#include "ToolRun.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace florvane::test;

namespace {

// Prepends the "render" subcommand to the given arguments and runs the tool binary built at
// FLORVANE_TOOL_PATH; the returned ToolRun carries the exit code and both output streams.
ToolRun runTool(const QStringList& args)
{
    return runProgram(QStringLiteral(FLORVANE_TOOL_PATH), QStringList{QStringLiteral("render")} + args);
}

// 200 x 100 stage; frame k fills it with colour k; frame 2 says stop.
QByteArray colourFrames()
{
    // Shape 10 + k is filled with colours[k]: red, green, blue, yellow for frames 0 to 3.
    const Color colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    SwfWriter movie(6, 200, 100, 12);
    movie.backgroundColor({0, 0, 0});
    for (int k = 0; k < 4; ++k) {
        ShapeDesc shape(1);
        const int fill = shape.addSolidFill(colours[k]);
        // At 20 twips a pixel, 4000 x 2000 twips is exactly the 200 x 100 stage, so one pixel
        // anywhere shows the frame's colour.
        shape.rectangle(0, 0, 4000, 2000, fill);
        movie.defineShape(std::uint16_t(10 + k), shape);
    }
    for (int k = 0; k < 4; ++k) {
        Placement p;
        p.depth = 1;
        p.character = std::uint16_t(10 + k);
        // From frame 1 on, the previous object at depth 1 is removed before the next is placed, so
        // each frame shows only its own shape.
        if (k > 0)
            movie.removeObject(1);
        movie.place(p);
        // Frame 2 (blue) carries a stop action, so playback does not go on to the yellow frame 3.
        if (k == 2)
            movie.doAction(actions::stop());
        movie.showFrame();
    }
    movie.end();
    return movie.toBytes();
}

class RenderCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        moviePath = dir.filePath(QStringLiteral("frames.swf"));
        QFile file(moviePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes when SetUp returns, so the movie is fully written before any test runs
        // the tool.
        file.write(colourFrames());
    }

    QTemporaryDir dir;
    QString moviePath;
};

} // namespace

TEST_F(RenderCommandTest, PlaysFrameActionsOnTheWayToTheFrame)
{
    const QString out = dir.filePath(QStringLiteral("f.png"));
    // Frames count from zero: frame 1 is green, and frame 7, past the last frame, is expected to
    // show the blue of frame 2 because the stop there holds.
    for (const auto& [frame, colour] : {std::pair{1, QColor(0, 255, 0)}, std::pair{7, QColor(0, 0, 255)}}) {
        const ToolRun run = runTool({moviePath, QStringLiteral("--frame"), QString::number(frame), QStringLiteral("--out"), out});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QImage image(out);
        ASSERT_EQ(image.size(), QSize(200, 100)) << "the stage size by default";
        EXPECT_EQ(image.pixelColor(100, 50), colour) << "frame " << frame << (frame > 2 ? ": the stop on frame 2 holds" : "");
    }
}

TEST_F(RenderCommandTest, SizeAndScaleModeShapeThePicture)
{
    const QString out = dir.filePath(QStringLiteral("s.png"));
    // A 2:1 stage drawn into a 400 x 400 picture with scale mode 0 is expected to fill rows 100 to
    // 299 only, leaving the bands above and below in the background colour.
    const ToolRun run = runTool({moviePath, QStringLiteral("--out"), out, QStringLiteral("--size"), QStringLiteral("400x400"),
                             QStringLiteral("--scale-mode"), QStringLiteral("0")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage image(out);
    ASSERT_EQ(image.size(), QSize(400, 400));
    EXPECT_EQ(image.pixelColor(200, 50), QColor(0, 0, 0)) << "letterbox in the background colour";
    EXPECT_EQ(image.pixelColor(200, 200), QColor(255, 0, 0));

    // Exactfit stretches the stage over the whole picture, so row 50 is now red instead of
    // letterbox black.
    ASSERT_EQ(runTool({moviePath, QStringLiteral("--out"), out, QStringLiteral("--size"), QStringLiteral("400x400"),
                       QStringLiteral("--scale-mode"), QStringLiteral("exactfit")}).exitCode, 0);
    EXPECT_EQ(QImage(out).pixelColor(200, 50), QColor(255, 0, 0));
}

struct BadCall {
    const char* name;
    QStringList args; // MOVIE stands for the fixture, OUT for an output path
    const char* message;
};

// Inherits the fixture so every bad call has the written movie and the temporary directory at
// hand.
class RenderCommandErrorTest : public RenderCommandTest, public testing::WithParamInterface<BadCall> {};

TEST_P(RenderCommandErrorTest, ExitsWithOneAndSaysWhy)
{
    // A copy of the parameter's arguments, so the placeholders can be replaced with real paths.
    QStringList args = GetParam().args;
    for (QString& arg : args) {
        if (arg == QLatin1String("MOVIE"))
            arg = moviePath;
        else if (arg == QLatin1String("OUT"))
            arg = dir.filePath(QStringLiteral("x.png"));
        else if (arg == QLatin1String("JUNK")) {
            // An HTML file saved under a .swf name, to check that content which is not a movie is
            // refused.
            arg = dir.filePath(QStringLiteral("junk.swf"));
            QFile junk(arg);
            ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
            junk.write("<!DOCTYPE html><html></html>");
        }
    }
    const ToolRun run = runTool(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().message))) << run.err.toStdString();
    // A failing call must not leave a partly written picture at the output path.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.png"))));
}

// The last argument names each instance after its BadCall, so a failure reports the case's name
// instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Calls, RenderCommandErrorTest,
    testing::Values(BadCall{"notAMovie", {"JUNK", "--out", "OUT"}, "cannot read"},
                    BadCall{"missingFile", {"/nonexistent/m.swf", "--out", "OUT"}, "cannot read"},
                    BadCall{"noOut", {"MOVIE", "--frame", "2"}, "--out"},
                    BadCall{"noMovie", {"--out", "OUT"}, "no movie"},
                    BadCall{"negativeFrame", {"MOVIE", "--frame", "-1", "--out", "OUT"}, "--frame"},
                    BadCall{"wordFrame", {"MOVIE", "--frame", "two", "--out", "OUT"}, "--frame"},
                    BadCall{"zeroSize", {"MOVIE", "--size", "0x10", "--out", "OUT"}, "--size"},
                    BadCall{"sizeWithoutX", {"MOVIE", "--size", "640", "--out", "OUT"}, "--size"},
                    BadCall{"scaleModeFour", {"MOVIE", "--scale-mode", "4", "--out", "OUT"}, "--scale-mode"},
                    BadCall{"valueMissing", {"MOVIE", "--out"}, "needs a value"},
                    BadCall{"unknownOption", {"MOVIE", "--fast", "--out", "OUT"}, "unknown option"}),
    [](const testing::TestParamInfo<BadCall>& info) { return std::string(info.param.name); });

// A plain test without the fixture, since asking for help needs no movie.
TEST(RenderCommandHelpTest, HelpGoesToStandardOutput)
{
    const ToolRun run = runTool({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    // The help text must reach standard output and list the --scale-mode option.
    EXPECT_TRUE(run.out.contains("--scale-mode")) << run.out.toStdString();
}
