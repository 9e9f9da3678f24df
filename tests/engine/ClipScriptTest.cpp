// Movie clips as script objects on a running stage: names and paths, the
// transform properties, the playhead of other clips, and clips that scripts
// make, move and remove, including across gotos and checkpoints.
#include "CorpusFrame.h"
#include "ScriptedStage.h"
#include "model/Button.h"
#include "model/EditText.h"
#include "timeline/DisplayList.h"
#include "timeline/Instance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace florvane::test;

namespace {

// Box is 200 by 200 twips, which the scripts read as 10 by 10 pixels.
constexpr std::uint16_t Box = 1;   // 10 x 10 px at the origin
constexpr std::uint16_t Clip = 2;  // three frames, "two" labels the second; holds Box and Inner
constexpr std::uint16_t Inner = 3; // one frame, holds Box

// The root places clip "a" at (100, 50) px and runs 'rootScript' on frame 0;
// "a" traces its frame number on each of its frames.
std::shared_ptr<const model::Movie> clipMovie(std::string_view rootScript, int rootFrames = 1)
{
    MovieBuilder b;
    b.addRect(Box, QRectF(0, 0, 200, 200), {255, 0, 0, 255});
    b.addSprite(Inner, {{placeAt(1, Box)}});
    // Frame 0 places Box at depth 1 and Inner as "inner" at depth 2, then traces "a1". The other
    // two frames trace "a2" and "a3", so each trace tells which frame of a Clip instance ran.
    model::Sprite& clip = b.addSprite(Clip, {{placeAt(1, Box), named(2, Inner, "inner"), script("push \"a1\"; trace")},
                                             {script("push \"a2\"; trace")},
                                             {script("push \"a3\"; trace")}});
    // Label index 1 is the second frame, which scripts see as _currentframe 2.
    labelFrame(clip.timeline, 1, "two");
    // Only frame 0 gets tags, so any further root frames stay empty.
    std::vector<FrameTags> frames(static_cast<std::size_t>(rootFrames));
    // 2000 by 1000 twips is (100, 50) pixels, the offset that the position and geometry cases read
    // back.
    frames[0] = {named(1, Clip, "a", QTransform::fromTranslate(2000, 1000)), script(rootScript)};
    b.setRoot(frames);
    // The linkage name that attachMovie and registerClass use in the cases below.
    b.movie().exports["clipLink"] = Clip;
    return b.build();
}

struct ClipCase {
    const char* name;
    const char* source; // the root's frame-0 script, run after "a" traced a1
    const char* expected;
};

// Names each instance after its case.
std::string caseName(const testing::TestParamInfo<ClipCase>& info) { return info.param.name; }

class ClipScriptTest : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipScriptTest, TracesExpectedLines)
{
    const ClipCase& c = GetParam();
    ScriptedStage s(clipMovie(c.source));
    // Stops the test if nothing was traced, so the erase below never runs on an empty list.
    ASSERT_FALSE(s.log.lines.empty());
    EXPECT_EQ(s.log.lines.front(), "a1") << "the clip's first frame runs as it is placed";
    // Drops the placement's "a1", so expected holds only what followed. Cases that run a Clip
    // frame again, by attaching or duplicating, expect "a1" once more.
    s.log.lines.erase(s.log.lines.begin());
    EXPECT_EQ(s.log.joined(), c.expected) << c.source;
}

// _target on the root itself reads "/". A path to a missing child, or to a variable on one, gives
// undefined and does not fail. Variables set through a path live on "a": under setTarget "a" the
// same score reads back, and the root has none. The upper-case path "A.Inner" still finds "inner".
INSTANTIATE_TEST_SUITE_P(
    NamesAndPaths, ClipScriptTest,
    testing::Values(
        ClipCase{"DotSlashAndColonPaths",
                 "push \"a\"; getVariable; push \"_name\"; getMember; trace; "
                 "push \"a.inner._target\"; getVariable; trace; "
                 "push \"/a/inner:_name\"; getVariable; trace; "
                 "push \"_root.a.inner._parent._name\"; getVariable; trace; "
                 "push \"_target\"; getVariable; trace",
                 "a\n/a/inner\ninner\na\n/"},
        ClipCase{"MissingChildrenAreUndefined",
                 "push \"a.nothing\"; getVariable; typeOf; trace; push \"/a/nothing:x\"; getVariable; typeOf; trace",
                 "undefined\nundefined"},
        ClipCase{"VariablesLiveOnTheClip",
                 "push \"a.score\", 5; setVariable; push \"/a:score\"; getVariable; trace; "
                 "setTarget \"a\"; push \"score\"; getVariable; trace; setTarget \"\"; "
                 "push \"score\"; getVariable; typeOf; trace",
                 "5\n5\nundefined"},
        ClipCase{"NamesIgnoreCaseBeforeSeven", "push \"A.Inner._name\"; getVariable; trace", "inner"}),
    caseName);

// Property 0 is _x and 1 is _y. Positions round to whole twips: 10.123 × 20 = 202.46 → 202 → 10.1,
// and -3.33 × 20 = -66.6 → -67 → -3.35. At _xscale 200 the box is 20 wide. After turning 90
// degrees, _xscale still reads 200 and _height reads 20. A turn of 270 reads -90, and _width 5
// unrotated gives _xscale 50. Alpha 33 keeps 33 × 256 / 100 = 84.48 → 84, which reads back as 84 ×
// 100 / 256 = 32.8125. A non-number leaves _x at 100.
INSTANTIATE_TEST_SUITE_P(
    Properties, ClipScriptTest,
    testing::Values(
        ClipCase{"PositionInPixelsRoundedToTwips",
                 "push \"a\", 0; getProperty; trace; push \"a\", 1; getProperty; trace; "
                 "push \"a\", 0, 10.123; setProperty; push \"a\", 0; getProperty; trace; "
                 "push \"a._y\", -3.33; setVariable; push \"a._y\"; getVariable; trace",
                 "100\n50\n10.1\n-3.35"},
        ClipCase{"ScaleRotationAndSizeStayConsistent",
                 "push \"a._xscale\", 200; setVariable; push \"a._width\"; getVariable; trace; "
                 "push \"a._rotation\", 90; setVariable; push \"a._xscale\"; getVariable; trace; "
                 "push \"a._rotation\"; getVariable; trace; push \"a._height\"; getVariable; trace; "
                 "push \"a._rotation\", 270; setVariable; push \"a._rotation\"; getVariable; trace; "
                 "push \"a._rotation\", 0; setVariable; push \"a._width\", 5; setVariable; "
                 "push \"a._xscale\"; getVariable; trace",
                 "20\n200\n90\n20\n-90\n50"},
        ClipCase{"MirroredScaleReadsBack",
                 "push \"a._yscale\", -50; setVariable; push \"a._yscale\"; getVariable; trace; "
                 "push \"a._xscale\"; getVariable; trace; push \"a._height\"; getVariable; trace",
                 "-50\n100\n5"},
        ClipCase{"AlphaInEighthsOfAPercent",
                 "push \"a._alpha\", 33; setVariable; push \"a._alpha\"; getVariable; trace",
                 "32.8125"},
        ClipCase{"NaNIsIgnored",
                 "push \"a._x\", \"abc\"; setVariable; push \"a._x\"; getVariable; trace", "100"},
        ClipCase{"HiddenStaysHidden",
                 "push \"a._visible\", 0; setVariable; push \"a._visible\"; getVariable; trace", "false"},
        ClipCase{"FramesOfAnotherClip",
                 "push \"a._currentframe\"; getVariable; trace; push \"a._totalframes\"; getVariable; trace",
                 "1\n3"}),
    caseName);

