// The VM around the language: limits, malformed code, memory, timers, dates
// and the script host a stage runs scripts through.
#include "ScriptTestSupport.h"
#include "script/VmScriptHost.h"
#include "timeline/ScriptHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using florvane::test::assembleActions;
using florvane::test::ScriptRun;

namespace {

// Substring search over every line, so a diagnostic matches when any part of its "kind: message"
// text contains the needle.
bool anyContains(const std::vector<std::string>& lines, const std::string& needle)
{
    for (const auto& l : lines)
        if (l.find(needle) != std::string::npos)
            return true;
    return false;
}

} // namespace

// f calls itself with no end; the run must fail before the later trace, report the nesting limit,
// and leave the VM able to run the next script.
TEST(ScriptLimits, DeepRecursionEndsTheScriptAndTheVmRunsOn)
{
    ScriptRun run;
    EXPECT_FALSE(run.run(R"(function f() { push 0, "f"; callFunction }
                            push 0, "f"; callFunction; push "after"; trace)",
                         7));
    EXPECT_TRUE(run.log.lines.empty());
    EXPECT_TRUE(anyContains(run.diagnostics.messages, "256 nested calls"));
    EXPECT_TRUE(run.run("push \"next\"; trace", 7));
    EXPECT_EQ(run.log.joined(), "next");
}

TEST(ScriptLimits, RecursionLimitIsTheMovies)
{
    engine::script::VmLimits limits;
    limits.maxRecursion = 3;
    ScriptRun run(limits);
    // Three nested calls are allowed, the fourth is not.
    run.run(R"(function f(n) { push "n"; getVariable; trace; push "n"; getVariable; increment; push 1, "f"; callFunction }
               push 1, 1, "f"; callFunction)",
            7);
    // Starting from f(1), each call traces n and then calls f(n + 1), so only 1 to 3 reach the
    // log.
    EXPECT_EQ(run.log.joined(), "1\n2\n3");
}

TEST(ScriptLimits, EndlessLoopIsCutAtTheTimeLimit)
{
    engine::script::VmLimits limits;
    limits.timeout = std::chrono::milliseconds(20);
    ScriptRun run(limits);
    // The loop pushes and pops forever; with a 20 ms limit the run fails after "before" is traced,
    // and the VM still accepts the next script.
    EXPECT_FALSE(run.run("push \"before\"; trace; top: push 1; pop; jump top", 7));
    EXPECT_EQ(run.log.joined(), "before");
    EXPECT_TRUE(anyContains(run.diagnostics.messages, "time limit"));
    EXPECT_TRUE(run.run("push \"again\"; trace", 7));
}

TEST(ScriptLimits, EndlessLoopInsideAFunctionCalledByATimerIsCut)
{
    engine::script::VmLimits limits;
    limits.timeout = std::chrono::milliseconds(20);
    ScriptRun run(limits);
    // Arguments are pushed last-first: the function is the callback, 10 the delay and 2 the count;
    // setTimeout's result is popped.
    run.run(R"(push 10
               function () { top: jump top }
               push 2, "setTimeout"; callFunction; pop)",
            8);
    // Moving the clock 50 ms passes the 10 ms due time, so the callback runs inside advanceClock
    // and the time limit must stop it there too.
    run.vm.advanceClock(50);
    EXPECT_TRUE(anyContains(run.diagnostics.messages, "time limit"));
}

// Each case names one malformed tail, and the name becomes the test's suffix.
struct MalformedCase {
    const char* name;
    std::vector<std::uint8_t> tail; // after a trace of "ran"
};

