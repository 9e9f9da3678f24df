// The frame-control actions of scripts, as a stage runs them.
#include "TimelineFixture.h"
#include "timeline/DisplayList.h"
#include "timeline/Instance.h"
#include "stage/Stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace florvane::test;
using engine::Stage;

namespace {

// Every report, one line each, as the tool prints them.
class RecordedDiagnostics final : public engine::io::Diagnostics {
public:
    // Each report becomes one stored line, the kind and the message joined by ": ", so tests can
    // search the lines by substring and print them whole.
    void report(std::string_view kind, std::string_view message) override
    {
        lines.push_back(std::string(kind) + ": " + std::string(message));
    }
    // Counts lines, not occurrences: a line holding the needle twice still adds one.
    int count(const std::string& needle) const
    {
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& line) { return line.find(needle) != std::string::npos; }));
    }
    // Joins every line with a newline; the tests stream this after a failed expectation so the
    // reports show beside it.
    std::string all() const
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + '\n';
        return text;
    }
    std::vector<std::string> lines;
};

// The options keep only a pointer to the recorder, so the recorder must outlive the Stage; the
// tests declare it before the Stage for that reason.
engine::StageOptions reportingTo(RecordedDiagnostics& diagnostics)
{
    engine::StageOptions options;
    options.diagnostics = &diagnostics;
    return options;
}

// One FrameTags entry per root frame, so a vector of five entries gives frames 0 to 4.
std::shared_ptr<const model::Movie> rootMovie(const std::vector<FrameTags>& frames)
{
    MovieBuilder b;
    b.setRoot(frames);
    return b.build();
}

// A tick count of zero or less leaves the player untouched.
void advance(Stage& player, int ticks)
{
    for (int i = 0; i < ticks; ++i)
        player.advance();
}

} // namespace

TEST(PlayerActionsTest, StopHoldsThePlayheadUntilPlay)
{
    // Frames 0 to 4 with a stop on frame 2: ten ticks reach frame 2 and stay there, and after
    // play() a single tick moves on to frame 3.
    Stage player(rootMovie({{}, {}, {actions({act::stop()})}, {}, {}}));
    advance(player, 10);
    EXPECT_EQ(player.currentFrame(), 2);
    EXPECT_FALSE(player.isPlaying());
    player.play();
    advance(player, 1);
    EXPECT_EQ(player.currentFrame(), 3);
}

TEST(PlayerActionsTest, StopOnTheFirstFrameRunsAtOnce)
{
    Stage player(rootMovie({{actions({act::stop()})}, {}}));
    EXPECT_FALSE(player.isPlaying());
    advance(player, 3);
    EXPECT_EQ(player.currentFrame(), 0);
}

// Script pieces for conditions, as a compiler lays them out.
namespace script {
// Concatenates byte pieces in order, so a script is spelled out as a list of smaller scripts.
std::vector<std::uint8_t> cat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
std::vector<std::uint8_t> pushString(const std::string& s)
{
    // The leading space reserves the byte at index 3, which the next line overwrites with the
    // type.
    auto v = act::withString(0x96, " " + s); // room for the type byte
    v[3] = 0;                                  // type 0: string
    return v;
}
std::vector<std::uint8_t> pushInt(int n)
{
    // After the code come 5, 0, counting the five bytes that follow: the type byte and then n as
    // four little-endian bytes.
    return {0x96, 5, 0, 7, std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)};
}
std::vector<std::uint8_t> branch(std::uint8_t code, int offset)
{
    // The offset is stored as two little-endian bytes, so a negative one wraps: -5 becomes 0xFB,
    // 0xFF.
    return {code, 2, 0, std::uint8_t(offset & 0xFF), std::uint8_t((offset >> 8) & 0xFF)};
}
std::vector<std::uint8_t> call(const std::string& function)
{
    // Pushes 0 and then the function's name before the call byte.
    return cat({pushInt(0), pushString(function), act::raw({0x3D})});
}
std::vector<std::uint8_t> getVariable(const std::string& name) { return cat({pushString(name), act::raw({0x1C})}); }
const auto lessThan = act::raw({0x48});
const auto notOp = act::raw({0x12});
std::vector<std::uint8_t> gotoAndPlay(int frame) { return cat({act::gotoFrame(frame), act::play()}); }

// if (getBytesLoaded() < getBytesTotal()) gotoAndPlay(0);
std::vector<std::uint8_t> bytesPreloader()
{
    return cat({call("getBytesLoaded"), call("getBytesTotal"), lessThan, notOp, branch(0x9D, 6), gotoAndPlay(0)});
}
// if (_framesloaded >= _totalframes) gotoAndPlay(6); else gotoAndPlay(0);
std::vector<std::uint8_t> framesPreloader()
{
    return cat({getVariable("_framesloaded"), getVariable("_totalframes"), lessThan, notOp, notOp, branch(0x9D, 11),
                gotoAndPlay(6), branch(0x99, 6), gotoAndPlay(0)});
}
// function f() { stop(); }  (defined, never called)
std::vector<std::uint8_t> functionWithStop()
{
    return cat({act::raw({0x9B, 5, 0, 'f', 0, 0, 0, 1, 0}), act::stop()});
}
} // namespace script