// setRGB(3368601) reads back unchanged and leaves the red offset rb at 3368601 >> 16 = 51 and the
// multiplier ga at 0. ra 33 goes through the same fixed point as alpha and reads 32.8125, while
// the offset ab -20 reads back exactly. A Color on a missing clip does nothing, and its getRGB is
// undefined. The class registered for "clipLink" constructs the attached "b" ("made b") before b's
// first frame traces "a1". "a" was placed before registration, so it has no hello.
INSTANTIATE_TEST_SUITE_P(
    ColorsAndClasses, ClipScriptTest,
    testing::Values(
        ClipCase{"ColorReadsBackThroughFixedPoint",
                 "push \"a\", 1, \"Color\"; newObject; storeRegister 1; pop; "
                 "push 3368601, 1, r1, \"setRGB\"; callMethod; pop; push 0, r1, \"getRGB\"; callMethod; trace; "
                 "push \"ra\", 33, \"ab\", -20, 2; initObject; push 1, r1, \"setTransform\"; callMethod; pop; "
                 "push 0, r1, \"getTransform\"; callMethod; storeRegister 2; pop; "
                 "push r2, \"ra\"; getMember; trace; push r2, \"ab\"; getMember; trace; "
                 "push r2, \"rb\"; getMember; trace; push r2, \"ga\"; getMember; trace",
                 "3368601\n32.8125\n-20\n51\n0"},
        ClipCase{"ColorOfAMissingClipDoesNothing",
                 "push \"nothing\", 1, \"Color\"; newObject; storeRegister 1; pop; "
                 "push 255, 1, r1, \"setRGB\"; callMethod; pop; push 0, r1, \"getRGB\"; callMethod; typeOf; trace",
                 "undefined"},
        ClipCase{"RegisteredClassMakesAttachedClipsItsInstances",
                 "function Cls() { push \"made \", \"this\"; getVariable; push \"_name\"; getMember; add2; trace }; "
                 "push \"Cls\"; getVariable; push \"prototype\"; getMember; push \"hello\"; "
                 "function () { push \"hi \", \"this\"; getVariable; push \"_name\"; getMember; add2; return }; "
                 "setMember; push \"Cls\"; getVariable; push \"clipLink\", 2, \"Object\"; getVariable; "
                 "push \"registerClass\"; callMethod; trace; "
                 "push 5, \"b\", \"clipLink\", 3, \"_root\"; getVariable; push \"attachMovie\"; callMethod; pop; "
                 "push 0, \"b\"; getVariable; push \"hello\"; callMethod; trace; "
                 "push \"b\"; getVariable; push \"Cls\"; getVariable; instanceOf; trace; "
                 "push 0, \"a\"; getVariable; push \"hello\"; callMethod; typeOf; trace",
                 "true\nmade b\na1\nhi b\ntrue\nundefined"}),
    caseName);

// _url and property 15 read the same address. Mouse hide and show each return the visibility
// before the call, so a repeated hide returns 0 and a repeated show returns 1. Stage width and
// height read 200 by 100, and setting width is ignored. "NOSCALE" is taken as noScale, the unknown
// "huge" leaves it as it was, and align "rb" reads back as "BR".
INSTANTIATE_TEST_SUITE_P(
    MovieAndStage, ClipScriptTest,
    testing::Values(
        ClipCase{"UrlIsTheMovieAddress",
                 "push \"a._url\"; getVariable; trace; push \"a\", 15; getProperty; trace",
                 "file:///movies/clip.swf\nfile:///movies/clip.swf"},
        ClipCase{"MouseHideAndShowGiveThePreviousVisibility",
                 "push 0, \"Mouse\"; getVariable; push \"hide\"; callMethod; trace; "
                 "push 0, \"Mouse\"; getVariable; push \"hide\"; callMethod; trace; "
                 "push 0, \"Mouse\"; getVariable; push \"show\"; callMethod; trace; "
                 "push 0, \"Mouse\"; getVariable; push \"show\"; callMethod; trace",
                 "1\n0\n0\n1"},
        ClipCase{"StageSettingsReadBackCanonically",
                 "push \"Stage.width\"; getVariable; trace; push \"Stage.height\"; getVariable; trace; "
                 "push \"Stage.scaleMode\"; getVariable; trace; push \"Stage.showMenu\"; getVariable; trace; "
                 "push \"Stage.scaleMode\", \"NOSCALE\"; setVariable; push \"Stage.scaleMode\", \"huge\"; "
                 "setVariable; push \"Stage.scaleMode\"; getVariable; trace; "
                 "push \"Stage.align\", \"rb\"; setVariable; push \"Stage.align\"; getVariable; trace; "
                 "push \"Stage.width\", 5; setVariable; push \"Stage.width\"; getVariable; trace",
                 "200\n100\nshowAll\ntrue\nnoScale\nBR\n200"}),
    caseName);

// gotoAndStop on "a", called from the root's script, changes its frame at once: _currentframe
// reads 2, and the landing frame's "a2" traces after the script's own line. gotoFrame counts from
// zero, so gotoFrame 2 under setTarget "a" lands on frame 3 and runs "a3".
INSTANTIATE_TEST_SUITE_P(
    OtherTimelines, ClipScriptTest,
    testing::Values(
        // The clip is not being walked by the root's script, so it moves at
        // once and its landing frame's actions follow the script.
        ClipCase{"GotoByMethodShowsTheFrameAtOnce",
                 "push \"two\", 1, \"a\"; getVariable; push \"gotoAndStop\"; callMethod; pop; "
                 "push \"a._currentframe\"; getVariable; trace",
                 "2\na2"},
        ClipCase{"TellTargetDrivesTheTargetsTimeline",
                 "setTarget \"a\"; gotoFrame 2; stop; setTarget \"\"; push \"a._currentframe\"; getVariable; trace",
                 "3\na3"},
        ClipCase{"RootFramesReadThroughRoot",
                 "push \"_root._currentframe\"; getVariable; trace", "1"}),
    caseName);

// Call runs another frame's actions on that frame's timeline and leaves
// every playhead where it was.
INSTANTIATE_TEST_SUITE_P(
    CallFrames, ClipScriptTest,
    testing::Values(
        ClipCase{"NumberAfterTheTarget",
                 "push \"a:3\"; call; push \"a._currentframe\"; getVariable; trace", "a3\n1"},
        ClipCase{"LabelInAnyCaseBehindASlashPath", "push \"/a:TWO\"; call; push \"_root.a:two\"; call", "a2\na2"},
        ClipCase{"NumberOnTheTellTarget", "setTarget \"a\"; push 2; call; setTarget \"\"", "a2"},
        ClipCase{"MissingFramesAndClipsRunNothing",
                 "push \"a:9\"; call; push \"a:0\"; call; push \"a:nolabel\"; call; push \"nothing:2\"; call; "
                 "push \"a:\"; call; push \"done\"; trace",
                 "done"}),
    caseName);