class MalformedActions : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedActions, EndOnlyThatList)
{
    ScriptRun run;
    auto code = assembleActions("push \"ran\"; trace");
    // Dropping the last assembled byte lets the tail follow the trace directly, so the valid
    // prefix runs and traces "ran" before the bad bytes are reached.
    code.pop_back();
    code.insert(code.end(), GetParam().tail.begin(), GetParam().tail.end());
    // The list must fail with a diagnostic, but only this list; the VM runs the next script
    // normally.
    EXPECT_FALSE(run.vm.run(code, run.timeline, 7));
    EXPECT_EQ(run.log.joined(), "ran");
    EXPECT_FALSE(run.diagnostics.messages.empty());
    EXPECT_TRUE(run.run("push \"next\"; trace", 7));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedActions,
    testing::Values(MalformedCase{"JumpPastTheEnd", {0x99, 2, 0, 0x40, 0, 0x26, 0}},
                    MalformedCase{"JumpBeforeTheStart", {0x99, 2, 0, 0x00, 0x80, 0x26, 0}},
                    MalformedCase{"TruncatedRecord", {0x96, 0x10, 0x00, 0x00, 'a'}},
                    MalformedCase{"LengthCutShort", {0x96}},
                    MalformedCase{"FunctionBodyPastTheEnd", {0x9B, 5, 0, 0, 0, 0, 0x30, 0, 0x26}},
                    MalformedCase{"TryBlocksPastTheEnd", {0x8F, 8, 0, 1, 0x10, 0, 0, 0, 0, 0, 0, 0x26}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptLimits, PushOfAnUnknownTypeStopsThatPushOnly)
{
    ScriptRun run;
    auto code = assembleActions("raw 0x96 0x05 0x00 0x07 0x01 0x00 0x00 0x00; trace; raw 0x96 0x02 0x00 0x0F 0x01; trace");
    // The run as a whole succeeds: the first push traces 1, and the second, whose value type is
    // not known, leaves undefined for its trace.
    EXPECT_TRUE(run.vm.run(code, run.timeline, 7));
    EXPECT_EQ(run.log.joined(), "1\nundefined");
}

TEST(ScriptMemory, DroppedCyclesAreFreedAndReachableObjectsKept)
{
    ScriptRun run;
    // Each of 200 passes makes a and b point at each other, gives a a self reference and b a
    // closure, and at the end both names are set to undefined; kept is the object that stays
    // reachable.
    const char* makeGarbage = R"(push "i", 0; setVariable
        top: push "a", 0; initObject; setVariable; push "b", 0; initObject; setVariable
             push "a"; getVariable; push "b", "b"; getVariable; setMember
             push "b"; getVariable; push "a", "a"; getVariable; setMember
             push "a"; getVariable; push "self"; push "a"; getVariable; setMember
             push "b"; getVariable; push "f"
             function () { push "b"; getVariable; return }
             setMember
             push "i", "i"; getVariable; increment; setVariable
             push "i"; getVariable; push 200; less2; if top
        push "a", undefined; setVariable; push "b", undefined; setVariable
        push "kept", "v", "alive", 1; initObject; setVariable)";
    run.run(makeGarbage, 7);
    run.vm.collectGarbage();
    // The baseline follows one run and a collection, so it already counts kept and anything else a
    // run leaves reachable; ten more runs must not raise it.
    const std::size_t afterFirst = run.vm.heap().objectCount();
    for (int i = 0; i < 10; ++i)
        run.run(makeGarbage, 7);
    run.vm.collectGarbage();
    EXPECT_EQ(run.vm.heap().objectCount(), afterFirst);
    run.run("push \"kept\"; getVariable; push \"v\"; getMember; trace", 7);
    EXPECT_EQ(run.log.joined(), "alive");
}

TEST(ScriptTimers, IntervalsRunOnTheMovieClockUntilCleared)
{
    ScriptRun run;
    // The callback increments n, traces it and clears the interval when n equals 3; stackSwap puts
    // "id" under the returned id so setVariable stores it for that clearInterval.
    run.run(R"(push "n", 0; setVariable
               push 30
               function () { push "n", "n"; getVariable; increment; setVariable; push "n"; getVariable; trace
                             push "n"; getVariable; push 3; equals2; not; if keep
                             push "id"; getVariable; push 1, "clearInterval"; callFunction; pop
                             keep: }
               push 2, "setInterval"; callFunction; push "id"; stackSwap; setVariable)",
            8);
    // The interval is 30 ms, so 29 ms runs nothing and the next 1 ms makes the first call, tracing
    // 1.
    run.vm.advanceClock(29);
    EXPECT_TRUE(run.log.lines.empty());
    run.vm.advanceClock(1);
    run.vm.advanceClock(100); // due three times in one step; clears itself on the third
    // This last step must add nothing, which shows clearInterval stopped the timer once n reached
    // 3.
    run.vm.advanceClock(100);
    EXPECT_EQ(run.log.joined(), "1\n2\n3");
}

