// What a movie does to its player's view: the right-click menus it builds
// (ContextMenu, ContextMenuItem, whose menu wins at a point, when handlers
// run), the drawing quality it reads and sets, and the scale mode and
// alignment it asks for; and the viewer's zoom and loop setting.
#include "ScriptedStage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace florvane::test;
using engine::render::ScaleMode;
using engine::timeline::ContextMenuContent;
using engine::timeline::Quality;

namespace {

// Character ids used by the movie builders below; the sprite Clip places Box at depth 1.
constexpr std::uint16_t Box = 1;  // 10 x 10 px at the origin
constexpr std::uint16_t Clip = 2; // holds Box

// The root places clip "a" at (100, 50) px and runs 'rootScript'.
std::shared_ptr<const model::Movie> menuMovie(const std::string& rootScript, int rootFrames = 1)
{
    MovieBuilder b;
    // Extents are in twips, 20 per pixel, so 200 twips is the 10 px side the comment above gives.
    b.addRect(Box, QRectF(0, 0, 200, 200), {255, 0, 0, 255});
    b.addSprite(Clip, {{placeAt(1, Box)}});
    // rootFrames must be at least 1, since frame 0 is written unconditionally; any later frames
    // stay empty.
    std::vector<FrameTags> frames(static_cast<std::size_t>(rootFrames));
    // A translation of (2000, 1000) twips puts clip "a" at (100, 50) px.
    frames[0] = {named(1, Clip, "a", QTransform::fromTranslate(2000, 1000)), script(rootScript)};
    b.setRoot(frames);
    return b.build();
}

// (105, 55) px lies 5 px inside the 10 px box at (100, 50). (20, 20) px is outside it and hits
// nothing drawn.
constexpr QPointF kOverClip(105 * 20, 55 * 20);
constexpr QPointF kBesideClip(20 * 20, 20 * 20);

// Script pieces: a new ContextMenu in r1 (its onSelect what 'pushOnSelect'
// pushes), items pushed onto its customItems, and the menu given to an
// object.
std::string newMenu(const std::string& pushOnSelect = "push undefined")
{
    // The onSelect value is pushed first, then the argument count 1 and the class name. newObject
    // builds the menu, storeRegister keeps it in r1, and pop drops the copy left on the stack.
    return pushOnSelect + "; push 1, \"ContextMenu\"; newObject; storeRegister 1; pop; ";
}
// 'arguments' are the constructor's, last first, then their count.
std::string addItem(const std::string& arguments)
{
    // The new item stays on the stack as the single argument of customItems.push, and the call's
    // result is popped. Example: "false, true, undefined, \"Two\", 4" read last first gives
    // caption Two, no handler, a separator before it and disabled, which describe shows as
    // "-Two(off)".
    return "push " + arguments + ", \"ContextMenuItem\"; newObject; push 1, r1, \"customItems\"; getMember; "
           "push \"push\"; callMethod; pop; ";
}
std::string giveMenuTo(const std::string& holder)
{
    // Looks up the holder by name and sets its "menu" member to the ContextMenu in r1.
    return "push \"" + holder + "\"; getVariable; push \"menu\", r1; setMember; ";
}

std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    // A separator is added only once out holds text, so empty leading parts produce no separator.
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty())
            out.append(separator);
        out.append(part);
    }
    return out;
}

// The menu as one line: whether the player's entries show, which built-in
// entries the movie keeps, and its items ("-" a separator before, "(off)"
// disabled).
std::string describe(const ContextMenuContent& menu)
{
    // Produces, for example, "menu=on builtins=zoom,print items=One|-Two(off)". An empty flag set
    // prints "none", and no items leaves nothing after "items=".
    std::string text = menu.showMenu ? "menu=on builtins=" : "menu=off builtins=";
    const auto& b = menu.builtIns;
    // This fixed order makes the string stable and matches kAllBuiltIns.
    const std::pair<bool, const char*> flags[] = {{b.zoom, "zoom"}, {b.quality, "quality"}, {b.play, "play"},
                                                  {b.loop, "loop"}, {b.rewind, "rewind"},
                                                  {b.forwardBack, "forward_back"}, {b.print, "print"}};
    std::vector<std::string> kept;
    for (const auto& [on, name] : flags)
        if (on)
            kept.emplace_back(name);
    text.append(kept.empty() ? "none" : joined(kept, ","));
    text.append(" items=");
    std::vector<std::string> items;
    for (const auto& item : menu.items) {
        std::string entry = item.separatorBefore ? "-" : "";
        entry.append(item.caption);
        if (!item.enabled)
            entry.append("(off)");
        items.push_back(entry);
    }
    text.append(joined(items, "|"));
    return text;
}