// One row of the parameterised jump test: a name used as the test's name, the script placed on
// frame 1, and the frame and play state expected after it runs.
struct JumpCase {
    const char* name;
    std::vector<std::uint8_t> code; // the action run on frame 1
    int expectedFrame;
    bool expectedPlaying;
};

class PlayerJumpTest : public testing::TestWithParam<JumpCase> {};

TEST_P(PlayerJumpTest, LandsOnTheFrameAndPlayState)
{
    const JumpCase& c = GetParam();
    // Eight frames, 0 to 7. The script sits on frame 1 and frame 5 is labelled "Intro", which is
    // where the label cases expect to land.
    auto frames = std::vector<FrameTags>(8);
    frames[1] = {actions({c.code})};
    MovieBuilder b;
    b.setRoot(frames);
    labelFrame(b.movie().root, 5, "Intro");
    Stage player(b.build());
    // One tick moves from frame 0 to frame 1 and runs that frame's script.
    advance(player, 1);
    EXPECT_EQ(player.currentFrame(), c.expectedFrame);
    EXPECT_EQ(player.isPlaying(), c.expectedPlaying);
}

// A goto past the end is clamped to the last frame, 7. Unknown labels and targets elsewhere leave
// frame 1 playing. A pushed 5 lands on frame 4 because numbered gotos count from one. In
// variablesWithinTheScript, n equals 3, so the branch skips the stop. In branchOutOfTheScript, the
// 400-byte branch leaves the script before the stop runs.
INSTANTIATE_TEST_SUITE_P(
    Actions, PlayerJumpTest,
    testing::Values(
        JumpCase{"gotoAndStop", act::gotoFrame(6), 6, false},
        JumpCase{"gotoAndPlay", [] { auto v = act::gotoFrame(4); v.push_back(0x06); return v; }(), 4, true},
        JumpCase{"gotoPastTheEnd", act::gotoFrame(300), 7, false},
        JumpCase{"label", act::gotoLabel("Intro"), 5, false},
        JumpCase{"labelIgnoringCase", act::gotoLabel("intro"), 5, false},
        JumpCase{"unknownLabel", act::gotoLabel("nowhere"), 1, true},
        JumpCase{"nextFrame", act::nextFrame(), 2, false},
        JumpCase{"previousFrame", act::previousFrame(), 0, false},
        // Frame control aimed at another timeline is not ours to run.
        JumpCase{"otherTarget", [] { auto v = act::setTarget("/clip"); auto s = act::stop(); v.insert(v.end(), s.begin(), s.end()); return v; }(), 1, true},
        JumpCase{"backFromOtherTarget", [] { auto v = act::setTarget("/clip"); auto t = act::setTarget(""); auto s = act::stop(); v.insert(v.end(), t.begin(), t.end()); v.insert(v.end(), s.begin(), s.end()); return v; }(), 1, false},
        // A record whose length runs past the block ends it there.
        JumpCase{"truncatedRecord", {0x07, 0x81, 9, 0, 1}, 1, false},
        // Conditions are worked out: a complete movie never waits for loading.
        JumpCase{"bytesPreloader", script::bytesPreloader(), 1, true},
        JumpCase{"framesPreloaderIfElse", script::framesPreloader(), 6, true},
        JumpCase{"numberedGotoCountsFromOne", script::cat({script::pushInt(5), act::raw({0x9F, 1, 0, 1})}), 4, true},
        JumpCase{"labelGotoAndStop", script::cat({script::pushString("Intro"), act::raw({0x9F, 1, 0, 0})}), 5, false},
        JumpCase{"labelOfAnotherClip", script::cat({script::pushString("/clip:Intro"), act::raw({0x9F, 1, 0, 0})}), 1, true},
        JumpCase{"variablesWithinTheScript", script::cat({script::pushString("n"), script::pushInt(3), act::raw({0x1D}), script::getVariable("n"), script::pushInt(3), act::raw({0x49}), script::branch(0x9D, 1), act::stop()}), 1, true},
        JumpCase{"functionBodyIsNotRun", script::functionWithStop(), 1, true},
        // An endless loop is cut off; what came before it stands.
        JumpCase{"endlessLoop", script::cat({act::stop(), script::branch(0x99, -5)}), 1, false},
        JumpCase{"branchOutOfTheScript", script::cat({script::branch(0x99, 400), act::stop()}), 1, true}),
    [](const testing::TestParamInfo<JumpCase>& info) { return std::string(info.param.name); });