TEST(ScriptDates, LocalFieldsFollowTheMachineZone)
{
    const char* saved = std::getenv("TZ");
    std::string previous = saved ? saved : "";
    // A POSIX zone string with daylight saving rules, so January and July dates get different
    // offsets.
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
    ScriptRun run;
    // Arguments are pushed last-first, so "push 15, 0, 2000, 3" builds Date(2000, 0, 15), local
    // midnight on 15 January 2000, kept in register 1.
    run.run(R"(push 15, 0, 2000, 3, "Date"; newObject; storeRegister 1; pop
               push 0, r1, "getTimezoneOffset"; callMethod; trace
               push 0, r1, "toString"; callMethod; trace
               push 15, 6, 2000, 3, "Date"; newObject; push 0; stackSwap; push "getTimezoneOffset"; callMethod; trace
               push 0, r1, "getUTCHours"; callMethod; trace
               push 32, 1, r1, "setDate"; callMethod; pop; push 0, r1, "getMonth"; callMethod; trace
               push 1, 0, 1970, 3, "Date"; getVariable; push "UTC"; callMethod; trace
               push 0, "x", 1, "Date"; newObject; push "getTime"; callMethod; trace)",
            7);
    // In order: January offset 300 minutes; local string; July offset 240 under daylight saving; 5
    // UTC hours at local midnight; setDate(32) rolls into February, month 1; Date.UTC(1970, 0, 1)
    // is 0; a Date from "x" has NaN time.
    EXPECT_EQ(run.log.joined(), "300\nSat Jan 15 00:00:00 GMT-0500 2000\n240\n5\n1\n0\nNaN");
    // EXPECT checks do not return early, so the previous zone is restored even when a check above
    // fails.
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(ScriptFiles, LoadVarsAndXmlReadFilesBesideTheMovieOnly)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("data"));
    // Relative names such as "data/vars.txt" land in the data subfolder of the movie folder.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    write(QStringLiteral("data/vars.txt"), "score=42&name=Ann");
    write(QStringLiteral("data/list.xml"), "<list><i/><i/></list>");
    // A second temporary directory holds a file the script tries to reach by climbing out of the
    // movie folder.
    QTemporaryDir outside;
    QFile secret(outside.filePath(QStringLiteral("secret.txt")));
    secret.open(QIODevice::WriteOnly);
    secret.write("k=v");
    secret.close();

    ScriptRun run;
    run.log.folder = (dir.path() + QStringLiteral("/")).toStdString();
    // Both temporary directories sit in the system temporary folder, so "../<other
    // name>/secret.txt" from the movie folder names the real secret file.
    const std::string escape = "../" + QFileInfo(outside.path()).fileName().toStdString() + "/secret.txt";
    // LoadVars.load returns at once and that result is traced, while each onLoad handler traces
    // only when its load completes; the XML path leaves data and comes back in, so it stays inside
    // the movie folder.
    run.run(R"(push "v", 0, "LoadVars"; newObject; setVariable
               push "v"; getVariable; push "onLoad"
               function (ok) { push "vars "; push "ok"; getVariable; add2; push " "; add2; push "v"; getVariable;
                               push "score"; getMember; add2; trace }
               setMember
               push "data/vars.txt", 1, "v"; getVariable; push "load"; callMethod; trace
               push "x", 0, "XML"; newObject; setVariable
               push "x"; getVariable; push "onLoad"
               function (ok) { push "xml "; push "x"; getVariable; push "firstChild"; getMember; push "childNodes";
                               getMember; push "length"; getMember; add2; trace }
               setMember
               push "./data/../data/list.xml", 1, "x"; getVariable; push "load"; callMethod; pop
               push "w", 0, "LoadVars"; newObject; setVariable
               push "w"; getVariable; push "onLoad"
               function (ok) { push "outside "; push "ok"; getVariable; add2; trace }
               setMember)",
            7);
    // The escaping load runs on its own because its path is built at runtime.
    run.run("push \"" + escape + "\", 1, \"w\"; getVariable; push \"load\"; callMethod; pop", 7);
    // Only load's immediate true is traced; no handler has run before the clock moves.
    EXPECT_EQ(run.log.joined(), "true");
    run.vm.advanceClock(10);
    // After 10 ms the vars file gives score 42, the XML root has 2 children, and the outside file
    // reports false.
    EXPECT_EQ(run.log.joined(), "true\nvars true 42\nxml 2\noutside false");
}

TEST(ScriptFiles, SharedObjectDataOutlivesTheVm)
{
    QTemporaryDir store;
    // tags is pushed as "b", "a", 2, so initArray builds [a, b], later traced as "a,b".
    const char* save = R"(push "prefs", 1, "SharedObject"; getVariable; push "getLocal"; callMethod; storeRegister 1; pop
                          push r1, "data"; getMember; push "level", 3; setMember
                          push r1, "data"; getMember; push "tags", "b", "a", 2; initArray; setMember
                          push 0, r1, "flush"; callMethod; trace)";
    const char* load = R"(push "prefs", 1, "SharedObject"; getVariable; push "getLocal"; callMethod; storeRegister 1; pop
                          push r1, "data"; getMember; push "level"; getMember; trace
                          push r1, "data"; getMember; push "tags"; getMember; trace
                          push 0, r1, "clear"; callMethod; pop; push 0, r1, "getSize"; callMethod; trace
                          push "bad name", 1, "SharedObject"; getVariable; push "getLocal"; callMethod; trace)";
    {
        // The block ends first's lifetime, so what second reads must come from the store folder,
        // not from a live VM.
        ScriptRun first;
        first.log.dataFolder = store.path().toStdString();
        first.run(save, 7);
        EXPECT_EQ(first.log.joined(), "true");
    }
    ScriptRun second;
    second.log.dataFolder = store.path().toStdString();
    second.run(load, 7);
    // second reads level 3 and the tags, clear then leaves a size of 0, and getLocal gives null
    // for a name with a space.
    EXPECT_EQ(second.log.joined(), "3\na,b\n0\nnull");
    ScriptRun third;
    third.log.dataFolder = store.path().toStdString();
    third.run("push \"prefs\", 1, \"SharedObject\"; getVariable; push \"getLocal\"; callMethod; push \"data\"; "
              "getMember; push \"level\"; getMember; trace", 7);
    // Third sees undefined because second's clear removed the saved data from the store.
    EXPECT_EQ(third.log.joined(), "undefined");
}