// attachMovie runs the new clip's first frame ("a1") before returning the clip, and
// getNextHighestDepth is one above the highest depth in use. registerClass returns false for an
// unknown linkage name. Once a script-made clip is removed, neither its name nor the reference
// kept in register 1 reaches it, but a timeline clip ignores removeMovieClip. A duplicate copies
// _x but not "v". swapDepths gives "a" depth 3 and "e" a's old depth, -16383. Depths from -16384
// up take clips. A clip made at 1048576 stays after removeMovieClip, and -16385 and 2130690046
// make nothing.
INSTANTIATE_TEST_SUITE_P(
    MadeByScript, ClipScriptTest,
    testing::Values(
        ClipCase{"AttachByLinkageName",
                 "push 5, \"b\", \"clipLink\", 3, \"_root\"; getVariable; push \"attachMovie\"; callMethod; "
                 "push \"_name\"; getMember; trace; push 0, \"b\"; getVariable; push \"getDepth\"; "
                 "callMethod; trace; push \"b.inner._target\"; getVariable; trace; "
                 "push 0, \"_root\"; getVariable; push \"getNextHighestDepth\"; callMethod; trace",
                 "a1\nb\n5\n/b/inner\n6"},
        ClipCase{"RegisteredClassMakesAttachedClips",
                 R"(function Ball() { push "made "; push "this"; getVariable; push "_name"; getMember; add2; trace }
                    push "Ball"; getVariable; push "prototype"; getMember; push "__proto__", "MovieClip"; getVariable;
                    push "prototype"; getMember; setMember
                    push "Ball"; getVariable; push "prototype"; getMember; push "hit"; function () { push "hit"; return }; setMember
                    push "Ball"; getVariable; push "nope", 2, "Object"; getVariable; push "registerClass"; callMethod; trace
                    push "Ball"; getVariable; push "clipLink", 2, "Object"; getVariable; push "registerClass"; callMethod; trace
                    push 5, "b", "clipLink", 3, "_root"; getVariable; push "attachMovie"; callMethod; pop
                    push 0, "b"; getVariable; push "hit"; callMethod; trace
                    push 0, "a"; getVariable; push "hit"; callMethod; typeOf; trace)",
                 "false\ntrue\nmade b\na1\nhit\nundefined"},
        ClipCase{"UnknownLinkageMakesNothing",
                 "push 5, \"b\", \"nope\", 3, \"_root\"; getVariable; push \"attachMovie\"; callMethod; typeOf; "
                 "trace",
                 "undefined"},
        ClipCase{"EmptyClipAndRemoval",
                 "push 7, \"e\", 2, \"_root\"; getVariable; push \"createEmptyMovieClip\"; callMethod; pop; "
                 "push \"e\"; getVariable; storeRegister 1; pop; push r1; push \"_target\"; getMember; trace; "
                 "push 0, r1; push \"removeMovieClip\"; callMethod; pop; "
                 "push \"e\"; getVariable; typeOf; trace; push r1; push \"_name\"; getMember; typeOf; trace",
                 "/e\nundefined\nundefined"},
        ClipCase{"TimelineClipsCannotBeRemoved",
                 "push 0, \"a\"; getVariable; push \"removeMovieClip\"; callMethod; pop; "
                 "push \"a._name\"; getVariable; trace",
                 "a"},
        ClipCase{"DuplicateCopiesTheTransformNotTheVariables",
                 "push \"a.v\", 1; setVariable; push \"a._x\", 30; setVariable; "
                 "push 2, \"d\", 2, \"a\"; getVariable; push \"duplicateMovieClip\"; callMethod; pop; "
                 "push \"d._x\"; getVariable; trace; push \"d.v\"; getVariable; typeOf; trace",
                 "a1\n30\nundefined"},
        ClipCase{"SwapDepthsMovesAndExchanges",
                 "push 3, \"e\", 2, \"_root\"; getVariable; push \"createEmptyMovieClip\"; callMethod; pop; "
                 "push \"e\"; getVariable; push 1, \"a\"; getVariable; push \"swapDepths\"; callMethod; pop; "
                 "push 0, \"a\"; getVariable; push \"getDepth\"; callMethod; trace; "
                 "push 0, \"e\"; getVariable; push \"getDepth\"; callMethod; trace",
                 "3\n-16383"},
        ClipCase{"DepthsFarAboveTheTimelinesHoldClipsAndFields",
                 "push 913001, \"deep\", 2, \"_root\"; getVariable; push \"createEmptyMovieClip\"; callMethod; pop; "
                 "push 0, 0, 0, 0, 913002, \"field\", 6, \"deep\"; getVariable; push \"createTextField\"; "
                 "callMethod; pop; push 0, \"deep\"; getVariable; push \"getDepth\"; callMethod; trace; "
                 "push \"deep.field\"; getVariable; push \"_name\"; getMember; trace; "
                 "push 0, \"_root\"; getVariable; push \"getNextHighestDepth\"; callMethod; trace; "
                 "push 0, \"deep\"; getVariable; push \"removeMovieClip\"; callMethod; pop; "
                 "push \"deep\"; getVariable; typeOf; trace; "
                 "push 1048576, \"over\", 2, \"_root\"; getVariable; push \"createEmptyMovieClip\"; callMethod; "
                 "typeOf; trace; "
                 "push 0, \"over\"; getVariable; push \"removeMovieClip\"; callMethod; pop; "
                 "push \"over\"; getVariable; typeOf; trace; "
                 "push 2130690046, \"beyond\", 2, \"_root\"; getVariable; push \"createEmptyMovieClip\"; "
                 "callMethod; typeOf; trace; "
                 "push -16384, \"low\", 2, \"_root\"; getVariable; push \"createEmptyMovieClip\"; callMethod; "
                 "push 0; stackSwap; push \"getDepth\"; callMethod; trace; "
                 "push -16385, \"under\", 2, \"_root\"; getVariable; push \"createEmptyMovieClip\"; callMethod; "
                 "typeOf; trace",
                 "913001\nfield\n913002\nundefined\nmovieclip\nmovieclip\nundefined\n-16384\nundefined"}),
    caseName);

// localToGlobal adds a's offset (100, 50) to (1, 2), giving (101, 52), and globalToLocal takes x
// back to 1. getBounds in root coordinates spans x 100..110 and y 50..60. hitTest pops x first, so
// (105, 55) lies inside and (10, 10) does not.
INSTANTIATE_TEST_SUITE_P(
    Geometry, ClipScriptTest,
    testing::Values(
        ClipCase{"LocalAndGlobalPoints",
                 "push \"x\", 1, \"y\", 2, 2; initObject; storeRegister 1; pop; "
                 "push r1, 1, \"a\"; getVariable; push \"localToGlobal\"; callMethod; pop; "
                 "push r1; push \"x\"; getMember; trace; push r1; push \"y\"; getMember; trace; "
                 "push r1, 1, \"a\"; getVariable; push \"globalToLocal\"; callMethod; pop; "
                 "push r1; push \"x\"; getMember; trace",
                 "101\n52\n1"},
        ClipCase{"BoundsAndHitTests",
                 "push \"_root\"; getVariable; push 1, \"a\"; getVariable; push \"getBounds\"; callMethod; "
                 "storeRegister 1; pop; push r1; push \"xMin\"; getMember; trace; push r1; push \"yMax\"; getMember; "
                 "trace; push 55, 105, 2, \"a\"; getVariable; push \"hitTest\"; callMethod; trace; "
                 "push 10, 10, 2, \"a\"; getVariable; push \"hitTest\"; callMethod; trace",
                 "100\n60\ntrue\nfalse"}),
    caseName);

} // namespace