TEST(PlayerActionsTest, JumpedToFrameRunsItsOwnActions)
{
    auto frames = std::vector<FrameTags>(8);
    // Frame 1 jumps to frame 5 and plays; frame 5's stop then runs within the same tick, leaving
    // the player stopped there.
    frames[1] = {actions({act::gotoFrame(5), act::play()})};
    frames[5] = {actions({act::stop()})};
    frames[3] = {actions({act::stop()})}; // skipped over: never runs
    Stage player(rootMovie(frames));
    advance(player, 1);
    EXPECT_EQ(player.currentFrame(), 5);
    EXPECT_FALSE(player.isPlaying());
}

TEST(PlayerActionsTest, ScriptsThatJumpBackAndForthEnd)
{
    auto frames = std::vector<FrameTags>(4);
    // Frames 1 and 2 jump to each other without end; the one tick must still return, and either
    // frame is accepted.
    frames[1] = {actions({act::gotoFrame(2), act::play()})};
    frames[2] = {actions({act::gotoFrame(1), act::play()})};
    Stage player(rootMovie(frames));
    advance(player, 1); // must return
    EXPECT_TRUE(player.currentFrame() == 1 || player.currentFrame() == 2) << player.currentFrame();
    EXPECT_TRUE(player.isPlaying());
}

TEST(PlayerActionsTest, OutsideGotoRunsTheFramesActionsButNotTheSkippedOnes)
{
    auto frames = std::vector<FrameTags>(8);
    frames[2] = {actions({act::stop()})};
    frames[6] = {actions({act::gotoFrame(7)})};
    Stage player(rootMovie(frames));
    // A goto from outside skips frame 2, so its stop never runs and the player keeps playing.
    player.gotoFrame(4);
    EXPECT_TRUE(player.isPlaying());
    // Frame 6's script is a goto with no play; like the gotoAndStop case, it lands on frame 7
    // stopped.
    player.gotoFrame(6);
    EXPECT_EQ(player.currentFrame(), 7);
    EXPECT_FALSE(player.isPlaying());
}

TEST(PlayerActionsTest, SpriteActionsDriveOnlyTheirSprite)
{
    MovieBuilder b;
    b.addShape(10);
    // Sprite 20 stops on its own frame 1, and sprite 21 on its frame 0 as soon as it is placed.
    // The root timeline keeps playing through both.
    b.addSprite(20, {{placeAt(1, 10)}, {actions({act::stop()})}, {}});
    b.addSprite(21, {{actions({act::stop()})}, {}}); // stops on arrival
    b.setRoot({{placeAt(1, 20), placeAt(2, 21)}, {}, {}, {}, {}});
    Stage player(b.build());
    EXPECT_FALSE(player.displayList().find(2)->nested.playing);
    advance(player, 3);
    EXPECT_EQ(player.currentFrame(), 3);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.displayList().find(1)->nested.frame, 1);
    EXPECT_EQ(player.displayList().find(2)->nested.frame, 0);
}

TEST(PlayerActionsTest, AStageRunsWholeScriptsNotOnlyFrameControl)
{
    // 0x46 Enumerate and 0x94 With need the object model: a stage without a
    // script host of its own still runs them and reaches the stop after them.
    const auto enumerate = act::raw({0x96, 2, 0, 0, 0, 0x46}); // push ""; enumerate
    const auto with = act::raw({0x96, 2, 0, 0, 0, 0x94, 2, 0, 0, 0}); // push ""; with {}
    RecordedDiagnostics diagnostics;
    // The recorder is declared before the Stage, so it outlives it.
    Stage player(rootMovie({{actions({enumerate, with, act::stop()})}, {}, {}}), reportingTo(diagnostics));
    advance(player, 3);
    EXPECT_FALSE(player.isPlaying()) << diagnostics.all();
    EXPECT_EQ(player.currentFrame(), 0);
}

TEST(PlayerActionsTest, ActionScript3MoviesPlayWithoutScriptsAndSaySoOnce)
{
    MovieBuilder b;
    b.movie().actionScript3 = true;
    b.movie().version = 10;
    b.setRoot({{actions({act::stop()})}, {}, {}});
    RecordedDiagnostics diagnostics;
    Stage player(b.build(), reportingTo(diagnostics));
    // With the stop ignored, four ticks over three frames wrap around: 0, 1, 2, 0, 1, ending on
    // frame 1.
    advance(player, 4);
    EXPECT_EQ(player.currentFrame(), 1);
    EXPECT_TRUE(player.isPlaying());
    ASSERT_EQ(diagnostics.lines.size(), 1u) << diagnostics.all();
    EXPECT_EQ(diagnostics.count("ActionScript 3"), 1) << diagnostics.all();
}
