// florvane-tool info, run as a user would run it.
#include "DemoMovie.h"
#include "SwfWriter.h"
#include "ToolRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using florvane::test::runProgram;
using florvane::test::ToolRun;

namespace {

// Runs the built tool binary, whose path is fixed when the test is compiled, with "info" put
// before the given arguments, and returns its exit code and captured output.
ToolRun info(const QStringList& args)
{
    return runProgram(QStringLiteral(FLORVANE_TOOL_PATH), QStringList{QStringLiteral("info")} + args);
}

// Returns the full path to hand to the tool, which is the folder's path joined with the name.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

} // namespace

// The expected numbers are those of the demo generator: an 800 x 573 stage at 24 fps and 240
// frames, both as the header declares them and as ShowFrame tags counted in the root timeline.
TEST(LoaderInfoCommand, JsonDescribesTheDemo)
{
    QTemporaryDir dir;
    const ToolRun run = info({writeFile(dir, QStringLiteral("demo.swf"), florvane::test::makeDemoMovie()),
                          QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(o.value(QStringLiteral("version")).toInt(), 8);
    EXPECT_EQ(o.value(QStringLiteral("compression")).toString(), QStringLiteral("none"));
    EXPECT_EQ(o.value(QStringLiteral("stageWidth")).toDouble(), 800);
    EXPECT_EQ(o.value(QStringLiteral("stageHeight")).toDouble(), 573);
    EXPECT_EQ(o.value(QStringLiteral("frameRate")).toDouble(), 24);
    EXPECT_EQ(o.value(QStringLiteral("headerFrameCount")).toInt(), 240);
    EXPECT_EQ(o.value(QStringLiteral("showFrameCount")).toInt(), 240);
    EXPECT_FALSE(o.value(QStringLiteral("actionScript3")).toBool());
    const QJsonObject tags = o.value(QStringLiteral("tags")).toObject();
    EXPECT_EQ(tags.value(QStringLiteral("ShowFrame")).toInt(), 250); // 240 + one per digit sprite
    EXPECT_EQ(tags.value(QStringLiteral("DefineSprite")).toInt(), 10);
    const QJsonObject characters = o.value(QStringLiteral("characters")).toObject();
    EXPECT_EQ(characters.value(QStringLiteral("sprite")).toInt(), 10);
    EXPECT_EQ(characters.value(QStringLiteral("shape")).toInt(), 15);
    EXPECT_TRUE(o.value(QStringLiteral("problems")).toArray().isEmpty());
}

TEST(LoaderInfoCommand, TextListsEveryProblem)
{
    // One movie with many defects at once: version 9 with the ActionScript 3 flag set, a frame
    // rate of 0, an unknown tag code 300 after the only ShowFrame, a declared count of 7 frames
    // against 1 shown, LZMA compression and no End tag.
    florvane::test::SwfWriter w(9, 320, 200, 0);
    w.fileAttributes(true);
    w.showFrame();
    w.rawTag(300, {});
    w.setDeclaredFrameCount(7);
    w.setCompression(florvane::test::SwfWriter::Compression::Lzma);
    QTemporaryDir dir;
    const ToolRun run = info({writeFile(dir, QStringLiteral("odd.swf"), w.toBytes())});
    // The defects are listed in the report, yet the run still exits with 0.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Labels are padded so values start in one column; for the declared rate of 0 the test expects
    // "12 fps" to be shown while "frame rate of 0" is still listed among the problems.
    for (const char* expected :
         {"compression:        lzma", "stage:              320 x 200 px", "frame rate:         12 fps",
          "header frame count: 7", "ShowFrame count:    1", "ActionScript 3:     yes", "unknown tag code 300 skipped",
          "has no End tag", "frame rate of 0", "declares 7 frames"})
        EXPECT_TRUE(run.out.contains(expected)) << expected << "\n" << run.out.toStdString();
}

TEST(LoaderInfoCommand, FileThatIsNoMovieExitsWithOne)
{
    QTemporaryDir dir;
    // Text that is not a movie exits with 1, naming the file and quoting its first three bytes on
    // stderr, and writes nothing on stdout.
    const ToolRun run = info({writeFile(dir, QStringLiteral("page.swf"), "<!DOCTYPE html>")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("page.swf: not a SWF file (starts with '<!D')"))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());

    // A path that was never written also exits with 1, and its name appears on stderr.
    const ToolRun missing = info({dir.filePath(QStringLiteral("absent.swf"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QLatin1String("absent.swf"))) << missing.err.toStdString();
}

TEST(LoaderInfoCommand, BadUsageExitsWithTwo)
{
    // Exit code 2 marks bad usage: no file, two files, or an unknown option; --help alone exits
    // with 0.
    EXPECT_EQ(info({}).exitCode, 2);
    EXPECT_EQ(info({QStringLiteral("a.swf"), QStringLiteral("b.swf")}).exitCode, 2);
    EXPECT_EQ(info({QStringLiteral("--bogus")}).exitCode, 2);
    EXPECT_EQ(info({QStringLiteral("--help")}).exitCode, 0);
}
