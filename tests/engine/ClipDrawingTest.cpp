// The drawing methods: fills, gradients and strokes drawn into a clip under
// its children, checked by the pixels they paint.
#include "PixelChecks.h"
#include "ScriptCalls.h"
#include "ScriptedStage.h"
#include "timeline/Instance.h"

#include <gtest/gtest.h>

using namespace florvane::test;

namespace {

// Expected colours as opaque ARGB words; samples are compared with a tolerance of 12, so blended
// colours such as 0xFF8080FF need not match exactly.
constexpr QRgb White = 0xFFFFFFFF, Red = 0xFFFF0000, Blue = 0xFF0000FF, Green = 0xFF00FF00;

// Frame 0 makes the empty clip "c" at (0, 0) and runs 'drawing'.
std::shared_ptr<const model::Movie> drawingMovie(const std::string& drawing)
{
    MovieBuilder b;
    // The drawing source is appended to the same frame-0 script that makes "c" at depth 1. So "c"
    // exists before any drawing call runs, and every call runs before the first render.
    b.setRoot({{script(callOn("_root", "createEmptyMovieClip", {pushed("\"c\""), pushed("1")}) + drawing)}});
    return b.build();
}

std::string square(const std::string& clip, int x0, int y0, int x1, int y1)
{
    // Turns an int into a pushed numeric literal for the call's argument list.
    auto n = [](int v) { return pushed(std::to_string(v)); };
    return callOn(clip, "moveTo", {n(x0), n(y0)}) + callOn(clip, "lineTo", {n(x1), n(y0)})
        + callOn(clip, "lineTo", {n(x1), n(y1)}) + callOn(clip, "lineTo", {n(x0), n(y1)})
        + callOn(clip, "lineTo", {n(x0), n(y0)});
}

std::string gradientBox(int x, int y, int w, int h)
{
    // A "box" matrix object for beginGradientFill; r is pushed as 0, so the ramp runs along x with
    // no rotation.
    return objectOf({{"matrixType", pushed("\"box\"")},
                     {"x", pushed(std::to_string(x))},
                     {"y", pushed(std::to_string(y))},
                     {"w", pushed(std::to_string(w))},
                     {"h", pushed(std::to_string(h))},
                     {"r", pushed("0")}});
}

std::string redToBlue(const char* type, const std::string& matrix)
{
    // Two stops at alpha 100 each: red at ratio 0 and blue at ratio 255. The caller passes the
    // type already quoted, as in "\"linear\"".
    return callOn("c", "beginGradientFill",
                  {pushed(type), arrayOf({pushed("0xFF0000"), pushed("0x0000FF")}),
                   arrayOf({pushed("100"), pushed("100")}), arrayOf({pushed("0"), pushed("255")}), matrix});
}

// A stage pixel and the ARGB colour expected there.
struct Sample {
    int x, y;
    QRgb colour;
};

// One parameterised case. name becomes the test name's suffix, drawing is the action source run on
// frame 0, and samples are the pixels checked afterwards.
struct DrawingCase {
    const char* name;
    std::string drawing;
    std::vector<Sample> samples;
};

class ClipDrawingTest : public testing::TestWithParam<DrawingCase> {};

TEST_P(ClipDrawingTest, PaintsWhatWasDrawn)
{
    const DrawingCase& c = GetParam();
    ScriptedStage s(drawingMovie(c.drawing));
    // The streamed front() is evaluated only when the expectation fails, that is when messages is
    // not empty, so it never reads an empty list.
    EXPECT_TRUE(s.diagnostics.messages.empty()) << s.diagnostics.messages.front();
    const QImage image = s.stage->renderImage();
    // Each sample must lie within 12 of its colour; the streamed position names the sample that
    // failed.
    for (const Sample& at : c.samples)
        EXPECT_TRUE(pixelNear(image, at.x, at.y, QColor::fromRgba(at.colour), 12)) << "at " << at.x << "," << at.y;
}

// A solid red fill with no alpha argument, used to start most cases.
const std::string kRedFill = callOn("c", "beginFill", {pushed("0xFF0000")});

// Worked values: blue at half alpha over white gives 0xFF8080FF, and the red-to-blue midpoint at x
// 100 is 0xFF800080. endFill closes the triangle (10,10), (90,10), (90,90), so (80,20) is inside
// it and (20,80) is outside. The radial box spans x 50..150, which puts red at (100,50) and blue
// at its rim and beyond. a, d, tx and ty place the same ramp as the 200 by 100 box. One alpha for
// two colours fills nothing. Open fills still paint, and a child's drawing covers its parent's
// even when the child was drawn first.
INSTANTIATE_TEST_SUITE_P(
    Drawings, ClipDrawingTest,
    testing::Values(
        DrawingCase{"SolidSquare",
                    kRedFill + square("c", 10, 10, 50, 50) + callOn("c", "endFill"),
                    {{30, 30, Red}, {60, 30, White}, {5, 5, White}}},
        DrawingCase{"FillAlphaInPercent",
                    callOn("c", "beginFill", {pushed("0x0000FF"), pushed("50")}) + square("c", 10, 10, 50, 50),
                    {{30, 30, 0xFF8080FF}}},
        DrawingCase{"EndFillClosesTheShape",
                    kRedFill + callOn("c", "moveTo", {pushed("10"), pushed("10")})
                        + callOn("c", "lineTo", {pushed("90"), pushed("10")})
                        + callOn("c", "lineTo", {pushed("90"), pushed("90")}) + callOn("c", "endFill"),
                    {{80, 20, Red}, {20, 80, White}}},
        DrawingCase{"StrokedLineWithoutFill",
                    callOn("c", "lineStyle", {pushed("4"), pushed("0x00FF00")})
                        + callOn("c", "moveTo", {pushed("10"), pushed("30")})
                        + callOn("c", "lineTo", {pushed("190"), pushed("30")}),
                    {{100, 30, Green}, {100, 36, White}}},
        DrawingCase{"UndefinedThicknessStopsStroking",
                    callOn("c", "lineStyle", {pushed("4"), pushed("0x00FF00")}) + callOn("c", "lineStyle")
                        + callOn("c", "moveTo", {pushed("10"), pushed("30")})
                        + callOn("c", "lineTo", {pushed("190"), pushed("30")}),
                    {{100, 30, White}}},
        DrawingCase{"CurveBoundsTheFill",
                    kRedFill + callOn("c", "moveTo", {pushed("10"), pushed("90")})
                        + callOn("c", "curveTo", {pushed("100"), pushed("-70"), pushed("190"), pushed("90")})
                        + callOn("c", "endFill"),
                    {{100, 20, Red}, {100, 5, White}, {20, 40, White}}},
        DrawingCase{"LinearGradientAcrossABox", redToBlue("\"linear\"", gradientBox(0, 0, 200, 100))
                        + square("c", 0, 0, 200, 100) + callOn("c", "endFill"),
                    {{2, 50, Red}, {197, 50, Blue}, {100, 50, 0xFF800080}}},
        DrawingCase{"RadialGradientFromTheCentre", redToBlue("\"radial\"", gradientBox(50, 0, 100, 100))
                        + square("c", 0, 0, 200, 100) + callOn("c", "endFill"),
                    {{100, 50, Red}, {100, 1, Blue}, {10, 50, Blue}}},
        DrawingCase{"GradientByMatrixObject",
                    redToBlue("\"linear\"", objectOf({{"a", pushed("0.1220703125")},
                                                      {"b", pushed("0")},
                                                      {"c", pushed("0")},
                                                      {"d", pushed("0.06103515625")},
                                                      {"tx", pushed("100")},
                                                      {"ty", pushed("50")}}))
                        + square("c", 0, 0, 200, 100) + callOn("c", "endFill"),
                    {{2, 50, Red}, {197, 50, Blue}}},
        DrawingCase{"MismatchedGradientArraysFillNothing",
                    callOn("c", "beginGradientFill",
                           {pushed("\"linear\""), arrayOf({pushed("0xFF0000"), pushed("0x0000FF")}),
                            arrayOf({pushed("100")}), arrayOf({pushed("0"), pushed("255")}),
                            gradientBox(0, 0, 200, 100)})
                        + square("c", 0, 0, 200, 100) + callOn("c", "endFill"),
                    {{100, 50, White}}},
        DrawingCase{"ClearRemovesEverything",
                    kRedFill + square("c", 10, 10, 50, 50) + callOn("c", "endFill") + callOn("c", "clear"),
                    {{30, 30, White}}},
        DrawingCase{"DrawingStaysUnderChildren",
                    callOn("c", "createEmptyMovieClip", {pushed("\"k\""), pushed("1")})
                        + callOn("c.k", "beginFill", {pushed("0x0000FF")}) + square("c.k", 0, 0, 50, 50)
                        + kRedFill + square("c", 0, 0, 100, 100) + callOn("c", "endFill"),
                    {{25, 25, Blue}, {75, 75, Red}}},
        DrawingCase{"DuplicatesShowTheDrawing",
                    kRedFill + square("c", 0, 0, 20, 20) + callOn("c", "endFill")
                        + callOn("c", "duplicateMovieClip", {pushed("\"d\""), pushed("2")})
                        + "push \"d._x\", 100; setVariable; ",
                    {{110, 10, Red}, {50, 10, White}}},
        DrawingCase{"RootDrawsUnderItsChildren",
                    callOn("_root", "beginFill", {pushed("0xFF0000")}) + square("_root", 0, 0, 100, 100)
                        + callOn("c", "beginFill", {pushed("0x0000FF")}) + square("c", 0, 0, 50, 50),
                    {{25, 25, Blue}, {75, 75, Red}, {150, 50, White}}}),
    [](const testing::TestParamInfo<DrawingCase>& info) { return std::string(info.param.name); });

// "m" (depth 2, above "c") is a blue square over the top left of "c", a red
// band across the stage.
const std::string kMaskAndBand = callOn("_root", "createEmptyMovieClip", {pushed("\"m\""), pushed("2")})
    + callOn("m", "beginFill", {pushed("0x0000FF")}) + square("m", 0, 0, 50, 50) + kRedFill
    + square("c", 0, 0, 200, 100);
// Makes a Color for "c" and keeps it in register 1. The pushed order is the argument "c", the
// count 1, then the constructor name. pop drops newObject's result after it has been stored.
const std::string kColorOfC = "push \"c\", 1, \"Color\"; newObject; storeRegister 1; pop; ";

// While "m" masks "c", "m" itself is not painted, and only the red under its 50-pixel square
// shows. After setMask(null), "m" paints blue over the band again. setRGB(255) turns the fill
// blue. setTransform with ra 0 and gb 255 removes the red channel and adds full green.
INSTANTIATE_TEST_SUITE_P(
    MasksAndColours, ClipDrawingTest,
    testing::Values(
        DrawingCase{"ScriptMaskShowsOnlyWhatItCovers",
                    kMaskAndBand + callOn("c", "setMask", {pushed("\"m\"")}),
                    {{25, 25, Red}, {100, 50, White}, {25, 75, White}}},
        DrawingCase{"MaskByObjectThenRemoved",
                    kMaskAndBand + callOn("c", "setMask", {"push \"m\"; getVariable"})
                        + callOn("c", "setMask", {pushed("null")}),
                    {{25, 25, Blue}, {100, 50, Red}}},
        DrawingCase{"SetRGBReplacesTheColour",
                    kRedFill + square("c", 0, 0, 50, 50) + kColorOfC + "push 255, 1, r1, \"setRGB\"; callMethod; pop",
                    {{25, 25, Blue}, {75, 25, White}}},
        DrawingCase{"SetTransformMixesChannels",
                    kRedFill + square("c", 0, 0, 50, 50) + kColorOfC
                        + "push \"ra\", 0, \"gb\", 255, 2; initObject; push 1, r1, \"setTransform\"; "
                          "callMethod; pop",
                    {{25, 25, Green}}}),
    [](const testing::TestParamInfo<DrawingCase>& info) { return std::string(info.param.name); });

TEST(ClipDrawing, DrawnContentCountsForSizeAndPointerHits)
{
    // The square drawn from (0,0) to (40,30) gives the clip its size. onPress is only assigned
    // here, so the press below is what makes it trace.
    ScriptedStage s(drawingMovie(kRedFill + square("c", 0, 0, 40, 30) + callOn("c", "endFill")
                                 + "push \"c._width\"; getVariable; trace; push \"c._height\"; getVariable; trace; "
                                   "push \"c\"; getVariable; push \"onPress\"; function () { push \"pressed\"; trace }; "
                                   "setMember"));
    // _width and _height come from the drawn square alone, 40 by 30 pixels.
    EXPECT_EQ(s.log.joined(), "40\n30");
    // Pointer positions are in twips, twenty per pixel, so this presses pixel (20, 20), inside the
    // drawn square.
    s.stage->pointerPress(QPointF(20 * 20, 20 * 20));
    EXPECT_EQ(s.log.lines.back(), "pressed");
}

TEST(ClipDrawing, OpenFillsDrawAndRedrawingReplacesThePicture)
{
    MovieBuilder b;
    // Frame 0 draws a red fill and never calls endFill. Frame 1 clears it and draws a blue fill
    // further right, also left open.
    b.setRoot({{script(callOn("_root", "createEmptyMovieClip", {pushed("\"c\""), pushed("1")}) + kRedFill
                       + square("c", 0, 0, 40, 30))},
               {script(callOn("c", "clear") + callOn("c", "beginFill", {pushed("0x0000FF")})
                       + square("c", 100, 0, 140, 30))}});
    ScriptedStage s(b.build());
    // The display list keeps "c", made by script at depth 1, at 16385. The assertion below needs
    // it there, with a drawing that already has a shape.
    const auto* clip = s.stage->displayList().find(std::uint16_t(16385));
    ASSERT_TRUE(clip && clip->runtime.drawing && clip->runtime.drawing->shape());
    // The 40 by 30 pixel square is stored as 800 by 600 twips.
    EXPECT_EQ(clip->runtime.drawing->shape()->bounds, QRectF(0, 0, 800, 600)) << "drawings keep twips";
    const QImage open = s.stage->renderImage();
    EXPECT_TRUE(pixelNear(open, 20, 15, QColor(Red), 12)) << "an open fill draws as if closed";
    // Runs frame 1, whose clear must drop the red picture before the blue one is drawn.
    s.stage->advance();
    const QImage redrawn = s.stage->renderImage();
    EXPECT_TRUE(pixelNear(redrawn, 20, 15, QColor(White), 12));
    EXPECT_TRUE(pixelNear(redrawn, 120, 15, QColor(Blue), 12));
}

TEST(ClipDrawing, ARootDrawingChangeIsRepainted)
{
    MovieBuilder b;
    // Frame 0 is empty; frame 1 draws a 10-pixel red square on the root itself.
    b.setRoot({{}, {script(callOn("_root", "beginFill", {pushed("0xFF0000")}) + square("_root", 150, 50, 160, 60))}});
    ScriptedStage s(b.build());
    const QRectF area(0, 0, 200, 100);
    // The first call collects and discards the initial frame's damage, so the next call holds only
    // what frame 1 changed.
    s.stage->takeDamage(area, engine::render::ScaleMode::ShowAll);
    s.stage->advance();
    // The new square covers pixels 150..160 by 50..60, so its damage contains (155, 55).
    EXPECT_TRUE(s.stage->takeDamage(area, engine::render::ScaleMode::ShowAll).contains(QPoint(155, 55)));
    // Taking the damage clears it, so a second call with no advance in between returns an empty
    // region.
    EXPECT_TRUE(s.stage->takeDamage(area, engine::render::ScaleMode::ShowAll).isEmpty()) << "nothing changed since";
}

} // namespace