namespace {

// Root: "a" from frame 0 on; frame 0 makes clip "e" and moves "a"; frame 5
// reports what it finds. 'scripts' adds frame scripts by frame.
std::shared_ptr<const model::Movie> gotoMovie(const std::vector<std::pair<int, std::string>>& scripts = {})
{
    MovieBuilder b;
    b.addRect(Box, QRectF(0, 0, 200, 200), {255, 0, 0, 255});
    b.addSprite(Inner, {{placeAt(1, Box)}});
    // Clip has three frames, so placed instances keep playing.
    b.addSprite(Clip, {{placeAt(1, Box)}, {}, {}});
    // Forty root frames; gotoFrame targets and scripts must stay below 40.
    std::vector<FrameTags> frames(40);
    // Frame 0 places "a" at depth 1, makes "e" at script depth 1 with v = 7, and sets a's x to 30
    // by script.
    frames[0] = {named(1, Clip, "a"),
                 script("push 1, \"e\", 2, \"_root\"; getVariable; push \"createEmptyMovieClip\"; callMethod; pop; "
                        "push \"e.v\", 7; setVariable; push \"a._x\", 30; setVariable")};
    // A Move tag that puts depth 1 at 400 twips, 20 pixels, and a new Inner at depth 2. The move
    // must not undo the script's x of 30.
    frames[3] = {moveAt(1, QTransform::fromTranslate(400, 0)), placeAt(2, Inner)};
    // Traces 7 and 30 only if "e" and a's scripted position have both survived.
    frames[5] = {script("push \"e.v\"; getVariable; trace; push \"a._x\"; getVariable; trace")};
    // Inner leaves at frame 20, so gotos that cross it must place or remove it.
    frames[20] = {removeAt(2)};
    // Extra scripts are appended after the frame's own tags, so they run after anything frame 0 or
    // 5 already does.
    for (const auto& [frame, source] : scripts)
        frames[std::size_t(frame)].push_back(script(source));
    b.setRoot(frames);
    return b.build();
}

TEST(ClipScriptCall, CalledFrameActionsSetVariablesOnTheirTimelineAndLeaveThePlayhead)
{
    MovieBuilder b;
    std::vector<FrameTags> frames(5);
    // call counts frames from one, so "push 3; call" runs frames[2] ("three"). The label "sub" on
    // index 3 runs frames[3], whose v = 5 lands on the root, and the root's _currentframe stays 1.
    frames[0] = {script("stop; push 3; call; push \"sub\"; call; push \"v\"; getVariable; trace; "
                        "push \"_currentframe\"; getVariable; trace")};
    frames[2] = {script("push \"three\"; trace")};
    frames[3] = {script("push \"v\", 5; setVariable; push \"in sub\"; trace")};
    b.setRoot(frames);
    // "sub" labels index 3, the frame that sets v.
    labelFrame(b.movie().root, 3, "sub");
    ScriptedStage s(b.build());
    EXPECT_EQ(s.log.joined(), "three\nin sub\n5\n1");
    s.stage->advance();
    EXPECT_EQ(s.stage->currentFrame(), 0) << "the stopped root stays on its first frame";
}

TEST(ClipScriptCall, AFrameCallingItselfStopsAtTheNestingLimit)
{
    MovieBuilder b;
    std::vector<FrameTags> frames(2);
    // Frame 0 calls frame 2, frames[1], which traces "x" and calls itself again until the nesting
    // limit stops it.
    frames[0] = {script("stop; push 2; call; push \"after\"; trace")};
    frames[1] = {script("push \"x\"; trace; push 2; call")};
    b.setRoot(frames);
    ScriptedStage s(b.build());
    // The exact limit is not checked, only that many calls ran and that the recursion ended.
    EXPECT_GT(s.log.lines.size(), 10u);
    EXPECT_LT(s.log.lines.size(), 1000u);
    EXPECT_EQ(s.log.lines.back(), "x") << "the whole script stops, not just the innermost call";
    bool reported = false;
    // Any diagnostic that mentions "nested" counts.
    for (const std::string& m : s.diagnostics.messages)
        reported = reported || m.find("nested") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST(ClipScriptClasses, PlacedClipsOfARegisteredSymbolAreConstructedBeforeTheirFirstFrame)
{
    MovieBuilder b;
    b.addRect(Box, QRectF(0, 0, 200, 200), {255, 0, 0, 255});
    // Clip's first frame traces its name, so the log shows whether the constructor ran before that
    // frame.
    b.addSprite(Clip, {{placeAt(1, Box), script("push \"first frame of \"; push \"_name\"; getVariable; add2; trace")}});
    // Frame 0 defines Ball, chains its prototype to MovieClip.prototype and registers it for
    // "clipLink". Frame 1 places "c" and checks instanceof, and frame 2 is empty.
    b.setRoot({{script(R"(function Ball() { push "made "; push "this"; getVariable; push "_name"; getMember; add2; trace }
                          push "Ball"; getVariable; push "prototype"; getMember; push "__proto__", "MovieClip"; getVariable;
                          push "prototype"; getMember; setMember
                          push "Ball"; getVariable; push "clipLink", 2, "Object"; getVariable;
                          push "registerClass"; callMethod; pop)")},
               {named(1, Clip, "c"), script("push \"c\"; getVariable; push \"Ball\"; getVariable; instanceOf; trace")},
               {}});
    b.movie().exports["clipLink"] = Clip;
    ScriptedStage s(b.build());
    // The first tick places "c"; the second runs the empty frame 2, which must add nothing to the
    // log.
    s.stage->advance();
    s.stage->advance();
    EXPECT_EQ(s.log.joined(), "made c\nfirst frame of c\ntrue") << s.diagnostics.messages.size() << " diagnostics";
}

TEST(ClipScriptClasses, InitActionsBindClassesBeforeTheirFrameIsPlaced)
{
    // Components register their class in the init actions of the very frame
    // that places them; the placed instances must get it.
    MovieBuilder b;
    b.addRect(Box, QRectF(0, 0, 200, 200), {255, 0, 0, 255});
    b.addSprite(Clip, {{placeAt(1, Box)}});
    b.setRoot({{named(1, Clip, "c"), script("push \"c\"; getVariable; push \"Ball\"; getVariable; instanceOf; trace")}});
    b.movie().exports["clipLink"] = Clip;
    const auto registration = assembleActions(R"(function Ball() { push "made "; push "this"; getVariable; push "_name"; getMember; add2; trace }
        push "Ball"; getVariable; push "prototype"; getMember; push "__proto__", "MovieClip"; getVariable;
        push "prototype"; getMember; setMember
        push "Ball"; getVariable; push "clipLink", 2, "Object"; getVariable; push "registerClass"; callMethod; pop)");
    // The registration is attached to frame 0 under Clip's id, so it runs before frame 0 places
    // "c", and "c" is built as a Ball. No first-frame line appears, since Clip has no frame
    // script.
    b.movie().root.frames[0].initActions.push_back(
        {Clip, model::shareActions(registration)});
    ScriptedStage s(b.build());
    EXPECT_EQ(s.log.joined(), "made c\ntrue");
}

TEST(ClipScriptClasses, NestedClassesAreConstructedParentFirstThenTheFirstFramesRunChildrenFirst)
{
    // Component frameworks rely on it: the parent's constructor finds its
    // children placed, sets up what they register with, and only then do
    // the children's constructors run.
    MovieBuilder b;
    b.addRect(Box, QRectF(0, 0, 200, 200), {255, 0, 0, 255});
    // Inner's frame traces "kid frame" and Clip's traces "outer frame". The root places two Clips,
    // "c" and "d".
    b.addSprite(Inner, {{placeAt(1, Box), script("push \"kid frame\"; trace")}});
    b.addSprite(Clip, {{named(1, Inner, "kid"), script("push \"outer frame\"; trace")}});
    b.setRoot({{named(1, Clip, "c"), named(2, Clip, "d")}});
    b.movie().exports["outerLink"] = Clip;
    b.movie().exports["kidLink"] = Inner;
    // Outer's constructor reads its child "kid", then sets "listeners" to an empty array. Kid's
    // constructor traces the type of its parent's "listeners", which reads "object" only if
    // Outer's constructor already ran.
    const auto registration = assembleActions(R"(
        function Outer() { push "outer ctor finds "; push "this"; getVariable; push "kid"; getMember;
                           push "_name"; getMember; add2; trace
                           push "this"; getVariable; push "listeners", 0; initArray; setMember }
        function Kid() { push "kid ctor finds listeners: "; push "this"; getVariable; push "_parent"; getMember;
                         push "listeners"; getMember; typeOf; add2; trace }
        push "Outer"; getVariable; push "outerLink", 2, "Object"; getVariable; push "registerClass"; callMethod; pop
        push "Kid"; getVariable; push "kidLink", 2, "Object"; getVariable; push "registerClass"; callMethod; pop)");
    b.movie().root.frames[0].initActions.push_back(
        {Clip, model::shareActions(registration)});
    ScriptedStage s(b.build());
    // For each clip: the parent constructor, then the child constructor, then the child's first
    // frame before the parent's. "c" finishes before "d" starts.
    const std::string one = "outer ctor finds kid\nkid ctor finds listeners: object\nkid frame\nouter frame";
    EXPECT_EQ(s.log.joined(), one + "\n" + one) << s.diagnostics.messages.size() << " diagnostics";
}

TEST(ClipScriptGotos, ScriptMadeClipsAndScriptedClipsOutliveGotos)
{
    ScriptedStage s(gotoMovie());
    // Ten ticks from frame 0 pass frame 5, whose script traces 7 and 30.
    for (int i = 0; i < 10; ++i)
        s.stage->advance();
    EXPECT_EQ(s.log.joined(), "7\n30") << "frame 5 sees the made clip and the moved one";
    s.log.lines.clear();
    // Jumping past frame 20 and back to 5 rebuilds the timeline's own objects, and frame 5's
    // script runs again on landing.
    s.stage->gotoFrame(30);
    s.stage->gotoFrame(5);
    EXPECT_EQ(s.log.joined(), "7\n30") << "a goto back rebuilds only what the timeline owns";
    // "e", made at script depth 1, is stored at kScriptDepthOffset + 1 and must still be flagged
    // as made by script.
    const auto* made = s.stage->displayList().find(std::uint16_t(engine::script::kScriptDepthOffset + 1));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->runtime.scriptCreated);
    // 600 twips is the scripted 30 pixels, not the 400 that the frame-3 Move tag gives.
    EXPECT_EQ(s.stage->displayList().find(1)->placement.matrix.dx(), 600) << "the Move tag leaves a scripted clip";
}

// What a failed comparison shows: each object with its depth, character,
// position, script flags and playhead.
std::string dump(const engine::timeline::DisplayList& list)
{
    // Writes each object as depth:character, followed by x in twips, the scripted and made flags
    // and its nested frame, with "; " between objects.
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& at = list.instanceAt(i);
        out += std::to_string(list.depthAt(i)) + ":" + std::to_string(at.characterId) + " x="
            + std::to_string(at.placement.matrix.dx()) + (at.runtime.scripted ? " scripted" : "")
            + (at.runtime.scriptCreated ? " made" : "") + " frame=" + std::to_string(at.nested.frame) + "; ";
    }
    return out;
}

TEST(ClipScriptGotos, CheckpointedGotosMatchReplayWithScripts)
{
    // Scripts that change clips every few frames, so checkpoints must carry
    // script state exactly as a replay from the start builds it.
    const std::vector<std::pair<int, std::string>> scripts = {
        {2, "push \"a._x\", \"a._x\"; getVariable; push 1; add2; setVariable"},
        {7, "push 3, \"f\", 2, \"_root\"; getVariable; push \"createEmptyMovieClip\"; callMethod; pop"},
        {13, "push 0, \"f\"; getVariable; push \"removeMovieClip\"; callMethod; pop"},
        {17, "push \"a._rotation\", 45; setVariable; push \"e._name\"; getVariable; trace"},
        {29, "push \"two\", 1, \"a\"; getVariable; push \"gotoAndStop\"; callMethod; pop"},
    };
    // Both stages play the same movie and differ only in checkpoint interval: 4 for "fast" and 0
    // for "reference".
    const auto movie = gotoMovie(scripts);
    ScriptedStage fast(movie);
    ScriptedStage reference(movie);
    fast.stage->player().setCheckpointInterval(4);
    reference.stage->player().setCheckpointInterval(0);
    // A fixed seed makes every run take the same sequence of steps.
    std::uint32_t random = 11;
    // A linear congruential step with unsigned wraparound. The comma expression stores the new
    // state, then yields bits 8 and up modulo 1000, a value in 0..999.
    auto next = [&random] { return random = random * 1103515245u + 12345u, (random >> 8) % 1000; };
    for (int step = 0; step < 80; ++step) {
        // About one step in three advances both stages by 0 to 11 ticks. The rest send both to the
        // same frame in 0..39, the whole of gotoMovie's range.
        if (next() % 3 == 0) {
            for (int i = int(next() % 12); i > 0; --i) {
                fast.stage->advance();
                reference.stage->advance();
            }
        } else {
            const int target = int(next() % 40);
            fast.stage->gotoFrame(target);
            reference.stage->gotoFrame(target);
        }
        ASSERT_EQ(fast.stage->currentFrame(), reference.stage->currentFrame());
        // dump runs only when the comparison fails and prints both lists.
        ASSERT_TRUE(fast.stage->displayList() == reference.stage->displayList())
            << "step " << step << "\n" << dump(fast.stage->displayList()) << "\n"
            << dump(reference.stage->displayList());
        // The traces must match as well, since frame scripts run again on gotos.
        ASSERT_EQ(fast.log.joined(), reference.log.joined()) << "step " << step;
    }
    EXPECT_FALSE(fast.log.lines.empty()) << "the scripts ran";
}

} // namespace

