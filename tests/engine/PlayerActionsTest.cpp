// The frame-control actions a timeline obeys by itself.
#include "TimelineFixture.h"
#include "timeline/DisplayList.h"
#include "timeline/Instance.h"
#include "timeline/MoviePlayer.h"

#include <gtest/gtest.h>

using namespace florvane::test;
using engine::timeline::MoviePlayer;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

int countLines(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (std::size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1))
        ++n;
    return n;
}

std::shared_ptr<const model::Movie> rootMovie(const std::vector<FrameTags>& frames)
{
    MovieBuilder b;
    b.setRoot(frames);
    return b.build();
}

void advance(MoviePlayer& player, int ticks)
{
    for (int i = 0; i < ticks; ++i)
        player.advance();
}

} // namespace

TEST(PlayerActionsTest, StopHoldsThePlayheadUntilPlay)
{
    MoviePlayer player(rootMovie({{}, {}, {actions({act::stop()})}, {}, {}}));
    advance(player, 10);
    EXPECT_EQ(player.currentFrame(), 2);
    EXPECT_FALSE(player.isPlaying());
    player.play();
    advance(player, 1);
    EXPECT_EQ(player.currentFrame(), 3);
}

TEST(PlayerActionsTest, StopOnTheFirstFrameRunsAtOnce)
{
    MoviePlayer player(rootMovie({{actions({act::stop()})}, {}}));
    EXPECT_FALSE(player.isPlaying());
    advance(player, 3);
    EXPECT_EQ(player.currentFrame(), 0);
}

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
    auto frames = std::vector<FrameTags>(8);
    frames[1] = {actions({c.code})};
    MovieBuilder b;
    b.setRoot(frames);
    labelFrame(b.movie().root, 5, "Intro");
    MoviePlayer player(b.build());
    advance(player, 1);
    EXPECT_EQ(player.currentFrame(), c.expectedFrame);
    EXPECT_EQ(player.isPlaying(), c.expectedPlaying);
}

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
        JumpCase{"truncatedRecord", {0x07, 0x81, 9, 0, 1}, 1, false}),
    [](const testing::TestParamInfo<JumpCase>& info) { return std::string(info.param.name); });

TEST(PlayerActionsTest, JumpedToFrameRunsItsOwnActions)
{
    auto frames = std::vector<FrameTags>(8);
    frames[1] = {actions({act::gotoFrame(5), act::play()})};
    frames[5] = {actions({act::stop()})};
    frames[3] = {actions({act::stop()})}; // skipped over: never runs
    MoviePlayer player(rootMovie(frames));
    advance(player, 1);
    EXPECT_EQ(player.currentFrame(), 5);
    EXPECT_FALSE(player.isPlaying());
}

TEST(PlayerActionsTest, ScriptsThatJumpBackAndForthEnd)
{
    auto frames = std::vector<FrameTags>(4);
    frames[1] = {actions({act::gotoFrame(2), act::play()})};
    frames[2] = {actions({act::gotoFrame(1), act::play()})};
    MoviePlayer player(rootMovie(frames));
    advance(player, 1); // must return
    EXPECT_TRUE(player.currentFrame() == 1 || player.currentFrame() == 2) << player.currentFrame();
    EXPECT_TRUE(player.isPlaying());
}

TEST(PlayerActionsTest, OutsideGotoRunsTheFramesActionsButNotTheSkippedOnes)
{
    auto frames = std::vector<FrameTags>(8);
    frames[2] = {actions({act::stop()})};
    frames[6] = {actions({act::gotoFrame(7)})};
    MoviePlayer player(rootMovie(frames));
    player.gotoFrame(4);
    EXPECT_TRUE(player.isPlaying());
    player.gotoFrame(6);
    EXPECT_EQ(player.currentFrame(), 7);
    EXPECT_FALSE(player.isPlaying());
}

TEST(PlayerActionsTest, SpriteActionsDriveOnlyTheirSprite)
{
    MovieBuilder b;
    b.addShape(10);
    b.addSprite(20, {{placeAt(1, 10)}, {actions({act::stop()})}, {}});
    b.addSprite(21, {{actions({act::stop()})}, {}}); // stops on arrival
    b.setRoot({{placeAt(1, 20), placeAt(2, 21)}, {}, {}, {}, {}});
    MoviePlayer player(b.build());
    EXPECT_FALSE(player.displayList().find(2)->nested.playing);
    advance(player, 3);
    EXPECT_EQ(player.currentFrame(), 3);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.displayList().find(1)->nested.frame, 1);
    EXPECT_EQ(player.displayList().find(2)->nested.frame, 0);
}

TEST(PlayerActionsTest, EachUnsupportedActionIsNotedOnce)
{
    // 0x96 Push (with its payload) twice and 0x17 Pop, over two frames.
    const auto script = act::raw({0x96, 2, 0, 0x00, 0x41, 0x17});
    auto frames = std::vector<FrameTags>(3);
    frames[0] = {actions({script, script})};
    frames[1] = {actions({script, act::stop()})};
    CaptureStderr();
    MoviePlayer player(rootMovie(frames));
    advance(player, 4);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(countLines(err, "0x96"), 1) << err;
    EXPECT_EQ(countLines(err, "0x17"), 1) << err;
    EXPECT_EQ(player.currentFrame(), 1) << "the stop after them still runs";
}

TEST(PlayerActionsTest, ActionScript3MoviesPlayWithoutScriptsAndSaySoOnce)
{
    MovieBuilder b;
    b.movie().actionScript3 = true;
    b.movie().version = 10;
    b.setRoot({{actions({act::stop()})}, {}, {}});
    CaptureStderr();
    MoviePlayer player(b.build());
    advance(player, 4);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(player.currentFrame(), 1);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(countLines(err, "\n"), 1) << err;
    EXPECT_NE(err.find("ActionScript 3"), std::string::npos) << err;
}