namespace {

// Ten frames numbered 0 to 9; gotoFrame clamps into that range and reports whether the frame
// changed, e.g. asking for 12 from frame 9 returns false.
struct FakeTimeline final : engine::timeline::TimelineControl {
    int frame = 0;
    bool playing = true;
    int currentFrame() const override { return frame; }
    int frameCount() const override { return 10; }
    bool isPlaying() const override { return playing; }
    void play() override { playing = true; }
    void stop() override { playing = false; }
    bool gotoFrame(int f) override
    {
        f = std::clamp(f, 0, 9);
        bool moved = f != frame;
        frame = f;
        return moved;
    }
    bool hasLabel(std::string_view label) const override { return label == "menu"; }
    // Only "menu" exists and it maps to frame 7; any other label leaves the frame alone and
    // returns false.
    bool gotoLabel(std::string_view label) override { return hasLabel(label) && gotoFrame(7); }
    void stopAllSounds() override {}
};

// Runs frame-kind scripts through VmScriptHost against FakeTimeline, recording traces and
// diagnostics the same way ScriptRun does.
struct HostRun {
    florvane::test::TraceLog log;
    florvane::test::DiagnosticLog diagnostics;
    engine::script::VmScriptHost host{log, diagnostics};
    FakeTimeline control;

    bool run(const char* source, int version = 7)
    {
        auto code = assembleActions(source);
        return host.run({engine::timeline::ScriptSource::Frame, code, version}, control);
    }
};

} // namespace

TEST(ScriptHost, TimelineActionsDriveTheRunningTimeline)
{
    HostRun h;
    EXPECT_TRUE(h.run("gotoFrame 3")); // a plain goto stops there
    EXPECT_EQ(h.control.frame, 3);
    EXPECT_FALSE(h.control.playing);
    // gotoFrame2 takes the label from the stack and its play flag starts playback, landing on
    // frame 7.
    EXPECT_TRUE(h.run("push \"menu\"; gotoFrame2 play"));
    EXPECT_EQ(h.control.frame, 7);
    EXPECT_TRUE(h.control.playing);
    // A number given to gotoFrame2 counts from 1, so 2 lands on frame 1, while gotoFrame 3 above
    // landed on frame 3 directly.
    EXPECT_TRUE(h.run("push 2; gotoFrame2"));
    EXPECT_EQ(h.control.frame, 1);
    // The run reports false, yet the this.stop() call has already stopped the timeline that play
    // started.
    EXPECT_FALSE(h.run("play; push 0, \"this\"; getVariable; push \"stop\"; callMethod; pop; gotoFrame 1"));
    EXPECT_FALSE(h.control.playing);
    // With the target missing, play does not reach the timeline; _currentframe counts from 1, so
    // frame 1 traces "2".
    EXPECT_FALSE(h.run("setTarget \"nowhere\"; play; setTarget \"\"; push \"_currentframe\"; getVariable; trace"));
    EXPECT_FALSE(h.control.playing);
    EXPECT_EQ(h.log.joined(), "2");
}

TEST(ScriptHost, VariablesStayOnTheTimelineBetweenRuns)
{
    HostRun h;
    h.run("push \"score\", 10; setVariable");
    // "/:score" reads the same timeline variable through the root path, and "/:$version" reads the
    // version string.
    h.run("push \"score\"; getVariable; trace; push \"/:score\"; getVariable; trace; push \"/:$version\"; getVariable; trace");
    EXPECT_EQ(h.log.joined(), "10\n10\nLNX 10,0,45,2");
}

TEST(ScriptHost, UrlsAndFsCommandsGoToTheHost)
{
    HostRun h;
    // getUrl records flags 0, and getUrl2's 0x40 is recorded in decimal as 64.
    h.run("getUrl \"FSCommand:fullscreen\", \"true\"; push \"page.html\", \"_blank\"; getUrl2 0x40");
    ASSERT_EQ(h.log.urls.size(), 2u);
    EXPECT_EQ(h.log.urls[0], "FSCommand:fullscreen|true|0");
    EXPECT_EQ(h.log.urls[1], "page.html|_blank|64");
}
