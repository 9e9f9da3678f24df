// Dragging clips with the pointer: the grab offset or a locked centre,
// limits, the SWF 4 actions, and what the clip was dropped on.
#include "ScriptedStage.h"
#include "timeline/DisplayList.h"
#include "timeline/Instance.h"

#include <gtest/gtest.h>

using namespace florvane::test;

namespace {

constexpr std::uint16_t Box = 1;    // 10 x 10 px at the origin
constexpr std::uint16_t Holder = 2; // one frame, holds Box
constexpr std::uint16_t DepthA = 2; // the dragged clip, above "b"

constexpr double kTwips = 20;

// "b" at (200, 200) px with "inner" in it, "a" at (100, 50) px above it;
// frame 0 runs 'rootScript'.
std::shared_ptr<const model::Movie> dragMovie(std::string_view rootScript)
{
    MovieBuilder b;
    b.movie().stage = QRectF(0, 0, 400 * kTwips, 300 * kTwips);
    b.addRect(Box, QRectF(0, 0, 10 * kTwips, 10 * kTwips), {255, 0, 0, 255});
    b.addSprite(Holder, {{placeAt(1, Box)}});
    constexpr std::uint16_t Outer = 3; // holds Box and "inner", a Holder at (5, 5) px
    b.addSprite(Outer, {{placeAt(1, Box), named(2, Holder, "inner", QTransform::fromTranslate(5 * kTwips, 5 * kTwips))}});
    b.setRoot({{named(1, Outer, "b", QTransform::fromTranslate(200 * kTwips, 200 * kTwips)),
                named(DepthA, Holder, "a", QTransform::fromTranslate(100 * kTwips, 50 * kTwips)),
                script(rootScript)}});
    return b.build();
}

QPointF px(double x, double y) { return QPointF(x * kTwips, y * kTwips); }

struct DragCase {
    const char* name;
    const char* press;   // body of a.onPress
    const char* release; // body of a.onRelease and onReleaseOutside, before it traces _x, _y and _droptarget
    QPointF dropAt;      // px; the press is at (105, 55)
    const char* expected;
};

class ClipDragTest : public testing::TestWithParam<DragCase> {};

TEST_P(ClipDragTest, ClipFollowsThePointerUntilReleased)
{
    const DragCase& c = GetParam();
    const std::string report = "push \"this\"; getVariable; push \"_x\"; getMember; push \",\"; add2; "
                               "push \"this\"; getVariable; push \"_y\"; getMember; add2; push \",\"; add2; "
                               "push \"this\"; getVariable; push \"_droptarget\"; getMember; add2; trace";
    ScriptedStage s(dragMovie(std::string("push \"a\"; getVariable; push \"onPress\"; function () { ") + c.press
                              + " }; setMember; push \"a\"; getVariable; push \"onRelease\"; function () { "
                              + c.release + "; " + report + " }; storeRegister 1; setMember; "
                              "push \"a\"; getVariable; push \"onReleaseOutside\", r1; setMember"));
    s.stage->pointerMove(px(105, 55));
    s.stage->pointerPress(px(105, 55));
    s.stage->pointerMove(px(150, 150));
    s.stage->advance();
    s.stage->pointerMove(c.dropAt);
    s.stage->pointerRelease(c.dropAt);
    EXPECT_EQ(s.log.joined(), c.expected);
    const double x = s.stage->displayList().find(DepthA)->placement.matrix.dx();
    s.stage->pointerMove(px(0, 0));
    s.stage->advance();
    EXPECT_EQ(s.stage->displayList().find(DepthA)->placement.matrix.dx(), x) << "the drag ended";
}

constexpr const char* kStart = "push 0, \"this\"; getVariable; push \"startDrag\"; callMethod; pop";
constexpr const char* kStop = "push 0, \"this\"; getVariable; push \"stopDrag\"; callMethod; pop";

INSTANTIATE_TEST_SUITE_P(
    Drags, ClipDragTest,
    testing::Values(
        DragCase{"KeepsTheGrabOffsetAndFindsTheInnermostClip", kStart, kStop, px(206, 206), "201,201,/b/inner"},
        DragCase{"LockedCentreSnapsTheOriginToThePointer",
                 "push true, 1, \"this\"; getVariable; push \"startDrag\"; callMethod; pop", kStop, px(206, 207),
                 "206,207,/b/inner"},
        DragCase{"LimitsBoundThePositionInTheParent",
                 "push 120, 150, 0, 0, false, 5, \"this\"; getVariable; push \"startDrag\"; callMethod; pop", kStop,
                 px(300, 280), "150,120,"},
        DragCase{"ReleaseOverTheParentsOwnShape", kStart, kStop, px(202, 202), "197,197,/b"},
        DragCase{"ActionsDragByPath", "push 0, 0, \"/a\"; startDrag", "endDrag", px(30, 40), "25,35,"},
        DragCase{"ActionsWithLimits", "push 0, 0, 60, 60, 1, 1, \"/a\"; startDrag", "endDrag", px(300, 200),
                 "60,60,"}),
    [](const testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST(ClipDrag, ADraggedClipFollowsAMovingParentEachTick)
{
    // "b" moves one pixel right per frame; "inner" is dragged and keeps to
    // the pointer on the stage, not to its parent.
    ScriptedStage s(dragMovie("push \"b\"; getVariable; push \"onEnterFrame\"; function () { "
                              "push \"this\"; getVariable; push \"_x\", \"this\"; getVariable; push \"_x\"; "
                              "getMember; push 1; add2; setMember }; setMember; "
                              "push true, 1, \"b.inner\"; getVariable; push \"startDrag\"; callMethod; pop"));
    s.stage->pointerMove(px(250, 250));
    for (int i = 0; i < 3; ++i)
        s.stage->advance();
    const auto& b = *s.stage->displayList().find(1);
    const auto& inner = *b.nested.displayList.find(2);
    EXPECT_EQ(b.placement.matrix.dx(), 203 * kTwips);
    EXPECT_EQ(inner.placement.matrix.map(QPointF()) + b.placement.matrix.map(QPointF()), px(250, 250))
        << "the drag is followed after the tick's scripts moved the parent";
}

} // namespace
