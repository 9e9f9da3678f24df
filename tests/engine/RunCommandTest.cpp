// florvane-tool run, run as a user would run it.
#include "ActionAssembler.h"
#include "SwfWriter.h"
#include "ToolRun.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using florvane::test::assembleActions;
using florvane::test::runProgram;
using florvane::test::ToolRun;

namespace {

constexpr int kDoInitAction = 59;

// DoAction bodies carry their own End action, which doAction() adds again.
std::vector<std::uint8_t> script(const char* source)
{
    auto code = assembleActions(source);
    code.pop_back();
    return code;
}

QString writeMovie(const QTemporaryDir& dir, const QByteArray& bytes)
{
    QFile f(dir.filePath(QStringLiteral("movie.swf")));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

ToolRun run(const QStringList& args)
{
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
    const ToolRun r = run({writeMovie(dir, w.toBytes())});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.toStdString(), "a\n");
}

TEST(RunCommand, UnreadableMovieExitsWithTheReason)
{
    QTemporaryDir dir;
    const ToolRun r = run({writeMovie(dir, QByteArray("<!DOCTYPE html>"))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("movie.swf"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}
