// flash.display.BitmapData as scripts see it: making bitmaps, reading and
// writing pixels, filling, copying, cloning, disposing and loading an
// exported library bitmap, scrolling and colour bounds, drawing clips and
// bitmaps into a bitmap, and smoothing attached bitmaps.
#include "PixelChecks.h"
#include "ScriptedStage.h"
#include "model/Bitmap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace florvane::test;

namespace {

// The same id keys both the character table and the "pic" export below, which is how
// loadBitmap("pic") in the Copies suite finds this bitmap.
constexpr std::uint16_t Picture = 1; // 2 x 1 px, exported as "pic": opaque red, half-transparent blue

// Builds a one-frame movie whose root runs the given action source once, with the 2 x 1 picture
// already defined, so each case starts from a fresh stage.
std::shared_ptr<const model::Movie> bitmapMovie(const std::string& source)
{
    MovieBuilder b;
    // The bitmap's pixels come from this callback, which takes a problem log and returns the
    // image.
    b.movie().characters[Picture] = std::make_shared<model::Bitmap>(Picture, [](model::ProblemLog&) {
        QImage image(2, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, qRgba(255, 0, 0, 255));
        image.setPixel(1, 0, qRgba(0, 0, 255, 128));
        // setPixel above takes straight colour, and the conversion stores it premultiplied: the
        // blue pixel's channel drops to about half. LoadBitmapCopiesAnExportedBitmap expects
        // getPixel(1, 0) to give 255 again, so reading divides the alpha back out.
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    });
    // Only "pic" is exported, so loadBitmap("nothing") finds no entry and the test expects typeof
    // to trace undefined.
    b.movie().exports["pic"] = Picture;
    // The outer list holds frames and the inner list holds the items of each frame. This root has
    // a single frame that runs the script.
    b.setRoot({{script(source)}});
    return b.build();
}

using Args = std::vector<std::string>;

// Arguments as the call actions take them: the last pushed first, then the count.
std::string pushed(const Args& args)
{
    // The string is left open: callers append ", <object>, <name>" so the receiver and method name
    // join the same push. For example, pushed({"3", "2"}) gives "push 2, 3, 2", and an empty list
    // gives "push 0".
    std::string out = "push ";
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        out += *it + ", ";
    return out + std::to_string(args.size());
}

// "new flash.display.BitmapData(args)" into register 1.
std::string made(const Args& args)
{
    // The pushed arguments, then "flash.display" resolved and "BitmapData" named, feed newMethod.
    // storeRegister keeps the new object on the stack, so pop clears it. For example, made({"3",
    // "2"}) builds a 3 x 2 bitmap into r1.
    return pushed(args) + ", \"flash.display\"; getVariable; push \"BitmapData\"; newMethod; storeRegister 1; pop; ";
}

// Reads a property of r1 and traces it, so each call adds one line to the log.
std::string traced(const std::string& property) { return "push r1, \"" + property + "\"; getMember; trace; "; }

// Traces r1.method(args).
std::string traced(const std::string& method, const Args& args)
{
    // Calls a method on r1 and traces whatever it returns.
    return pushed(args) + ", r1, \"" + method + "\"; callMethod; trace; ";
}

std::string called(const std::string& method, const Args& args)
{
    // Like traced, but the return value is popped so the stack stays balanced across the many
    // calls chained in one source.
    return pushed(args) + ", r1, \"" + method + "\"; callMethod; pop; ";
}

// One script case: name becomes the gtest case name, source is the whole action program, and
// expected is every traced value in order, one per line with no trailing newline.
struct BitmapCase {
    const char* name;
    std::string source;
    const char* expected;
};

class BitmapDataTest : public testing::TestWithParam<BitmapCase> {};

TEST_P(BitmapDataTest, TracesExpectedLines)
{
    // Building the stage runs the root's first frame, so all traces are logged before the
    // comparison.
    ScriptedStage s(bitmapMovie(GetParam().source));
    // On a mismatch the diagnostic count shows whether the script itself raised problems, rather
    // than merely tracing other values.
    EXPECT_EQ(s.log.joined(), GetParam().expected) << s.diagnostics.messages.size() << " diagnostics";
}

// The rectangle object x 1, y 1, 2 wide and 5 high: four name/value pairs and then their count. On
// the 2 x 3 bitmap of FillRectIsClipped only (1,1) and (1,2) fall inside it, so (0,1) keeps 0.
const std::string kRect = "\"x\", 1, \"y\", 1, \"width\", 2, \"height\", 5, 4; initObject";

// SizeAndDefaults expects a default fill of 4294967295 and a width that stays 3 after assigning 9.
// UnusableSides expects -1 for a side of 0 or 3000. Reads outside the bitmap give 0, and the write
// at x -1 leaves (0,0) at 0. An opaque bitmap forces alpha: writing 16711680 reads back
// 4294901760.
INSTANTIATE_TEST_SUITE_P(
    Pixels, BitmapDataTest,
    testing::Values(
        BitmapCase{"SizeAndDefaults",
                   made({"3", "2"}) + traced("width") + traced("height") + traced("transparent") +
                       "push r1, \"rectangle\"; getMember; push \"width\"; getMember; trace; " +
                       traced("getPixel32", {"0", "0"}) + "push r1, \"width\", 9; setMember; " + traced("width"),
                   "3\n2\ntrue\n3\n4294967295\n3"},
        BitmapCase{"UnusableSides", made({"0", "5"}) + traced("width") + made({"3000", "5"}) + traced("height"),
                   "-1\n-1"},
        BitmapCase{"SetAndGetPixels",
                   made({"3", "3", "true", "0"}) + called("setPixel32", {"1", "1", "2164195328"}) +
                       traced("getPixel32", {"1", "1"}) + traced("getPixel", {"1", "1"}) +
                       called("setPixel", {"1", "1", "255"}) + traced("getPixel32", {"1", "1"}) +
                       traced("getPixel32", {"5", "1"}) + called("setPixel32", {"-1", "0", "4294967295"}) +
                       traced("getPixel32", {"0", "0"}),
                   // 0x80FF0000, its colour 0xFF0000; setPixel keeps the alpha: 0x800000FF
                   "2164195328\n16711680\n2147483903\n0\n0"},
        BitmapCase{"OpaqueBitmapsIgnoreAlpha",
                   made({"2", "2", "false", "0"}) + traced("getPixel32", {"0", "0"}) +
                       called("setPixel32", {"0", "0", "16711680"}) + traced("getPixel32", {"0", "0"}),
                   "4278190080\n4294901760"},
        BitmapCase{"FillRectIsClipped",
                   made({"2", "3", "true", "0"}) + "push 4278255360, " + kRect + "; push 2, r1, \"fillRect\"; callMethod; pop; " +
                       traced("getPixel32", {"1", "1"}) + traced("getPixel32", {"1", "2"}) +
                       traced("getPixel32", {"0", "1"}),
                   "4278255360\n4278255360\n0"}),
    [](const testing::TestParamInfo<BitmapCase>& info) { return std::string(info.param.name); });

// Copying the 2 x 2 red block to (2,3) of a 4 x 4 bitmap keeps only row 3, so x 2 and 3 turn red
// and x 1 stays 0. In the alpha case the call pushes its arguments in reverse. The second copy
// takes alpha from x 1 onward, so destination x 1 reads alpha x 2, which is clear, and is expected
// to end at 0 even though it was red before. Clone and dispose each trace values that show the
// original and the copy do not share pixels.
INSTANTIATE_TEST_SUITE_P(
    Copies, BitmapDataTest,
    testing::Values(
        BitmapCase{"CopyPixelsMovesABlock",
                   made({"2", "2", "true", "4294901760"}) + "push r1; storeRegister 2; pop; " +
                       made({"4", "4", "true", "0"}) +
                       "push \"x\", 2, \"y\", 3, 2; initObject; push \"x\", 0, \"y\", 0, \"width\", 2, \"height\", 2, 4; "
                       "initObject; push r2, 3, r1, \"copyPixels\"; callMethod; pop; " +
                       traced("getPixel32", {"2", "3"}) + traced("getPixel32", {"3", "3"}) +
                       traced("getPixel32", {"1", "3"}),
                   "4294901760\n4294901760\n0"},
        // Red copied through an alpha bitmap that is opaque only at x 1.
        BitmapCase{"CopyPixelsTakesAlphaFromAnAlphaBitmap",
                   made({"2", "1", "true", "4294901760"}) + "push r1; storeRegister 2; pop; " +
                       made({"3", "1", "true", "0"}) + called("setPixel32", {"1", "0", "4278190080"}) +
                       "push r1; storeRegister 3; pop; " + made({"2", "1", "true", "0"}) +
                       "push \"x\", 0, \"y\", 0, 2; initObject; push r3, \"x\", 0, \"y\", 0, 2; initObject; "
                       "push \"x\", 0, \"y\", 0, \"width\", 2, \"height\", 1, 4; initObject; "
                       "push r2, 5, r1, \"copyPixels\"; callMethod; pop; " +
                       traced("getPixel32", {"0", "0"}) + traced("getPixel32", {"1", "0"}) +
                       "push \"x\", 1, \"y\", 0, 2; initObject; push r3, \"x\", 0, \"y\", 0, 2; initObject; "
                       "push \"x\", 0, \"y\", 0, \"width\", 2, \"height\", 1, 4; initObject; "
                       "push r2, 5, r1, \"copyPixels\"; callMethod; pop; " +
                       traced("getPixel32", {"0", "0"}) + traced("getPixel32", {"1", "0"}),
                   "0\n4294901760\n4294901760\n0"},
        BitmapCase{"CloneIsIndependent",
                   made({"2", "2", "false", "255"}) + "push 0, r1, \"clone\"; callMethod; storeRegister 2; pop; " +
                       called("setPixel", {"0", "0", "65280"}) +
                       "push 0, 0, 2, r2, \"getPixel\"; callMethod; trace; push r2, \"transparent\"; getMember; trace; " +
                       "push r2, \"flash.display.BitmapData\"; getVariable; instanceOf; trace",
                   "255\nfalse\ntrue"},
        BitmapCase{"DisposeFreesThePixels",
                   made({"2", "2"}) + called("dispose", {}) + traced("width") + traced("getPixel", {"0", "0"}) +
                       called("dispose", {}) + traced("height"),
                   "-1\n0\n-1"},
        BitmapCase{"LoadBitmapCopiesAnExportedBitmap",
                   "push \"pic\", 1, \"flash.display.BitmapData\"; getVariable; push \"loadBitmap\"; callMethod; "
                   "storeRegister 1; pop; " +
                       traced("width") + traced("height") + traced("getPixel32", {"0", "0"}) +
                       traced("getPixel", {"1", "0"}) +
                       "push \"nothing\", 1, \"flash.display.BitmapData\"; getVariable; push \"loadBitmap\"; "
                       "callMethod; typeOf; trace",
                   "2\n1\n4294901760\n255\nundefined"}),
    [](const testing::TestParamInfo<BitmapCase>& info) { return std::string(info.param.name); });

// Traces x, y, width and height of the rectangle in r2.
const std::string kTraceRectangle = "push r2, \"x\"; getMember; push \" \"; add2; push r2, \"y\"; getMember; add2; "
                                    "push \" \"; add2; push r2, \"width\"; getMember; add2; push \" \"; add2; "
                                    "push r2, \"height\"; getMember; add2; trace; ";

// The colour bounds of r1 for mask, colour and whether to find it, into r2.
std::string colourBounds(const Args& args)
{
    // The arguments are given in call order: mask, colour, and optionally whether to find the
    // colour or avoid it. The result rectangle goes to r2 and is traced as "x y width height".
    return pushed(args) + ", r1, \"getColorBoundsRect\"; callMethod; storeRegister 2; pop; " + kTraceRectangle;
}

// scroll(2, 1) moves the red pixel at (0,0) to (2,1) and leaves uncovered pixels as they were, so
// (0,0) stays red. For the bounds cases, the full mask finds the red block; the alpha-only mask
// with findColor false returns the bounds of everything not clear; the third mask compares only
// red and blue. No green is present, so the last case traces 0 0 0 0.
INSTANTIATE_TEST_SUITE_P(
    Searches, BitmapDataTest,
    testing::Values(
        BitmapCase{"ScrollMovesPixelsAndLeavesTheRest",
                   made({"4", "2", "true", "0"}) + called("setPixel32", {"0", "0", "4294901760"}) +
                       called("scroll", {"2", "1"}) + traced("getPixel32", {"2", "1"}) +
                       traced("getPixel32", {"0", "0"}) + traced("getPixel32", {"1", "1"}) +
                       called("scroll", {"-3", "0"}) + traced("getPixel32", {"3", "1"}),
                   "4294901760\n4294901760\n0\n0"},
        // A red 4 x 2 block at 2,3 of a transparent 10 x 10 bitmap.
        BitmapCase{"ColourBoundsFindOrAvoidAColour",
                   made({"10", "10", "true", "0"}) +
                       "push 4294901760, \"x\", 2, \"y\", 3, \"width\", 4, \"height\", 2, 4; initObject; "
                       "push 2, r1, \"fillRect\"; callMethod; pop; " +
                       colourBounds({"4294967295", "4294901760"}) + colourBounds({"4278190080", "0", "false"}) +
                       colourBounds({"16711935", "16711680", "true"}) + colourBounds({"4294967295", "4278255360"}),
                   "2 3 4 2\n2 3 4 2\n2 3 4 2\n0 0 0 0"}),
    [](const testing::TestParamInfo<BitmapCase>& info) { return std::string(info.param.name); });

// draw(): clip "a" holds a red 10 x 10 px square at its origin and stands
// at 100,50 px scaled three times; r1 is the bitmap drawn into.
constexpr std::uint16_t Square = 2;
// A sprite holding Square at depth 1. drawMovie names it "a" on the root.
constexpr std::uint16_t Holder = 3;

// The rectangle is given in twips: 200 twips is 10 px. The transform scales first and then
// translates, so 2000,1000 twips places the clip at 100,50 px, unscaled by the factor of 3.
std::shared_ptr<const model::Movie> drawMovie(const std::string& source)
{
    MovieBuilder b;
    b.addRect(Square, QRectF(0, 0, 200, 200), {255, 0, 0, 255});
    b.addSprite(Holder, {{placeAt(1, Square)}});
    b.setRoot({{named(1, Holder, "a", QTransform::fromScale(3, 3) * QTransform::fromTranslate(2000, 1000)),
                script(source)}});
    return b.build();
}

// r1.draw(args), each argument given as the code that pushes it.
std::string drawn(const Args& args)
{
    // Unlike pushed, each argument is its own push statement, reversed so the first argument is on
    // top. For example, drawn({kClip}) gives "push "a"; getVariable; push 1, r1, "draw";
    // callMethod; pop;".
    std::string out;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        out += *it + "; ";
    return out + "push " + std::to_string(args.size()) + ", r1, \"draw\"; callMethod; pop; ";
}

const std::string kClip = "push \"a\"; getVariable";
// Fills an argument slot that is skipped, so a later argument can reach its position.
const std::string kNone = "push undefined";
// Twice the size, 4 px to the right.
const std::string kDoubled = "push \"a\", 2, \"b\", 0, \"c\", 0, \"d\", 2, \"tx\", 4, \"ty\", 0, 6; initObject";

class BitmapDrawTest : public testing::TestWithParam<BitmapCase> {};

TEST_P(BitmapDrawTest, TracesExpectedPixels)
{
    // Each case builds a fresh movie, so bitmaps drawn into never carry over between cases.
    ScriptedStage s(drawMovie(GetParam().source));
    EXPECT_EQ(s.log.joined(), GetParam().expected);
}

// draw() ignores the clip's own scale and position: the square covers 0..9, so x 15 stays clear.
// With kDoubled it covers x 4..23. redMultiplier 0 with blueOffset 255 turns red into 4278190335,
// opaque blue. A clip rectangle 5 wide stops at x 4. The green 4 x 4 bitmap doubled and moved 4
// fills x 4..11 and y 0..7. Drawing _root keeps each object where it stands, so the square covers
// 100..129 by 50..79.
INSTANTIATE_TEST_SUITE_P(
    Draw, BitmapDrawTest,
    testing::Values(
        BitmapCase{"AClipStandsAtItsOwnOriginUnscaled",
                   made({"20", "20", "true", "0"}) + drawn({kClip}) + traced("getPixel32", {"5", "5"}) +
                       traced("getPixel32", {"9", "9"}) + traced("getPixel32", {"15", "5"}),
                   "4294901760\n4294901760\n0"},
        BitmapCase{"TheMatrixPlacesIt",
                   made({"30", "10", "true", "0"}) + drawn({kClip, kDoubled}) + traced("getPixel32", {"3", "5"}) +
                       traced("getPixel32", {"5", "5"}) + traced("getPixel32", {"23", "5"}) +
                       traced("getPixel32", {"25", "5"}),
                   "0\n4294901760\n4294901760\n0"},
        BitmapCase{"TheColourTransformRecolours",
                   made({"10", "10", "true", "0"}) +
                       drawn({kClip, kNone,
                              "push \"redMultiplier\", 0, \"blueOffset\", 255, 2; initObject"}) +
                       traced("getPixel32", {"5", "5"}),
                   "4278190335"},
        BitmapCase{"TheClipRectangleBoundsTheChange",
                   made({"10", "10", "true", "0"}) +
                       drawn({kClip, kNone, kNone, kNone,
                              "push \"x\", 0, \"y\", 0, \"width\", 5, \"height\", 10, 4; initObject"}) +
                       traced("getPixel32", {"4", "5"}) + traced("getPixel32", {"5", "5"}),
                   "4294901760\n0"},
        // Red over yellow: difference leaves green, multiply red.
        BitmapCase{"BlendModesByNameAndNumber",
                   made({"10", "10", "false", "16776960"}) + drawn({kClip, kNone, kNone, "push \"difference\""}) +
                       traced("getPixel32", {"5", "5"}) + made({"10", "10", "false", "16776960"}) +
                       drawn({kClip, kNone, kNone, "push 3"}) + traced("getPixel32", {"5", "5"}),
                   "4278255360\n4294901760"},
        BitmapCase{"AnotherBitmapThroughTheMatrix",
                   made({"4", "4", "true", "4278255360"}) + "push r1; storeRegister 2; pop; " +
                       made({"16", "8", "true", "0"}) + drawn({"push r2", kDoubled}) +
                       traced("getPixel32", {"5", "5"}) + traced("getPixel32", {"11", "7"}) +
                       traced("getPixel32", {"13", "5"}) + traced("getPixel32", {"2", "5"}),
                   "4278255360\n4278255360\n0\n0"},
        BitmapCase{"TheRootShowsItsObjectsWhereTheyStand",
                   made({"200", "100", "true", "0"}) + drawn({"push \"_root\"; getVariable"}) +
                       traced("getPixel32", {"105", "55"}) + traced("getPixel32", {"125", "75"}) +
                       traced("getPixel32", {"95", "45"}),
                   "4294901760\n4294901760\n0"}),
    [](const testing::TestParamInfo<BitmapCase>& info) { return std::string(info.param.name); });

// What draw() put into a bitmap shows once the bitmap is attached.
TEST(BitmapDataShown, DrawnPixelsShowOnStage)
{
    // A 10 x 10 opaque blue bitmap with the square drawn in at half size, which covers pixels
    // 0..4. attachBitmap(r1, 5) then puts it on the root at its origin.
    const std::string source = made({"10", "10", "false", "255"}) +
        drawn({kClip, "push \"a\", 0.5, \"b\", 0, \"c\", 0, \"d\", 0.5, \"tx\", 0, \"ty\", 0, 6; initObject"}) +
        "push 5, r1, 2, \"_root\"; getVariable; push \"attachBitmap\"; callMethod; pop";
    ScriptedStage s(drawMovie(source));
    const QImage picture = s.stage->renderImage();
    // The tolerance of 8 allows for rendering round-off; a missing or wrong bitmap would be far
    // off.
    EXPECT_TRUE(pixelNear(picture, 2, 2, QColor(255, 0, 0), 8)) << "the square, halved";
    EXPECT_TRUE(pixelNear(picture, 7, 7, QColor(0, 0, 255), 8)) << "the bitmap's own blue";
}

// An attached bitmap is drawn where the clip is, and what scripts change in
// its pixels shows from the next step on.
TEST(BitmapDataShown, AttachedBitmapsShowTheirPixelsAsTheyChange)
{
    // Frame 1 makes an 8 x 8 opaque red bitmap, keeps it in the variable bmp and attaches it.
    // Frame 2 fetches bmp, fills x 4..7 and y 4..7 green, and stops.
    MovieBuilder b;
    b.setRoot({{script(made({"8", "8", "false", "16711680"}) +
                       "push \"bmp\", r1; setVariable; push 1, r1, 2, \"_root\"; getVariable; "
                       "push \"attachBitmap\"; callMethod; pop")},
               {script("push \"bmp\"; getVariable; storeRegister 1; pop; "
                       "push 65280, \"x\", 4, \"y\", 4, \"width\", 4, \"height\", 4, 4; initObject; push 2, r1, "
                       "\"fillRect\"; callMethod; pop; stop")}});
    ScriptedStage s(b.build());
    // Only frame 1 has run here, so the fill is not yet applied.
    QImage picture = s.stage->renderImage();
    EXPECT_TRUE(pixelNear(picture, 2, 2, QColor(255, 0, 0), 8));
    EXPECT_TRUE(pixelNear(picture, 6, 6, QColor(255, 0, 0), 8)) << "not green before the script changes it";
    EXPECT_FALSE(pixelNear(picture, 12, 6, QColor(255, 0, 0), 8)) << "the bitmap is 8 pixels wide";
    // Running frame 2's script must change the pixels of a bitmap that is already attached, with
    // no new attachBitmap call.
    s.stage->advance();
    picture = s.stage->renderImage();
    EXPECT_TRUE(pixelNear(picture, 6, 6, QColor(0, 255, 0), 8));
    EXPECT_TRUE(pixelNear(picture, 2, 2, QColor(255, 0, 0), 8));
}

// A 2 x 1 bitmap, red then blue, attached to a clip scaled ten times: the
// pixel just left of their border is pure red unless the bitmap is smoothed.
struct SmoothingCase {
    const char* name;
    // Read in call order these come after the bitmap and depth: pixel snapping, then smoothing.
    // count is the total number of arguments, 2 or 4.
    std::string attachArguments; // pushed before the bitmap and the depth
    int count;
    bool smoothed;
};

class AttachedSmoothing : public testing::TestWithParam<SmoothingCase> {};

TEST_P(AttachedSmoothing, ScaledPixelsBlendOnlyWhenAsked)
{
    const SmoothingCase& c = GetParam();
    MovieBuilder b;
    // A red and blue 2 x 1 bitmap goes onto a new clip "h" at depth 1, and the clip is scaled
    // 1000%. Red then spans screen x 0..9 and blue spans x 10..19.
    b.setRoot({{script(made({"2", "1", "false", "16711680"}) + called("setPixel", {"1", "0", "255"}) +
                       "push 1, \"h\", 2, \"_root\"; getVariable; push \"createEmptyMovieClip\"; callMethod; "
                       "storeRegister 2; pop; push r2, \"_xscale\", 1000; setMember; "
                       "push r2, \"_yscale\", 1000; setMember; " +
                       c.attachArguments + "push 1, r1, " + std::to_string(c.count) +
                       ", r2, \"attachBitmap\"; callMethod; pop")}});
    ScriptedStage s(b.build());
    const QImage picture = s.stage->renderImage();
    // The pure centres must hold first; otherwise the seam check below could pass or fail for an
    // unrelated reason.
    ASSERT_TRUE(pixelNear(picture, 4, 5, QColor(255, 0, 0), 8));
    ASSERT_TRUE(pixelNear(picture, 15, 5, QColor(0, 0, 255), 8));
    // x 9 is the last red column, next to blue. Smoothing pulls blue in and moves it outside the
    // tolerance of 8.
    EXPECT_EQ(pixelNear(picture, 9, 5, QColor(255, 0, 0), 8), !c.smoothed);
}

// The four-argument case with false checks that smoothing is only enabled when true is given, not
// merely because more arguments are passed.
INSTANTIATE_TEST_SUITE_P(BitmapDataShown, AttachedSmoothing,
                         testing::Values(SmoothingCase{"ByDefaultNot", "", 2, false},
                                         SmoothingCase{"SmoothingFalse", "push false, \"auto\"; ", 4, false},
                                         SmoothingCase{"SmoothingTrue", "push true, \"auto\"; ", 4, true}),
                         [](const testing::TestParamInfo<SmoothingCase>& info) { return std::string(info.param.name); });

// A 2 x 1 bitmap, red then blue, scaled five times by the fill's matrix
// and repeated across a 20 px square drawn on the root.
TEST(BitmapDataShown, BitmapFillsPaintTheBitmapThroughTheirMatrix)
{
    MovieBuilder b;
    // beginBitmapFill(r1, matrix) scales each bitmap pixel to 5 px, giving a 10 x 5 tile. The
    // lineTo calls start from the origin and trace the 20 px square. The fill repeats, so red
    // covers x 0..4 and 10..14, and blue covers x 5..9 and 15..19 on every row.
    b.setRoot({{script(made({"2", "1", "false", "16711680"}) + called("setPixel", {"1", "0", "255"}) +
                       "push \"a\", 5, \"b\", 0, \"c\", 0, \"d\", 5, \"tx\", 0, \"ty\", 0, 6; initObject; "
                       "push r1, 2, \"_root\"; getVariable; push \"beginBitmapFill\"; callMethod; pop; "
                       "push 20, 0, 2, \"_root\"; getVariable; push \"lineTo\"; callMethod; pop; "
                       "push 20, 20, 2, \"_root\"; getVariable; push \"lineTo\"; callMethod; pop; "
                       "push 0, 20, 2, \"_root\"; getVariable; push \"lineTo\"; callMethod; pop; "
                       "push 0, \"_root\"; getVariable; push \"endFill\"; callMethod; pop")}});
    ScriptedStage s(b.build());
    const QImage picture = s.stage->renderImage();
    EXPECT_TRUE(pixelNear(picture, 2, 2, QColor(255, 0, 0), 8));
    EXPECT_TRUE(pixelNear(picture, 7, 15, QColor(0, 0, 255), 8));
    EXPECT_TRUE(pixelNear(picture, 12, 2, QColor(255, 0, 0), 8)) << "the fill repeats";
    EXPECT_TRUE(pixelNear(picture, 17, 17, QColor(0, 0, 255), 8));
    // x 25 lies past the square's right edge at 20, so nothing should be painted there.
    EXPECT_FALSE(pixelNear(picture, 25, 10, QColor(255, 0, 0), 8)) << "nothing outside the square";
}

} // namespace