namespace {

// One clip-event handler: events is a mask of event bits such as OnLoad, source is assembled into
// its actions, and key is written only when events has the KeyPress bit.
struct HandlerSource {
    std::uint32_t events;
    std::string source;
    std::uint8_t key = 0; // keyPress handlers: the key they wait for
};

constexpr std::uint32_t KeyPress = 0x20000;

// CLIPACTIONS for a SWF 6+ file: one record per handler.
model::SharedActions clipActions(const std::vector<HandlerSource>& handlers)
{
    // Six zero bytes come before the first handler record.
    std::vector<std::uint8_t> out(6, 0);
    // Appends v little-endian, low byte first: 0x20000 becomes 00 00 02 00.
    auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    };
    for (const auto& [events, source, key] : handlers) {
        const auto code = assembleActions(source);
        const bool keyed = events & KeyPress;
        u32(events);
        // The length counts the key byte as well as the code, so a keyed handler with 5 code bytes
        // records 6.
        u32(std::uint32_t(code.size() + (keyed ? 1 : 0)));
        if (keyed)
            out.push_back(key);
        out.insert(out.end(), code.begin(), code.end());
    }
    // A zero event mask after the last record ends the list.
    u32(0);
    return model::shareActions(std::move(out));
}

constexpr std::uint32_t OnLoad = 0x1, OnEnterFrame = 0x2, OnUnload = 0x4, OnMouseDown = 0x10;

// Root frame 0 places "a" with three handlers and runs rootScript, frame 1 traces "root1", frame 2
// removes "a", and frame 3 is empty. One handler answers both unload and mouse down.
std::shared_ptr<const model::Movie> eventMovie(std::string_view rootScript)
{
    MovieBuilder b;
    b.addRect(Box, QRectF(0, 0, 200, 200), {255, 0, 0, 255});
    b.addSprite(Clip, {{placeAt(1, Box), script("push \"a1\"; trace")},
                       {script("push \"a2\"; trace")},
                       {script("push \"a3\"; trace")}});
    model::PlaceObject a = named(1, Clip, "a", QTransform::fromTranslate(2000, 1000));
    a.clipActions = clipActions({{OnLoad, "push \"load\"; trace"},
                                 {OnEnterFrame, "push \"ef\"; trace"},
                                 {OnUnload | OnMouseDown, "push \"unload or down\"; trace"}});
    b.setRoot({{a, script(rootScript)}, {script("push \"root1\"; trace")}, {removeAt(1)}, {}});
    return b.build();
}

constexpr std::uint32_t OnInitialize = 0x200, OnConstruct = 0x40000;

// Authoring tools give components their parameters in construct and
// initialize handlers; the class constructor must find them, and the
// clip's children, already there.
TEST(ClipEvents, ConstructAndInitializeRunBeforeTheConstructorOnceTheFirstFrameIsBuilt)
{
    constexpr std::uint16_t Plain = 4;
    MovieBuilder b;
    b.addRect(Box, QRectF(0, 0, 200, 200), {255, 0, 0, 255});
    // The first frame traces "param", which the construct handler or the attach init object has
    // set by then.
    b.addSprite(Clip, {{placeAt(1, Box), script("push \"frame \", \"param\"; getVariable; add2; trace")}});
    // Plain is not exported, so "d" has no class; its initialize handler sets "param" before its
    // first frame.
    b.addSprite(Plain, {{script("push \"plain frame \", \"param\"; getVariable; add2; trace")}});
    b.movie().exports["clipLink"] = Clip;
    model::PlaceObject c = named(1, Clip, "c");
    c.clipActions = clipActions({{OnLoad, "push \"load\"; trace"},
                                 {OnInitialize, "push \"initialize \", \"param\"; getVariable; add2; trace"},
                                 {OnConstruct, "push \"param\", \"p\"; setVariable; push \"construct\"; trace"}});
    model::PlaceObject d = named(2, Plain, "d");
    d.clipActions = clipActions({{OnInitialize, "push \"param\", \"d\"; setVariable"}});
    // After placing "c" and "d", the root's script traces "root" and attaches Clip as "e" at depth
    // 5 with the init object {param: "q"}. The count 4 covers the linkage name, instance name,
    // depth and init object.
    b.setRoot({{c, d,
                script("push \"root\"; trace; push \"param\", \"q\", 1; initObject; push 5, \"e\", \"clipLink\", 4, "
                       "\"_root\"; getVariable; push \"attachMovie\"; callMethod; pop")}});
    // Comp traces "ctor", then its param and its _width, which is 10 only if the Box child is
    // already placed.
    const auto registration = assembleActions(R"(function Comp() { push "ctor ", "this"; getVariable; push "param";
        getMember; add2; push " ", "this"; getVariable; push "_width"; getMember; add2; add2; add2; trace }
        push "Comp"; getVariable; push "clipLink", 2, "Object"; getVariable; push "registerClass"; callMethod; pop)");
    b.movie().root.frames[0].initActions.push_back(
        {Clip, model::shareActions(registration)});
    ScriptedStage s(b.build());
    // For "c": construct sets p, initialize reads it, the constructor sees p and width 10, then
    // the first frame runs. The attached "e" has q from its init object before its constructor,
    // and c's load comes after the whole frame-0 step.
    EXPECT_EQ(s.log.joined(), "construct\ninitialize p\nctor p 10\nframe p\nplain frame d\nroot\n"
                              "ctor q 10\nframe q\nload")
        << s.diagnostics.messages.size() << " diagnostics";
    s.log.lines.clear();
    s.stage->advance();
    // Clip and Plain have one frame each and no enterFrame handler, so any repeated construction
    // would be the only source of output.
    EXPECT_EQ(s.log.joined(), "") << "construction happens once per clip";
}

// A real movie whose panel components size their backgrounds from their
// placeholder child and take their colours from construct handlers.
TEST(ClipEvents, ComponentPanelsOfARealMovieGetTheirSizeAndColour)
{
    if (corpusDir().isEmpty())
        GTEST_SKIP() << "corpus folder not found (set FLORVANE_CORPUS_DIR)";
    // Frame 60 of a movie from the corpus folder.
    const QImage picture = renderCorpusFrame("au_configsim_v10.swf", 60);
    ASSERT_FALSE(picture.isNull());
    // The near-white panel colour, checked with a tolerance of 2.
    const QColor panel(250, 250, 250);
    EXPECT_TRUE(pixelNear(picture, 200, 300, panel, 2)) << "inside the diagram panel";
    EXPECT_TRUE(pixelNear(picture, 800, 300, panel, 2)) << "the right edge of the animation panel";
}

TEST(ClipEvents, LoadEnterFrameAndUnloadInTheirOrder)
{
    // Adds an onEnterFrame function to "a" and traces "root0".
    ScriptedStage s(eventMovie("push \"a\"; getVariable; push \"onEnterFrame\"; "
                               "function () { push \"onEnterFrame\"; trace }; setMember; push \"root0\"; trace"));
    EXPECT_EQ(s.log.joined(), "a1\nroot0\nload") << "load comes once the step that placed the clip is done";
    s.log.lines.clear();
    s.stage->advance();
    EXPECT_EQ(s.log.joined(), "ef\nonEnterFrame\na2\nroot1")
        << "enterFrame (clip event, then handler) before the frame actions of the tick";
    s.log.lines.clear();
    // The root's frame 2 removes "a", but "a" first plays its frame 3.
    s.stage->advance();
    EXPECT_EQ(s.log.joined(), "ef\nonEnterFrame\na3\nunload or down")
        << "the clip moves on before its parent removes it, and unloads after the step";
    s.log.lines.clear();
    s.stage->advance();
    EXPECT_EQ(s.log.joined(), "") << "a removed clip hears no more";
}