// The seven built-in names in describe's order, for cases where the movie keeps every built-in
// entry.
const char* const kAllBuiltIns = "zoom,quality,play,loop,rewind,forward_back,print";

// One right-click case: the root script that builds menus, the stage point clicked, the expected
// describe line, and the trace output from opening.
struct MenuCase {
    const char* name;
    std::string rootScript;
    QPointF at; // stage twips
    std::string expected;
    // Empty when no handler traces, since log.joined() of no lines is compared against it.
    std::string traced; // what scripts traced as the menu opened
};

class ContextMenuTest : public testing::TestWithParam<MenuCase> {};

TEST_P(ContextMenuTest, MenuAtThePoint)
{
    const MenuCase& c = GetParam();
    // The root script has run by now. Requiring an empty log means any trace checked below comes
    // from contextMenuAt opening the menu.
    ScriptedStage s(menuMovie(c.rootScript));
    ASSERT_TRUE(s.log.lines.empty()) << s.log.joined();
    EXPECT_EQ(describe(s.stage->contextMenuAt(c.at)), c.expected);
    EXPECT_EQ(s.log.joined(), c.traced);
    // gtest evaluates the streamed message only on failure, so front() is reached only when
    // messages is non-empty.
    EXPECT_TRUE(s.diagnostics.messages.empty()) << s.diagnostics.messages.front();
}

// An onSelect handler that traces "opened " plus the _name of the target it receives. With a menu
// on clip "a" it traces "opened a".
const std::string kTraceTarget = "function opened(target, m) { push \"opened \", \"target\"; getVariable; "
                                 "push \"_name\"; getMember; add2; trace }; ";

