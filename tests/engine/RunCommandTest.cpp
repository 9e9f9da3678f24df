// florvane-tool run, run as a user would run it.
#include "ActionAssembler.h"
#include "SwfWriter.h"
#include "ToolRun.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using florvane::test::assembleActions;
using florvane::test::runProgram;
using florvane::test::ToolRun;

namespace {

// Tag code written with rawTag. Its body starts with a 16-bit sprite id, here 0, followed by the
// action bytes.
constexpr int kDoInitAction = 59;

// DoAction bodies carry their own End action, which doAction() adds again.
std::vector<std::uint8_t> script(const char* source)
{
    auto code = assembleActions(source);
    // Drops the last byte that assembleActions produced, the End action, since doAction adds its
    // own; without this the body would end with two.
    code.pop_back();
    return code;
}

// Every call writes movie.swf in the given folder, replacing any earlier one, and returns its path
// for the command line.
QString writeMovie(const QTemporaryDir& dir, const QByteArray& bytes)
{
    QFile f(dir.filePath(QStringLiteral("movie.swf")));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

ToolRun run(const QStringList& args)
{
    // FLORVANE_TOOL_PATH comes from the build. Every call runs the tool's "run" command with the
    // given arguments after it.
    return runProgram(QStringLiteral(FLORVANE_TOOL_PATH), QStringList{QStringLiteral("run")} + args);
}

} // namespace

TEST(RunCommand, PrintsTracesOfFramesInitActionsAndIntervalsInOrder)
{
    florvane::test::SwfWriter w(8, 100, 100, 10.0);
    std::vector<std::uint8_t> init{0, 0}; // sprite id
    auto initCode = assembleActions("push \"init\"; trace");
    init.insert(init.end(), initCode.begin(), initCode.end());
    w.rawTag(kDoInitAction, init);
    // Arguments are pushed last first: 100, then the function, then the count 2. So setInterval
    // gets the function and a 100 ms period, one frame at 10 frames per second.
    w.doAction(script(R"(push "frame 1"; trace; push "n", 0; setVariable
                         push 100
                         function () { push "n", "n"; getVariable; increment; setVariable
                                       push "tick "; push "n"; getVariable; add2; trace }
                         push 2, "setInterval"; callFunction; pop)"));
    w.showFrame();
    w.doAction(script("push \"frame 2\"; trace"));
    w.showFrame();
    w.doAction(script("stop; push 0.1, 0.2; add2; trace"));
    w.showFrame();
    w.end();
    QTemporaryDir dir;
    const ToolRun r = run({writeMovie(dir, w.toBytes()), QStringLiteral("--frames"), QStringLiteral("4")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // With --frames 4, the expected text fixes the order: the init action runs before frame 1, and
    // each frame's script runs before that frame's tick. Frame 3 stops the timeline, yet the
    // interval still ticks, and 0.1 + 0.2 prints as 0.3.
    EXPECT_EQ(r.out.toStdString(), "init\nframe 1\ntick 1\nframe 2\ntick 2\n0.3\ntick 3\n");
}

TEST(RunCommand, DefaultsToOneTick)
{
    florvane::test::SwfWriter w(7);
    w.doAction(script("push \"a\"; trace"));
    w.showFrame();
    w.doAction(script("push \"b\"; trace"));
    w.showFrame();
    w.end();
    QTemporaryDir dir;
    // Without --frames, only the first frame's script runs, so only "a" is printed.
    const ToolRun r = run({writeMovie(dir, w.toBytes())});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.toStdString(), "a\n");
}

TEST(RunCommand, UnreadableMovieExitsWithTheReason)
{
    QTemporaryDir dir;
    // HTML text in place of a movie must give exit code 1, a message naming the file on stderr,
    // and nothing on stdout.
    const ToolRun r = run({writeMovie(dir, QByteArray("<!DOCTYPE html>"))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("movie.swf"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

TEST(RunCommand, ClicksAndKeysReachScriptsAndTheLastPictureIsWritten)
{
    // A red 40x40 px button-like clip at (20, 20): a click hides it, Left
    // traces through a key listener.
    florvane::test::SwfWriter w(8, 100, 100, 10.0);
    florvane::test::ShapeDesc box;
    // 800 twips is 40 px. Placed at 400 twips, the clip covers 20..60 px of the 100 by 100 stage.
    box.rectangle(0, 0, 800, 800, box.addSolidFill({255, 0, 0, 255}));
    w.defineShape(1, box);
    florvane::test::TagList clip;
    clip.place({.depth = 1, .character = 1});
    clip.showFrame();
    clip.end();
    w.defineSprite(2, clip);
    w.place({.depth = 1, .character = 2, .matrix = QTransform::fromTranslate(400, 400), .name = "b"});
    w.doAction(script(R"(push "b"; getVariable; push "onRelease"
                         function () { push "clicked"; trace; push "b._visible", false; setVariable }; setMember
                         push 0; initObject; storeRegister 1; pop
                         push r1, "onKeyDown"
                         function () { push "key "; push 0, "Key"; getVariable; push "getCode"; callMethod; add2; trace }
                         setMember; push r1, 1, "Key"; getVariable; push "addListener"; callMethod; pop
                         stop)"));
    w.showFrame();
    w.end();
    QTemporaryDir dir;
    const QString movie = writeMovie(dir, w.toBytes());
    const QString picture = dir.filePath(QStringLiteral("after.png"));

    // --size 50x50 halves the picture, so the clip covers 10..30 and 20,20 is red. With no input,
    // nothing is traced.
    const ToolRun untouched = run({movie, QStringLiteral("--frames"), QStringLiteral("2"), QStringLiteral("--out"),
                                   picture, QStringLiteral("--size"), QStringLiteral("50x50")});
    EXPECT_EQ(untouched.exitCode, 0) << untouched.err.toStdString();
    EXPECT_EQ(untouched.out.toStdString(), "");
    QImage image(picture);
    ASSERT_EQ(image.size(), QSize(50, 50));
    EXPECT_EQ(QColor(image.pixel(20, 20)), QColor(255, 0, 0)) << "the clip shows, drawn at half size";

    // Clicks and keys are given as x,y@frame and name@frame. The click at 5,5 misses the clip, and
    // Left traces its code 37 through the listener. The click at 30,30 in frame 2 hides the clip,
    // so 40,40 turns white.
    const ToolRun r = run({movie, QStringLiteral("--frames"), QStringLiteral("3"), QStringLiteral("--click"),
                           QStringLiteral("5,5@1"), QStringLiteral("--key"), QStringLiteral("Left@2"),
                           QStringLiteral("--click"), QStringLiteral("30,30@2"), QStringLiteral("--out"), picture});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "key 37\nclicked\n") << "a click beside the clip does nothing";
    image = QImage(picture);
    ASSERT_EQ(image.size(), QSize(100, 100)) << "the stage size by default";
    EXPECT_EQ(QColor(image.pixel(40, 40)), QColor(Qt::white)) << "the clicked clip hid itself";

    // An unknown key name and a click without @frame are both rejected with exit code 2.
    EXPECT_EQ(run({movie, QStringLiteral("--key"), QStringLiteral("NoSuchKey@1")}).exitCode, 2);
    EXPECT_EQ(run({movie, QStringLiteral("--click"), QStringLiteral("1,2")}).exitCode, 2);
}

TEST(RunCommand, UrlIsTheMoviesEncodedFileAddress)
{
    florvane::test::SwfWriter w(8);
    w.doAction(script("push \"_url\"; getVariable; trace"));
    w.showFrame();
    w.end();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("my movies")));
    QFile f(dir.filePath(QStringLiteral("my movies/movie.swf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(w.toBytes());
    f.close();
    const ToolRun r = run({f.fileName()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("file:///")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("/my%20movies/movie.swf\n")) << r.out.toStdString();
}