TEST(ClipEvents, ClipsWithPointerHandlersActAsButtons)
{
    // Sets four pointer handlers on "a" and stops it, so it stays on frame 1 while the pointer
    // moves.
    ScriptedStage s(eventMovie(
        "push \"a\"; getVariable; push \"onRelease\"; function () { push \"release\"; trace }; setMember; "
        "push \"a\"; getVariable; push \"onRollOver\"; function () { push \"over\"; trace }; setMember; "
        "push \"a\"; getVariable; push \"onRollOut\"; function () { push \"out\"; trace }; setMember; "
        "push \"a\"; getVariable; push \"onReleaseOutside\"; function () { push \"outside\"; trace }; setMember; "
        "push 1, \"a\"; getVariable; push \"stop\"; callMethod; pop"));
    // Drops the load-time traces, so only pointer events remain.
    s.log.lines.clear();
    // (2100, 1100) twips is pixel (105, 55), inside the 10-pixel box at (100, 50); (100, 100) is
    // pixel (5, 5), off it.
    const QPointF inside(2100, 1100), outside(100, 100);
    s.stage->pointerMove(outside);
    EXPECT_FALSE(s.stage->pointerOverButton());
    s.stage->pointerMove(inside);
    EXPECT_TRUE(s.stage->pointerOverButton()) << "a hand shows over the clip";
    s.stage->pointerPress(inside);
    s.stage->pointerRelease(inside);
    s.stage->pointerPress(inside);
    s.stage->pointerMove(outside);
    s.stage->pointerRelease(outside);
    // Rolling onto the clip traces "over". Each press first fires the mouse-down clip event. The
    // first press, released inside, traces "release". The second press is dragged off and released
    // outside: "outside", with no rollOut.
    EXPECT_EQ(s.log.joined(), "over\nunload or down\nrelease\nunload or down\noutside");
    EXPECT_FALSE(s.stage->pointerOverButton());
}

TEST(ClipEvents, APressedClipButtonHasTheFocusBeforeItsHandlerRuns)
{
    // Components learn they were clicked from the focus moving to them.
    ScriptedStage s(eventMovie(
        "push \"l\", 0; initObject; setVariable; "
        "push \"l\"; getVariable; push \"onSetFocus\"; function (old, now) { push \"focus to \"; push \"now\"; "
        "getVariable; push \"_name\"; getMember; add2; trace }; setMember; "
        "push \"l\"; getVariable; push 1, \"Selection\"; getVariable; push \"addListener\"; callMethod; pop; "
        "push \"a\"; getVariable; push \"onPress\"; function () { push \"press, focus \"; push 0, \"Selection\"; "
        "getVariable; push \"getFocus\"; callMethod; add2; trace }; setMember; "
        "push 0, \"a\"; getVariable; push \"stop\"; callMethod; pop"));
    s.log.lines.clear();
    const QPointF inside(2100, 1100);
    s.stage->pointerMove(inside);
    s.stage->pointerPress(inside);
    s.stage->pointerRelease(inside);
    s.stage->pointerPress(inside);
    s.stage->pointerRelease(inside);
    // onSetFocus runs once, on the first press, after the mouse-down clip event and before onPress
    // reads the focus back as "_level0.a". The second press finds the focus already on "a".
    EXPECT_EQ(s.log.joined(), "unload or down\nfocus to a\npress, focus _level0.a\nunload or down\npress, focus _level0.a")
        << "the focus moves once";
}

TEST(ClipEvents, UseHandCursorFalseKeepsTheArrowButNotTheEvents)
{
    ScriptedStage s(eventMovie(
        "push \"a\"; getVariable; push \"onRollOver\"; function () { push \"over\"; trace }; setMember; "
        "push \"a.useHandCursor\", false; setVariable"));
    s.log.lines.clear();
    s.stage->pointerMove(QPointF(2100, 1100));
    // rollOver still fires with the hand cursor off.
    EXPECT_EQ(s.log.joined(), "over");
    EXPECT_FALSE(s.stage->pointerOverButton());
}

TEST(ClipEvents, KeysReachKeyAndItsListeners)
{
    // A listener in register 1 traces Key.getCode on key down; a's onEnterFrame traces
    // Key.isDown(37).
    ScriptedStage s(eventMovie(
        "push 0; initObject; storeRegister 1; pop; "
        "push r1, \"onKeyDown\"; function () { push 0, \"Key\"; getVariable; push \"getCode\"; callMethod; trace }; "
        "setMember; push r1, 1, \"Key\"; getVariable; push \"addListener\"; callMethod; pop; "
        "push \"a\"; getVariable; push \"onEnterFrame\"; function () { push 37, 1, \"Key\"; getVariable; "
        "push \"isDown\"; callMethod; trace }; setMember"));
    s.log.lines.clear();
    s.stage->keyPress(37);
    EXPECT_EQ(s.log.joined(), "37") << "the listener hears the key and reads its code";
    s.log.lines.clear();
    // While 37 is held, the next tick's onEnterFrame reads true; after release it reads false. In
    // each tick the clip event "ef" comes before the handler, and frame 2 then removes "a".
    s.stage->advance();
    s.stage->keyRelease(37);
    s.stage->advance();
    EXPECT_EQ(s.log.joined(), "ef\ntrue\na2\nroot1\nef\nfalse\na3\nunload or down");
}

TEST(ClipEvents, KeyPressHandlersHearTheirKeyOnly)
{
    MovieBuilder b;
    b.addRect(Box, QRectF(0, 0, 200, 200), {255, 0, 0, 255});
    b.addSprite(Clip, {{placeAt(1, Box)}});
    model::PlaceObject a = named(1, Clip, "a");
    // Key bytes as the records hold them. The loop below shows key 37 reaching the record with
    // byte 1; the record with byte 19 is never pressed.
    a.clipActions = clipActions({{KeyPress, "push \"left\"; trace", 1},
                                 {KeyPress, "push \"a\"; trace", 'a'},
                                 {KeyPress, "push \"A\"; trace", 'A'},
                                 {KeyPress, "push \"escape\"; trace", 19}});
    b.setRoot({{a}});
    ScriptedStage s(b.build());
    constexpr int Left = 37, Shift = 16, KeyA = 65, Right = 39;
    // The comma expression presses, then releases, each key in turn. 39 matches no record and
    // traces nothing.
    for (int key : {Left, KeyA, Right})
        s.stage->keyPress(key), s.stage->keyRelease(key);
    // With Shift held, key 65 reaches the 'A' record rather than the 'a' one.
    s.stage->keyPress(Shift);
    s.stage->keyPress(KeyA);
    EXPECT_EQ(s.log.joined(), "left\na\nA");
}

TEST(ClipClasses, PlacedClipsOfARegisteredSymbolAreConstructedAndHaveTheMethods)
{
    MovieBuilder b;
    b.addRect(Box, QRectF(0, 0, 200, 200), {255, 0, 0, 255});
    b.addSprite(Clip, {{placeAt(1, Box)}});
    b.movie().exports["clipLink"] = Clip;
    // Frame 0 defines Cls with onLoad and hello on its prototype and registers it. Frame 1 places
    // "p", and frame 2 calls hello and checks instanceof.
    b.setRoot({{script("function Cls() { push \"made \", \"this\"; getVariable; push \"_name\"; getMember; add2; "
                       "trace }; push \"Cls\"; getVariable; push \"prototype\"; getMember; push \"onLoad\"; "
                       "function () { push \"loaded\"; trace }; setMember; "
                       "push \"Cls\"; getVariable; push \"prototype\"; getMember; push \"hello\"; "
                       "function () { push \"hi \", \"this\"; getVariable; push \"_name\"; getMember; add2; "
                       "return }; setMember; push \"Cls\"; getVariable; push \"clipLink\", 2, \"Object\"; "
                       "getVariable; push \"registerClass\"; callMethod; pop")},
               {named(1, Clip, "p")},
               {script("push 0, \"p\"; getVariable; push \"hello\"; callMethod; trace; "
                       "push \"p\"; getVariable; push \"Cls\"; getVariable; instanceOf; trace")}});
    ScriptedStage s(b.build());
    // Two ticks run frames 1 and 2; the constructor traces before the prototype's onLoad.
    s.stage->advance();
    s.stage->advance();
    EXPECT_EQ(s.log.joined(), "made p\nloaded\nhi p\ntrue")
        << "the class's methods, its constructor before load, and instanceof";
}

constexpr std::uint16_t ButtonId = 4;