// The cases cover several rules. A fifth constructor argument of false hides an item.
// hideBuiltInItems clears all seven flags, and a single builtInItems flag can be cleared alone.
// Stage.showMenu or FSCommand:showmenu false turns off only the player's entries, and "true" turns
// them back on. Over clip "a" its own menu beats the root's, but the root's applies when "a" has
// none or holds a plain Object. onSelect runs before the content is read, so items it adds appear.
// copy() keeps items and flags.
INSTANTIATE_TEST_SUITE_P(
    Menus, ContextMenuTest,
    testing::Values(
        MenuCase{"NoMenuKeepsEveryBuiltIn", "", kBesideClip, std::string("menu=on builtins=") + kAllBuiltIns + " items=",
                 ""},
        MenuCase{"ItemsInOrderWithoutTheInvisible",
                 newMenu() + addItem("\"One\", 1") + addItem("false, true, undefined, \"Two\", 4")
                     + addItem("false, true, false, undefined, \"Hidden\", 5") + addItem("\"Three\", 1")
                     + "push \"menu\", r1; setVariable",
                 kBesideClip, std::string("menu=on builtins=") + kAllBuiltIns + " items=One|-Two(off)|Three", ""},
        MenuCase{"HideBuiltInItemsTurnsEveryFlagOff",
                 newMenu() + addItem("\"One\", 1") + "push 0, r1, \"hideBuiltInItems\"; callMethod; pop; "
                     + "push \"menu\", r1; setVariable",
                 kBesideClip, "menu=on builtins=none items=One", ""},
        MenuCase{"OneFlagOff",
                 newMenu() + "push r1, \"builtInItems\"; getMember; push \"forward_back\", false; setMember; "
                     + "push \"menu\", r1; setVariable",
                 kBesideClip, "menu=on builtins=zoom,quality,play,loop,rewind,print items=", ""},
        MenuCase{"StageShowMenuOffLeavesTheMoviesItems",
                 newMenu() + addItem("\"One\", 1") + "push \"menu\", r1; setVariable; "
                     + "push \"Stage.showMenu\", false; setVariable",
                 kBesideClip, std::string("menu=off builtins=") + kAllBuiltIns + " items=One", ""},
        MenuCase{"FsCommandShowMenuOff", "getUrl \"FSCommand:showmenu\", \"false\"", kBesideClip,
                 std::string("menu=off builtins=") + kAllBuiltIns + " items=", ""},
        MenuCase{"FsCommandShowMenuBackOn",
                 "getUrl \"FSCommand:showmenu\", \"false\"; getUrl \"FSCommand:showmenu\", \"true\"", kBesideClip,
                 std::string("menu=on builtins=") + kAllBuiltIns + " items=", ""},
        MenuCase{"TheInnermostMenuWins",
                 newMenu() + addItem("\"Root\", 1") + "push \"menu\", r1; setVariable; " + newMenu()
                     + addItem("\"Clip\", 1") + giveMenuTo("a"),
                 kOverClip, std::string("menu=on builtins=") + kAllBuiltIns + " items=Clip", ""},
        MenuCase{"BesideTheClipTheRootsMenu",
                 newMenu() + addItem("\"Root\", 1") + "push \"menu\", r1; setVariable; " + newMenu()
                     + addItem("\"Clip\", 1") + giveMenuTo("a"),
                 kBesideClip, std::string("menu=on builtins=") + kAllBuiltIns + " items=Root", ""},
        MenuCase{"AClipWithoutAMenuShowsTheRoots",
                 newMenu() + addItem("\"Root\", 1") + "push \"menu\", r1; setVariable",
                 kOverClip, std::string("menu=on builtins=") + kAllBuiltIns + " items=Root", ""},
        MenuCase{"AnObjectThatIsNoContextMenuIsIgnored",
                 newMenu() + addItem("\"Root\", 1") + "push \"menu\", r1; setVariable; "
                     + "push \"a\"; getVariable; push \"menu\", 0, \"Object\"; newObject; setMember",
                 kOverClip, std::string("menu=on builtins=") + kAllBuiltIns + " items=Root", ""},
        MenuCase{"OnSelectRunsBeforeTheMenuShowsAndMayChangeIt",
                 kTraceTarget
                     + "function late(target, m) { push \"Late\", 1, \"ContextMenuItem\"; newObject; push 1, "
                       "\"m\"; getVariable; push \"customItems\"; getMember; push \"push\"; callMethod; pop }; "
                     + newMenu("push \"late\"; getVariable") + "push \"menu\", r1; setVariable",
                 kBesideClip, std::string("menu=on builtins=") + kAllBuiltIns + " items=Late", ""},
        MenuCase{"OnSelectHearsTheObjectTheMenuBelongsTo",
                 kTraceTarget + newMenu("push \"opened\"; getVariable") + giveMenuTo("a"), kOverClip,
                 std::string("menu=on builtins=") + kAllBuiltIns + " items=", "opened a"},
        MenuCase{"CopiesKeepItemsAndFlags",
                 newMenu() + addItem("false, true, undefined, \"Two\", 4")
                     + "push 0, r1, \"hideBuiltInItems\"; callMethod; pop; "
                       "push 0, r1, \"copy\"; callMethod; storeRegister 2; pop; push \"menu\", r2; setVariable",
                 kBesideClip, "menu=on builtins=none items=-Two(off)", "" }),
    [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// Opening runs onSelect at once. Choosing only records the item id, and the item's handler runs at
// the next advance with the menu's owner and the item. Each item here is built from two arguments
// read last first: caption and handler.
TEST(ContextMenuChoice, TheItemsHandlerRunsWhenTheNextTickStarts)
{
    const std::string chosen = "function chosen(target, item) { push \"chose \", \"item\"; getVariable; "
                               "push \"caption\"; getMember; add2; push \" on \"; add2; push \"target\"; "
                               "getVariable; push \"_name\"; getMember; add2; trace }; ";
    // A movie of two frames that stays on its first.
    ScriptedStage s(menuMovie(kTraceTarget + chosen + newMenu("push \"opened\"; getVariable")
                                  + addItem("\"chosen\"; getVariable; push \"One\", 2")
                                  + addItem("\"chosen\"; getVariable; push \"Two\", 2") + giveMenuTo("a") + "stop",
                              2));
    // Copied by value, because contextMenuChosen takes ids from this content.
    const ContextMenuContent menu = s.stage->contextMenuAt(kOverClip);
    ASSERT_EQ(menu.items.size(), 2u);
    EXPECT_EQ(s.log.joined(), "opened a");
    // items[1] is "Two", so its handler should trace "chose Two on a".
    s.stage->contextMenuChosen(menu.items[1].id);
    EXPECT_EQ(s.log.joined(), "opened a") << "nothing runs while the menu closes";
    s.stage->advance();
    EXPECT_EQ(s.log.joined(), "opened a\nchose Two on a");
    s.stage->advance();
    EXPECT_EQ(s.log.joined(), "opened a\nchose Two on a") << "a choice runs once";
    // 7 is not an id of either item, so the log must stay at its two lines.
    s.stage->contextMenuChosen(7);
    s.stage->advance();
    EXPECT_EQ(s.log.lines.size(), 2u) << "an id the menu never gave is ignored";
}

// A script run by the root, the line kTraceQuality then traces, and the quality the stage should
// hold afterwards.
struct QualityCase {
    const char* name;
    std::string script;
    std::string traced;
    Quality expected;
};

class StageQualityTest : public testing::TestWithParam<QualityCase> {};

TEST_P(StageQualityTest, ScriptsAndTheStageShareOneQuality)
{
    const QualityCase& c = GetParam();
    ScriptedStage s(menuMovie(c.script));
    EXPECT_EQ(s.log.joined(), c.traced);
    // The stage's quality must match what scripts read, whichever route the script used to set it.
    EXPECT_EQ(s.stage->quality(), c.expected);
}

// Traces _quality, _highquality and clip a's _quality joined. The default "HIGH1HIGH" shows the
// clip reading the stage's value.
const std::string kTraceQuality = "push \"_quality\"; getVariable; push \"_highquality\"; getVariable; add2; "
                                  "push \"a._quality\"; getVariable; add2; trace; ";

// Setting through a clip changes the stage. MEDIUM reads as _highquality 1, _highquality 2 means
// BEST, and setProperty index 19 on target "" also sets quality. An unknown name leaves HIGH, and
// two toggleQuality calls go LOW and then back to HIGH.
INSTANTIATE_TEST_SUITE_P(
    Qualities, StageQualityTest,
    testing::Values(QualityCase{"HighByDefault", kTraceQuality, "HIGH1HIGH", Quality::High},
                    QualityCase{"NamesIgnoreCase", "push \"_quality\", \"low\"; setVariable; " + kTraceQuality,
                                "LOW0LOW", Quality::Low},
                    QualityCase{"MediumReadsAsHigh", "push \"a._quality\", \"Medium\"; setVariable; " + kTraceQuality,
                                "MEDIUM1MEDIUM", Quality::Medium},
                    QualityCase{"HighQualityTwoIsBest", "push \"_highquality\", 2; setVariable; " + kTraceQuality,
                                "BEST2BEST", Quality::Best},
                    QualityCase{"PropertyIndexNineteen", "push \"\", 19, \"LOW\"; setProperty; " + kTraceQuality,
                                "LOW0LOW", Quality::Low},
                    QualityCase{"UnknownNamesAreIgnored", "push \"_quality\", \"ultra\"; setVariable; " + kTraceQuality,
                                "HIGH1HIGH", Quality::High},
                    QualityCase{"ToggleQualityGoesLowAndBack", "toggleQuality; " + kTraceQuality + "toggleQuality",
                                "LOW0LOW", Quality::High}),
    [](const testing::TestParamInfo<QualityCase>& info) { return std::string(info.param.name); });

// Frame 0 stops the root. The viewer then sets Medium, and jumping to frame 1 runs the trace,
// which must read "MEDIUM1".
TEST(StageQuality, TheViewersChoiceIsWhatScriptsRead)
{
    // The second frame traces the quality.
    MovieBuilder b;
    b.setRoot({{script("stop")}, {script("push \"_quality\"; getVariable; push \"_highquality\"; getVariable; "
                                          "add2; trace")}});
    ScriptedStage s(b.build());
    s.stage->setQuality(Quality::Medium);
    s.stage->gotoFrame(1);
    EXPECT_EQ(s.log.joined(), "MEDIUM1");
}

// How many colours an image holds.
std::size_t colourCount(const QImage& image)
{
    // Counts distinct pixel values. Exactly two means hard edges; smoothed edges add blended
    // colours.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

// The 1200-twip (60 px) square is rotated about its centre, then moved to (100, 50) px. No edge is
// axis-aligned, so smoothing must produce blended pixels.
TEST(StageQuality, LowDrawsHardEdgesMediumAndHighSmoothOnes)
{
    // A square turned by 30 degrees: every edge is slanted.
    MovieBuilder b;
    b.movie().background = {255, 255, 255, 255};
    b.addRect(Box, QRectF(-600, -600, 1200, 1200), {0, 0, 255, 255});
    b.setRoot({{placeAt(1, Box, QTransform().rotate(30) * QTransform::fromTranslate(2000, 1000))}});
    ScriptedStage s(b.build());
    // The stage starts at High, so this first image is taken before any setQuality call.
    const std::size_t high = colourCount(s.stage->renderImage());
    s.stage->setQuality(Quality::Medium);
    const std::size_t medium = colourCount(s.stage->renderImage());
    s.stage->setQuality(Quality::Low);
    const std::size_t low = colourCount(s.stage->renderImage());
    EXPECT_EQ(low, 2u) << "background and square, nothing between";
    EXPECT_GT(medium, 2u);
    EXPECT_GT(high, 2u);
}

TEST(StageQuality, KeptPicturesFollowTheQuality)
{
    MovieBuilder b;
    b.addRect(Box, QRectF(-600, -600, 1200, 1200), {0, 0, 255, 255});
    model::PlaceObject kept = placeAt(1, Box, QTransform().rotate(30) * QTransform::fromTranslate(2000, 1000));
    // Marks the placed square to have its drawn picture kept between frames.
    kept.cacheAsBitmap = true;
    b.setRoot({{kept}});
    ScriptedStage s(b.build());
    // Still for a few frames: its picture is kept.
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_GT(colourCount(s.stage->renderImage()), 2u);
    s.stage->setQuality(Quality::Low);
    // If the picture kept at High were reused, Low would still show smoothed edges and more than
    // two colours.
    EXPECT_EQ(colourCount(s.stage->renderImage()), 2u);
}

// The stage is 200 × 100 px. For example, show-all in 400 × 300 scales it by 2 to 400 × 200 and
// centres it vertically, putting stage (0, 0) at (0, 50).
struct ScaleCase {
    const char* name;
    std::string script;
    std::optional<ScaleMode> asked;
    QPointF stageOrigin; // where stage 0,0 lands in a 400 x 300 area under the mode asked (or show-all)
};

class ScriptScaleTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScriptScaleTest, TheModeAskedForPlacesTheStage)
{
    const ScaleCase& c = GetParam();
    ScriptedStage s(menuMovie(c.script));
    const std::optional<ScaleMode> asked = s.stage->takeScaleModeRequest();
    EXPECT_EQ(asked, c.asked);
    // takeScaleModeRequest clears the request, so the second call returns nothing.
    EXPECT_EQ(s.stage->takeScaleModeRequest(), std::nullopt) << "a request is handed out once";
    const QRectF area(0, 0, 400, 300);
    // Falls back to ShowAll when no mode was asked, so the expected origin is (0, 50).
    const QPointF origin = s.stage->viewTransform(area, asked.value_or(ScaleMode::ShowAll)).map(QPointF(0, 0));
    EXPECT_NEAR(origin.x(), c.stageOrigin.x(), 1e-9);
    EXPECT_NEAR(origin.y(), c.stageOrigin.y(), 1e-9);
}

// Mode names ignore case and unknown names ask nothing. Centred noScale gives ((400 − 200)/2, (300
// − 100)/2) = (100, 100). TL gives (0, 0) and br gives (200, 200), whether align is set before or
// after the mode. Align alone leaves show-all in place. allowscale false asks for NoScale, and
// true returns to the mode asked before it, if any.
INSTANTIATE_TEST_SUITE_P(
    Modes, ScriptScaleTest,
    testing::Values(ScaleCase{"NothingAsked", "", std::nullopt, {0, 50}},
                    ScaleCase{"NoScaleCentres", "push \"Stage.scaleMode\", \"noScale\"; setVariable",
                              ScaleMode::NoScale, {100, 100}},
                    ScaleCase{"ExactFit", "push \"Stage.scaleMode\", \"EXACTFIT\"; setVariable", ScaleMode::ExactFit,
                              {0, 0}},
                    ScaleCase{"UnknownModeAsksNothing", "push \"Stage.scaleMode\", \"huge\"; setVariable",
                              std::nullopt, {0, 50}},
                    ScaleCase{"AlignTopLeft",
                              "push \"Stage.align\", \"TL\"; setVariable; push \"Stage.scaleMode\", \"noScale\"; "
                              "setVariable",
                              ScaleMode::NoScale, {0, 0}},
                    ScaleCase{"AlignBottomRight",
                              "push \"Stage.scaleMode\", \"noScale\"; setVariable; push \"Stage.align\", \"br\"; "
                              "setVariable",
                              ScaleMode::NoScale, {200, 200}},
                    ScaleCase{"AlignLeavesShowAllAlone", "push \"Stage.align\", \"TL\"; setVariable", std::nullopt,
                              {0, 50}},
                    ScaleCase{"AllowScaleFalseIsNoScale", "getUrl \"FSCommand:allowscale\", \"false\"",
                              ScaleMode::NoScale, {100, 100}},
                    ScaleCase{"AllowScaleTrueAloneAsksNothing", "getUrl \"FSCommand:allowscale\", \"true\"",
                              std::nullopt, {0, 50}},
                    ScaleCase{"AllowScaleTrueGoesBack",
                              "push \"Stage.scaleMode\", \"exactFit\"; setVariable; "
                              "getUrl \"FSCommand:allowscale\", \"false\"; getUrl \"FSCommand:allowscale\", \"true\"",
                              ScaleMode::ExactFit, {0, 0}}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// Frame 0 asks for noScale and stops. The viewer applies NoScale and then ExactFit, and frame 1
// must read the latest choice, spelled "exactFit".
TEST(ScriptScale, TheWindowsLaterChoiceIsWhatScriptsRead)
{
    MovieBuilder b;
    b.setRoot({{script("push \"Stage.scaleMode\", \"noScale\"; setVariable; stop")},
               {script("push \"Stage.scaleMode\"; getVariable; trace")}});
    ScriptedStage s(b.build());
    ASSERT_EQ(s.stage->takeScaleModeRequest(), ScaleMode::NoScale);
    s.stage->setView(QSizeF(400, 300), ScaleMode::NoScale);
    s.stage->setView(QSizeF(400, 300), ScaleMode::ExactFit);
    s.stage->gotoFrame(1);
    EXPECT_EQ(s.log.joined(), "exactFit");
}

// Show-all maps the 200 px stage to 400 px, 2 px per stage px. At zoom 2, 40 px therefore span 10
// stage px, 200 twips.
TEST(ViewerZoom, ZoomKeepsThePointUnderThePointerAndNeverGoesBelowTheWholeView)
{
    ScriptedStage s(menuMovie(""));
    const QRectF area(10, 20, 400, 200);
    const QPointF pointer(150, 90);
    const QPointF before = *s.stage->stagePointAt(pointer, area, ScaleMode::ShowAll);
    s.stage->zoomAbout(pointer, area, 2);
    EXPECT_DOUBLE_EQ(s.stage->zoom(), 2);
    const QPointF after = *s.stage->stagePointAt(pointer, area, ScaleMode::ShowAll);
    EXPECT_NEAR(after.x(), before.x(), 1e-6);
    EXPECT_NEAR(after.y(), before.y(), 1e-6);
    const QPointF elsewhere = *s.stage->stagePointAt(pointer + QPointF(40, 0), area, ScaleMode::ShowAll);
    EXPECT_NEAR(elsewhere.x() - after.x(), 40 * 20 / 2 / 2.0, 1e-6) << "40 px cover half the stage twips now";

    // The damage follows: the whole view changed.
    s.stage->takeDamage(area, ScaleMode::ShowAll);
    s.stage->zoomAbout(QPointF(300, 100), area, 4);
    EXPECT_EQ(s.stage->takeDamage(area, ScaleMode::ShowAll), QRegion(area.toAlignedRect()));

    // Zoom clamps at 1. The view then equals the unzoomed stage transform shifted by the area's
    // offset, with no pan left over.
    s.stage->zoomAbout(QPointF(0, 0), area, 1.0 / 16);
    EXPECT_DOUBLE_EQ(s.stage->zoom(), 1) << "zooming out stops at the whole view";
    EXPECT_EQ(s.stage->viewTransform(area, ScaleMode::ShowAll),
              engine::render::stageTransform(s.stage->movie().stage, area.size(), ScaleMode::ShowAll)
                  * QTransform::fromTranslate(area.x(), area.y()));
}

// A drag of the zoomed view moves it as far as it goes while the movie still
// covers what it covered at the whole view. The stage is 200x100 px in an
// area of 400x300 px; the view is zoomed twice about the area's middle.
struct PanCase {
    // Name, scale mode, drag in area pixels, and the expected stage corner.
    const char* name;
    ScaleMode mode;
    QPointF delta;
    QPointF stageCorner; // where the stage's top left lands after, in the area
};

class ViewerPan : public testing::TestWithParam<PanCase> {};

TEST_P(ViewerPan, TheViewStopsAtTheMoviesEdges)
{
    const PanCase& c = GetParam();
    ScriptedStage s(menuMovie(""));
    const QRectF area(10, 20, 400, 300);
    s.stage->zoomAbout(area.center(), area, 2);
    s.stage->panBy(c.delta, area, c.mode);
    // Subtracting the area's top-left makes the corner relative to the area, matching stageCorner.
    const QPointF corner = s.stage->viewTransform(area, c.mode).map(QPointF(0, 0)) - area.topLeft();
    EXPECT_NEAR(corner.x(), c.stageCorner.x(), 1e-6);
    EXPECT_NEAR(corner.y(), c.stageCorner.y(), 1e-6);
    EXPECT_DOUBLE_EQ(s.stage->zoom(), 2) << "panning keeps the zoom";
}

// Under show-all the zoomed stage covers 800 × 400. It must keep covering y 50 to 250 of the area,
// so x stays within [−400, 0] and y within [−150, 50]. The drag (30, −20) from (−200, −50) gives
// (−170, −70). Under noScale the region is 100 to 300 by 100 to 200, so the corner reaches at most
// x 100 and at least y 0.
INSTANTIATE_TEST_SUITE_P(
    Stage, ViewerPan,
    testing::Values(
        // Show all: the stage fills 400x200 at y 50, zoomed to 800x400 at -200,-50.
        PanCase{"ShowAllWithinReach", ScaleMode::ShowAll, {30, -20}, {-170, -70}},
        PanCase{"ShowAllStopsAtTheLeftEdge", ScaleMode::ShowAll, {1000, 0}, {0, -50}},
        PanCase{"ShowAllStopsAtTheRightAndBottomEdges", ScaleMode::ShowAll, {-1000, -1000}, {-400, -150}},
        PanCase{"ShowAllStopsAtTheTopEdgeOfTheLetterbox", ScaleMode::ShowAll, {0, 1000}, {-200, 50}},
        // No border: 600x300 at -100,0 shows all the area; zoomed 1200x600 at -400,-150.
        PanCase{"NoBorderReachesWhatTheCropHid", ScaleMode::NoBorder, {1000, 1000}, {0, 0}},
        // Actual size: 200x100 at 100,100; zoomed 400x200 at 0,50.
        PanCase{"NoScaleStopsAtTheStagesLeftEdge", ScaleMode::NoScale, {1000, 0}, {100, 50}},
        PanCase{"NoScaleStopsAtTheStagesBottomEdge", ScaleMode::NoScale, {0, -1000}, {0, 0}}),
    [](const testing::TestParamInfo<PanCase>& info) { return std::string(info.param.name); });

// At zoom 1 a drag has nothing to reveal, so the transform stays identical.
TEST(ViewerPan, TheWholeViewDoesNotMove)
{
    ScriptedStage s(menuMovie(""));
    const QRectF area(0, 0, 400, 200);
    const QTransform whole = s.stage->viewTransform(area, ScaleMode::ShowAll);
    s.stage->panBy({50, 50}, area, ScaleMode::ShowAll);
    EXPECT_EQ(s.stage->viewTransform(area, ScaleMode::ShowAll), whole);
}

// Whether a press lands on something that takes it, or may drag the view:
// the root's script gives clip "a" (over kOverClip) a handler or covers the
// point with a text field.
struct PressCase {
    const char* name;
    std::string script;
    bool taken;
};

class PressTaking : public testing::TestWithParam<PressCase> {};

TEST_P(PressTaking, OnlyWhatActsOnAPressTakesIt)
{
    const PressCase& c = GetParam();
    ScriptedStage s(menuMovie(c.script));
    // A plain clip does not take the press. A clip with onRelease does, and so does a selectable
    // text field. An input field takes it even when not selectable.
    EXPECT_EQ(s.stage->takesPressAt(kOverClip), c.taken);
    EXPECT_FALSE(s.stage->takesPressAt(kBesideClip)) << "nothing lies there";
}

// A 30x20 px field at 100,50 px over the clip.
const std::string kField = "push 20, 30, 50, 100, 9, \"f\", 6, \"_root\"; getVariable; "
                           "push \"createTextField\"; callMethod; pop; ";

// The field script calls _root.createTextField with six arguments read last first: name "f", depth
// 9, x 100, y 50, width 30, height 20.
INSTANTIATE_TEST_SUITE_P(
    Stage, PressTaking,
    testing::Values(
        PressCase{"PlainClip", "", false},
        PressCase{"ClipWithOnRelease",
                  "function f() { } push \"a\"; getVariable; push \"onRelease\", \"f\"; getVariable; setMember", true},
        PressCase{"SelectableField", kField, true},
        PressCase{"FieldThatCannotBeSelected",
                  kField + "push \"f\"; getVariable; push \"selectable\", false; setMember", false},
        PressCase{"InputField", kField + "push \"f\"; getVariable; push \"selectable\", false; setMember; "
                                         "push \"f\"; getVariable; push \"type\", \"input\"; setMember",
                  true}),
    [](const testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

// The Stage is built directly to pass options. Its first frame's script runs during construction,
// so the trace already reads LOW before the script sets MEDIUM.
TEST(StartingQuality, TheFirstFramesScriptsReadTheQualityTheStageStartsAt)
{
    MovieBuilder b;
    b.setRoot({{script("push \"_quality\"; getVariable; trace; push \"_quality\", \"MEDIUM\"; setVariable")}});
    TraceLog log;
    DiagnosticLog diagnostics;
    engine::StageOptions options;
    options.scripts = std::make_unique<engine::script::VmScriptHost>(log, diagnostics);
    options.quality = Quality::Low;
    // options is moved in, handing over the script host that writes to log.
    engine::Stage stage(b.build(), std::move(options));
    EXPECT_EQ(log.joined(), "LOW");
    EXPECT_EQ(stage.quality(), Quality::Medium) << "the scripts still change it";
}

// The root has three frames, 0 to 2. Four advances without looping stop it on frame 2 and leave it
// not playing. With looping on and play called, one more advance wraps to 0.
TEST(ViewerLoop, WithoutLoopingTheRootStopsOnItsLastFrame)
{
    MovieBuilder b;
    b.addSprite(Clip, {{}, {}, {}});
    b.setRoot({{placeAt(1, Clip)}, {}, {}});
    ScriptedStage s(b.build());
    s.stage->setLooping(false);
    for (int i = 0; i < 4; ++i)
        s.stage->advance();
    EXPECT_EQ(s.stage->currentFrame(), 2);
    EXPECT_FALSE(s.stage->isPlaying());
    s.stage->setLooping(true);
    s.stage->play();
    s.stage->advance();
    EXPECT_EQ(s.stage->currentFrame(), 0) << "looping again goes round";
}

} // namespace