// Button ButtonId: the red 10-pixel square Box in the given states, in
// the movie's dictionary.
std::shared_ptr<model::Button> addBoxButton(MovieBuilder& b, std::uint8_t states)
{
    // Box is added here, so callers must not add it themselves.
    b.addRect(Box, QRectF(0, 0, 200, 200), {255, 0, 0, 255});
    auto button = std::make_shared<model::Button>(ButtonId);
    model::ButtonRecord record;
    record.states = states;
    // One record at depth 1 shows Box in each state bit set in states.
    record.characterId = Box;
    record.depth = 1;
    button->records.push_back(record);
    // The same shared object goes into the dictionary and is returned, so actions the caller sets
    // later belong to the button the movie plays.
    b.movie().characters[ButtonId] = button;
    return button;
}

TEST(ButtonObjects, NamedButtonsTakeHandlersAndCanBeDisabled)
{
    MovieBuilder b;
    addBoxButton(b, model::ButtonUp | model::ButtonOver | model::ButtonDown | model::ButtonHitTest);
    // Frame 0 places "btn" at (100, 50) pixels, sets onRelease to trace this._name, sets
    // onRollOver, traces btn._x and stops. Frame 1 disables the button.
    b.setRoot({{named(1, ButtonId, "btn", QTransform::fromTranslate(2000, 1000)),
                script("push \"btn\"; getVariable; push \"onRelease\"; function () { "
                       "push \"this\"; getVariable; push \"_name\"; getMember; trace }; setMember; "
                       "push \"btn\"; getVariable; push \"onRollOver\"; function () { push \"over\"; trace }; "
                       "setMember; push \"btn._x\"; getVariable; trace; stop")},
               {script("push \"btn.enabled\", false; setVariable")}});
    ScriptedStage s(b.build());
    const QPointF inside(2100, 1100);
    s.stage->pointerMove(inside);
    s.stage->pointerPress(inside);
    s.stage->pointerRelease(inside);
    EXPECT_EQ(s.log.joined(), "100\nover\nbtn") << "this in a handler is the button";
    s.log.lines.clear();
    // Moves off first, so that coming back in would be a new rollover.
    s.stage->pointerMove(QPointF(0, 0));
    // Runs frame 1's script, which sets enabled to false.
    s.stage->gotoFrame(1);
    s.stage->pointerMove(inside);
    s.stage->pointerPress(inside);
    s.stage->pointerRelease(inside);
    EXPECT_FALSE(s.stage->pointerOverButton());
    EXPECT_EQ(s.log.joined(), "") << "a disabled button takes no pointer";
}

// Handlers on "a" and "b" that trace the clip's name, the event and, for
// clips, the frame it shows.
std::string tracingHandlers(bool withFrame)
{
    std::string source;
    // Each handler traces the clip's name and the event after a space, as "a Press". With
    // withFrame it also adds a space and _currentframe, as "a Press 3".
    for (const char* name : {"a", "b"})
        for (const char* event : {"Press", "Release", "ReleaseOutside", "DragOver", "DragOut", "RollOver", "RollOut"}) {
            source += std::string("push \"") + name + "\"; getVariable; push \"on" + event +
                "\"; function () { push \"this\"; getVariable; push \"_name\"; getMember; push \" " + event + "\"; add2; ";
            if (withFrame)
                source += "push \" \", \"this\"; getVariable; push \"_currentframe\"; getMember; add2; add2; ";
            source += "trace }; setMember; ";
        }
    return source;
}

struct MenuCase {
    const char* name;
    const char* setup; // runs after the handlers are set
    const char* expected;
};

class ButtonTracking : public testing::TestWithParam<MenuCase> {};

// Two buttons side by side: pressed on "a", dragged onto "b", released there.
TEST_P(ButtonTracking, APressDraggedOntoAnotherButton)
{
    MovieBuilder b;
    addBoxButton(b, model::ButtonUp | model::ButtonOver | model::ButtonDown | model::ButtonHitTest);
    // "a" sits at pixel x 100 and "b" at 200, both at y 50.
    b.setRoot({{named(1, ButtonId, "a", QTransform::fromTranslate(2000, 1000)),
                named(2, ButtonId, "b", QTransform::fromTranslate(4000, 1000)),
                script(tracingHandlers(false) + GetParam().setup)}});
    ScriptedStage s(b.build());
    const QPointF overA(2100, 1100), overB(4100, 1100);
    // The press comes without an earlier move, so a's RollOver traces before its Press.
    s.stage->pointerPress(overA);
    s.stage->pointerMove(overB);
    s.stage->pointerRelease(overB);
    EXPECT_EQ(s.log.joined(), GetParam().expected);
}

// A push button keeps the press. Dragging off gives a's DragOut; releasing over "b" gives a's
// ReleaseOutside, then b's RollOver. With trackAsMenu set on both, "b" takes the press over: b's
// DragOver, then b's Release.
INSTANTIATE_TEST_SUITE_P(
    ButtonObjects, ButtonTracking,
    testing::Values(MenuCase{"PushButtonsKeepThePress", "", "a RollOver\na Press\na DragOut\na ReleaseOutside\nb RollOver"},
                    MenuCase{"MenuButtonsHandItOn",
                             "push \"a.trackAsMenu\", true; setVariable; push \"b.trackAsMenu\", true; setVariable",
                             "a RollOver\na Press\na DragOut\nb DragOver\nb Release"}),
    [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

TEST(ButtonObjects, UseHandCursorFalseKeepsTheArrowOverAButton)
{
    MovieBuilder b;
    addBoxButton(b, model::ButtonUp | model::ButtonHitTest);
    b.setRoot({{named(1, ButtonId, "a", QTransform::fromTranslate(2000, 1000)),
                named(2, ButtonId, "b", QTransform::fromTranslate(4000, 1000)),
                script("push \"a.useHandCursor\", false; setVariable; push \"b.onRollOver\"; "
                       "function () { push \"over b\"; trace }; setVariable")}});
    ScriptedStage s(b.build());
    s.stage->pointerMove(QPointF(2100, 1100));
    // "a" shows the arrow with useHandCursor false, even though its states include the hit test.
    EXPECT_FALSE(s.stage->pointerOverButton());
    s.stage->pointerMove(QPointF(4100, 1100));
    EXPECT_TRUE(s.stage->pointerOverButton());
    EXPECT_EQ(s.log.joined(), "over b");
}

class ClipTracking : public testing::TestWithParam<MenuCase> {};

// Button-like clips "a" and "b" with frames labelled _up, _over and _down:
// the pointer rolls over "a", presses, is dragged onto "b" and released.
TEST_P(ClipTracking, StateFramesAndMenuTracking)
{
    MovieBuilder b;
    b.addRect(Box, QRectF(0, 0, 200, 200), {255, 0, 0, 255});
    // Four frames, the first three labelled. The script stops both clips, so their frames change
    // only with pointer state.
    model::Sprite& clip = b.addSprite(Clip, {{placeAt(1, Box)}, {}, {}, {}});
    labelFrame(clip.timeline, 0, "_up");
    labelFrame(clip.timeline, 1, "_over");
    labelFrame(clip.timeline, 2, "_down");
    b.setRoot({{named(1, Clip, "a", QTransform::fromTranslate(2000, 1000)),
                named(2, Clip, "b", QTransform::fromTranslate(4000, 1000)),
                script(tracingHandlers(true) + "push 0, \"a\"; getVariable; push \"stop\"; callMethod; pop; " +
                       "push 0, \"b\"; getVariable; push \"stop\"; callMethod; pop; " + GetParam().setup)}});
    ScriptedStage s(b.build());
    const QPointF overA(2100, 1100), overB(4100, 1100), away(100, 100);
    s.stage->pointerMove(overA);
    s.stage->pointerPress(overA);
    s.stage->pointerMove(overB);
    s.stage->pointerRelease(overB);
    // Moving away after the release lets b's RollOut show the frame it returns to.
    s.stage->pointerMove(away);
    EXPECT_EQ(s.log.joined(), GetParam().expected);
}

// Each traced frame is the state frame already showing when the handler runs: 1 for _up, 2 for
// _over, 3 for _down. A pressed push clip dragged off shows _over and falls back to _up on
// ReleaseOutside. A menu clip dragged off shows _up, and "b" shows _down on DragOver.
INSTANTIATE_TEST_SUITE_P(
    ClipEvents, ClipTracking,
    testing::Values(MenuCase{"PushClipsKeepThePress", "",
                             "a RollOver 2\na Press 3\na DragOut 2\na ReleaseOutside 1\nb RollOver 2\nb RollOut 1"},
                    MenuCase{"MenuClipsHandItOn",
                             "push \"a.trackAsMenu\", true; setVariable; push \"b.trackAsMenu\", true; setVariable",
                             "a RollOver 2\na Press 3\na DragOut 1\nb DragOver 3\nb Release 2\nb RollOut 1"}),
    [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

TEST(ButtonObjects, KeyPressConditionsRunForTheirKeyWhereverThePointerIs)
{
    MovieBuilder b;
    const auto button = addBoxButton(b, model::ButtonUp | model::ButtonHitTest);
    // A button action that runs only for the given key byte.
    auto action = [](std::uint8_t key, const char* source) {
        model::ButtonAction a;
        a.keyCode = key;
        a.code = std::make_shared<const std::vector<std::uint8_t>>(assembleActions(source));
        return a;
    };
    button->actions = {action(1, "push \"left\"; trace"), action('b', "push \"b\"; trace"),
                       action('B', "push \"B\"; trace")};
    // The button sits inside Clip, which the root places, so key actions must reach nested
    // buttons.
    b.addSprite(Clip, {{placeAt(1, ButtonId)}});
    b.setRoot({{placeAt(1, Clip)}});
    ScriptedStage s(b.build());
    constexpr int Left = 37, Shift = 16, KeyB = 66, Up = 38;
    // 37 runs "left" and 66 runs "b"; 38 matches no action.
    for (int key : {Left, KeyB, Up})
        s.stage->keyPress(key), s.stage->keyRelease(key);
    // Shift followed by 66 runs the 'B' action.
    s.stage->keyPress(Shift);
    s.stage->keyPress(KeyB);
    EXPECT_EQ(s.log.joined(), "left\nb\nB") << "buttons inside clips too";
}

TEST(StageObject, ListenersHearResizesOnlyWhileNotScaled)
{
    // A listener in register 1 traces Stage.width, "x" and Stage.height on each resize.
    ScriptedStage s(clipMovie("push 0; initObject; storeRegister 1; pop; push r1, \"onResize\"; function () { "
                              "push \"Stage.width\"; getVariable; push \"x\"; add2; push \"Stage.height\"; "
                              "getVariable; add2; trace }; setMember; "
                              "push r1, 1, \"Stage\"; getVariable; push \"addListener\"; callMethod; pop"));
    s.log.lines.clear();
    using engine::render::ScaleMode;
    // ShowAll keeps the movie's own size, so no resize is heard.
    s.stage->setView(QSizeF(640, 480), ScaleMode::ShowAll);
    s.stage->setView(QSizeF(800, 600), ScaleMode::NoScale);
    // The same size again changes nothing, so it traces nothing.
    s.stage->setView(QSizeF(800, 600), ScaleMode::NoScale);
    s.stage->setView(QSizeF(900, 700), ScaleMode::NoScale);
    // ExactFit scales again, so this size is not heard either.
    s.stage->setView(QSizeF(300, 200), ScaleMode::ExactFit);
    EXPECT_EQ(s.log.joined(), "800x600\n900x700") << "the movie's own size while scaled, no repeats";
}

TEST(MouseObject, HidingThePointerReachesTheStage)
{
    ScriptedStage s(clipMovie("push 0, \"Mouse\"; getVariable; push \"hide\"; callMethod; pop"));
    EXPECT_TRUE(s.stage->pointerHidden());
}

} // namespace

namespace {

TEST(TextFields, ScriptTextAndBoundVariablesReachTheField)
{
    MovieBuilder b;
    // Each field is 2000 by 400 twips, 100 by 20 pixels, with its bound variable and initial text.
    // An empty variable name leaves the field unbound.
    auto field = [&b](std::uint16_t id, const char* variable, const char* text) {
        auto edit = std::make_shared<model::EditText>(id);
        edit->bounds = QRectF(0, 0, 2000, 400);
        edit->variableName = QString::fromLatin1(variable);
        edit->initialText = QString::fromLatin1(text);
        b.movie().characters[id] = edit;
    };
    field(5, "score", "0");
    field(6, "", "hello");
    // Field 5 becomes "t" at depth 2, bound to "score"; field 6 becomes "u" at depth 3. Frame 1
    // reads score before any script set it, then sets it to 42.
    b.setRoot({{named(2, 5, "t"), named(3, 6, "u"),
                script("push \"u.text\"; getVariable; trace; push \"u.text\", \"set\"; setVariable; "
                       "push \"u.text\"; getVariable; trace; push \"u.length\"; getVariable; trace; "
                       "push \"t.variable\"; getVariable; trace")},
               {script("push \"score\"; getVariable; trace; push \"score\", 42; setVariable")}});
    ScriptedStage s(b.build());
    // "u" starts with "hello", then takes "set", length 3; t.variable names its binding, "score".
    EXPECT_EQ(s.log.joined(), "hello\nset\n3\nscore");
    const auto& list = s.stage->displayList();
    ASSERT_TRUE(list.find(3)->runtime.field);
    EXPECT_EQ(list.find(3)->runtime.field->content->text(), QStringLiteral("set"))
        << "what a script sets is what the field shows";
    s.log.lines.clear();
    s.stage->advance();
    EXPECT_EQ(s.log.joined(), "0") << "an unset variable takes the field's text";
    ASSERT_TRUE(s.stage->displayList().find(2)->runtime.field);
    EXPECT_EQ(s.stage->displayList().find(2)->runtime.field->content->text(), QStringLiteral("42"))
        << "the field follows its variable each tick";
}

TEST(TextFields, BoundMarkupTakesTheFieldsStyleSheet)
{
    MovieBuilder b;
    auto edit = std::make_shared<model::EditText>(5);
    edit->bounds = QRectF(0, 0, 2000, 800);
    edit->html = true;
    edit->multiline = true;
    edit->variableName = QStringLiteral("v");
    b.movie().characters[5] = edit;
    // Frame 0 makes a StyleSheet whose rule shows title as a block, sets it on "t", and stores
    // markup in the bound variable v. Frame 1 is empty.
    b.setRoot({{named(2, 5, "t"),
                script("push \"css\", 0, \"TextField\"; getVariable; push \"StyleSheet\"; newMethod; setVariable; "
                       "push \"title { display: block }\", 1, \"css\"; getVariable; push \"parseCSS\"; callMethod; "
                       "pop; push \"t\"; getVariable; push \"styleSheet\"; push \"css\"; getVariable; setMember; "
                       "push \"v\", \"a<title>b</title>c\"; setVariable")},
               {}});
    ScriptedStage s(b.build());
    // The field takes its variable's value on the tick.
    s.stage->advance();
    ASSERT_TRUE(s.stage->displayList().find(2)->runtime.field);
    // Each block boundary becomes a \r, so "a<title>b</title>c" reads as three paragraphs.
    EXPECT_EQ(s.stage->displayList().find(2)->runtime.field->content->text(), QStringLiteral("a\rb\rc"))
        << "a block style makes the bound markup's title a paragraph";
}

} // namespace

namespace {

// A component as authoring tools make it: a registered class whose setter
// takes the parameters that the placement's construct and initialize
// events give, and whose constructor reaches the clip's first-frame child.
TEST(ClipScriptClasses, ParametersReachSettersBeforeTheConstructorWhichSeesChildren)
{
    MovieBuilder b;
    b.addRect(Box, QRectF(0, 0, 200, 200), {255, 0, 0, 255});
    b.addSprite(Clip, {{named(1, Box, "box"), script("push \"first frame\"; trace")}});
    model::PlaceObject c = named(1, Clip, "c");
    // The construct handler sets "skin" and the initialize handler sets "size", both on the new
    // clip.
    c.clipActions = clipActions({{OnConstruct, "push \"skin\", \"a.swf\"; setVariable"},
                                 {OnInitialize, "push \"size\", 3; setVariable"}});
    // Ball's prototype is chained to MovieClip.prototype and has setSkin. addProperty takes
    // "skin", an empty getter and setSkin as setter, so assigning skin on a Ball calls setSkin.
    b.setRoot({{script(R"(function Ball() { push "made "; push "this"; getVariable; push "box"; getMember; push "_name"; getMember; add2;
                              push " "; add2; push "this"; getVariable; push "size"; getMember; add2; trace }
                          push "Ball"; getVariable; push "prototype"; getMember; push "__proto__", "MovieClip"; getVariable;
                          push "prototype"; getMember; setMember
                          push "Ball"; getVariable; push "prototype"; getMember; push "setSkin"
                          function (v) { push "set "; push "v"; getVariable; add2; trace } setMember
                          push "Ball"; getVariable; push "prototype"; getMember; push "setSkin"; getMember
                          function () { } push "skin", 3, "Ball"; getVariable; push "prototype"; getMember
                          push "addProperty"; callMethod; pop
                          push "Ball"; getVariable; push "clipLink", 2, "Object"; getVariable;
                          push "registerClass"; callMethod; pop)")},
               {c},
               {}});
    b.movie().exports["clipLink"] = Clip;
    ScriptedStage s(b.build());
    // The tick places "c" from frame 1. setSkin traces first, then the constructor finds the child
    // "box" and size 3, then the first frame runs.
    s.stage->advance();
    EXPECT_EQ(s.log.joined(), "set a.swf\nmade box 3\nfirst frame") << s.diagnostics.messages.size() << " diagnostics";
}

} // namespace
