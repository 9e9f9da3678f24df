// Buttons under synthetic pointer events: the state shown, the transitions
// whose actions run, hit areas by shape, buttons inside sprites, menu
// buttons, and a "play" button that plays.
#include "TextRenderSupport.h"
#include "TextTagWriter.h"
#include "timeline/DisplayList.h"
#include "timeline/Instance.h"

#include <gtest/gtest.h>

using namespace florvane::test;
namespace model = engine::model;
using engine::Stage;

namespace {

// Expected colours at the probe pixel; Red, Green and Blue match the fills of the up, over and
// down squares, so a rendered colour names the state shown.
const QColor Red(255, 0, 0);
const QColor Green(0, 255, 0);
const QColor Blue(0, 0, 255);
const QColor White(255, 255, 255);

// Character ids shared by every movie here; SpriteId is used only where the button sits inside a
// sprite.
enum : std::uint16_t { UpShape = 10, OverShape = 11, DownShape = 12, HitShape = 13, ButtonId = 20, SpriteId = 30 };

// The button covers 50..90 x 25..65 pixels of a 200 x 100 stage.
const QPointF Inside(1400, 900);
// Twips, 20 to the pixel: (200, 200) is pixel (10, 10), left of and above the button's 50..90 x
// 25..65 square.
const QPointF Outside(200, 200);

// An 800 x 800 twip square is 40 px wide from its own origin; placed at (1000, 500) twips it
// covers the 50..90 x 25..65 pixels named above.
void square(SwfWriter& w, std::uint16_t id, Color color)
{
    ShapeDesc s;
    s.rectangle(0, 0, 800, 800, s.addSolidFill(color));
    w.defineShape(id, s);
}

// Each state gets its own colour so one pixel shows which state is drawn; the hit square is black,
// a colour no test expects to see rendered.
void writeStateShapes(SwfWriter& w)
{
    square(w, UpShape, {255, 0, 0, 255});
    square(w, OverShape, {0, 255, 0, 255});
    square(w, DownShape, {0, 0, 255, 255});
    square(w, HitShape, {0, 0, 0, 255});
}

// Each record pairs a state bit with a shape; 'hitShape' lets a test swap in another hit area
// while the visible states stay the same squares.
std::vector<ButtonRecordDesc> stateRecords(std::uint16_t hitShape = HitShape)
{
    return {{0x01, UpShape, 1, {}}, {0x02, OverShape, 1, {}}, {0x04, DownShape, 1, {}}, {0x08, hitShape, 2, {}}};
}

// Three root frames; the first stops and holds the button.
std::unique_ptr<Stage> buttonMovie(const std::vector<std::uint8_t>& buttonTag, bool button2 = true)
{
    SwfWriter w(6, 200, 100);
    w.backgroundColor({255, 255, 255, 255});
    writeStateShapes(w);
    // Tag 34 is DefineButton2 and tag 7 the older DefineButton; 'buttonTag' must be built to
    // match, as the DefineButton test does with both flags false.
    w.rawTag(button2 ? 34 : 7, buttonTag);
    Placement p;
    p.character = ButtonId;
    // (1000, 500) twips puts the button's corner at pixel (50, 25).
    p.matrix = QTransform::fromTranslate(1000, 500);
    w.place(p);
    // The stop holds the movie at frame 0, so a frame change can only come from a button action;
    // three frames give gotoFrame(2) a target and let a play step reach frame 1.
    w.doAction(actions::stop());
    w.showFrame();
    w.showFrame();
    w.showFrame();
    w.end();
    return std::make_unique<Stage>(model::loadMovie(w.toBytes()));
}

QColor shown(const Stage& player)
{
    // (70, 45) is the middle of the button square and the pixel under 'Inside', so the sampled
    // colour is the state drawn where the pointer points.
    return player.renderImage({200, 100}).pixelColor(70, 45);
}

TEST(ButtonStateTest, PointerAndMouseButtonMoveThroughTheStates)
{
    auto player = buttonMovie(defineButton(ButtonId, stateRecords(), {}));
    EXPECT_EQ(shown(*player), Red);
    EXPECT_FALSE(player->pointerOverButton());

    EXPECT_TRUE(player->pointerMove(Inside));
    EXPECT_TRUE(player->pointerOverButton());
    EXPECT_EQ(shown(*player), Green) << "over";
    player->pointerPress(Inside);
    EXPECT_EQ(shown(*player), Blue) << "down";
    // Leaving while pressed keeps the button pressed but outside, which draws the over shape;
    // returning shows the down shape again.
    player->pointerMove(Outside);
    EXPECT_FALSE(player->pointerOverButton());
    EXPECT_EQ(shown(*player), Green) << "dragged off while pressed";
    player->pointerMove(Inside);
    EXPECT_EQ(shown(*player), Blue) << "back over while pressed";
    player->pointerRelease(Inside);
    EXPECT_EQ(shown(*player), Green) << "released over it";
    player->pointerMove(Outside);
    EXPECT_EQ(shown(*player), Red) << "left";
    EXPECT_FALSE(player->pointerMove(Outside)) << "nothing changes when nothing is under the pointer";
}

TEST(ButtonStateTest, LeavingTheMovieLeavesTheButton)
{
    // Condition 0x0200 is the over-up to idle transition, as in the cases below, so leaving the
    // stage has to count as rolling out.
    auto player = buttonMovie(defineButton(ButtonId, stateRecords(), {{0x0200, actions::gotoFrame(2)}}));
    player->pointerMove(Inside);
    EXPECT_EQ(shown(*player), Green);
    EXPECT_TRUE(player->pointerLeave());
    EXPECT_FALSE(player->pointerOverButton());
    EXPECT_EQ(shown(*player), Red);
    EXPECT_EQ(player->currentFrame(), 2) << "its roll-out action ran";
    player->advance();
    EXPECT_FALSE(player->pointerOverButton()) << "a pointer that left is not brought back by a frame step";
}

TEST(ButtonStateTest, PressedOutsideThenReleasedOverAPushButtonDoesNotClickIt)
{
    // 0x0800 is the release-over-the-button transition; a press begun outside must not arm it.
    auto player = buttonMovie(defineButton(ButtonId, stateRecords(), {{0x0800, actions::gotoFrame(2)}}));
    player->pointerPress(Outside);
    player->pointerMove(Inside);
    EXPECT_EQ(shown(*player), Red) << "a push button ignores a mouse pressed elsewhere";
    player->pointerRelease(Inside);
    EXPECT_EQ(player->currentFrame(), 0);
    EXPECT_EQ(shown(*player), Green) << "once released the pointer just hovers";
}

TEST(ButtonActionTest, PlayButtonPlays)
{
    // The action is tied to the release transition, so pressing alone leaves the movie stopped.
    auto player = buttonMovie(defineButton(ButtonId, stateRecords(), {{0x0800, actions::play()}}));
    ASSERT_FALSE(player->isPlaying());
    player->pointerMove(Inside);
    player->pointerPress(Inside);
    EXPECT_FALSE(player->isPlaying()) << "a release button waits for the release";
    player->pointerRelease(Inside);
    EXPECT_TRUE(player->isPlaying());
    player->advance();
    EXPECT_EQ(player->currentFrame(), 1);
}

TEST(ButtonActionTest, DefineButtonActionsRunOnRelease)
{
    // DefineButton records carry no colour transform; its actions follow them.
    auto player = buttonMovie(defineButton(ButtonId, stateRecords(), {{0, actions::gotoFrame(2)}}, false), false);
    player->pointerMove(Inside);
    player->pointerPress(Inside);
    EXPECT_EQ(player->currentFrame(), 0);
    player->pointerRelease(Inside);
    EXPECT_EQ(player->currentFrame(), 2);
}

// Events a case replays; In and Out move the pointer, Press and Release act where the pointer
// already is.
enum class Event { In, Out, Press, Release };

struct ConditionCase {
    const char* what;
    std::uint16_t condition;
    bool menu;
    std::vector<Event> events;
    int firesAt; // index of the event after which the action has run; -1: never
};

class ButtonConditionTest : public testing::TestWithParam<ConditionCase> {};

// After each event the root must be at frame 2 from 'firesAt' on and at frame 0 before it, so an
// action running early, late or twice fails the step where that happens.
TEST_P(ButtonConditionTest, ActionsRunOnTheirTransitionOnly)
{
    const ConditionCase c = GetParam();
    auto player = buttonMovie(
        defineButton(ButtonId, stateRecords(), {{c.condition, actions::gotoFrame(2)}}, true, c.menu));
    for (std::size_t i = 0; i < c.events.size(); ++i) {
        switch (c.events[i]) {
        case Event::In: player->pointerMove(Inside); break;
        case Event::Out: player->pointerMove(Outside); break;
        // Pressing at the pointer's current spot keeps a press from also moving the pointer and
        // adding a transition of its own.
        case Event::Press: player->pointerPress(player->pointerOverButton() ? Inside : Outside); break;
        case Event::Release: player->pointerRelease(player->pointerOverButton() ? Inside : Outside); break;
        }
        const bool fired = c.firesAt >= 0 && int(i) >= c.firesAt;
        EXPECT_EQ(player->currentFrame(), fired ? 2 : 0) << c.what << ", after event " << i;
    }
}

using E = Event;
// E.g. "OutDownToIdle": in, press, out and release outside fire only at event 3; with 0x0800
// instead that same sequence never clicks, and only a menu button takes 0x8000 when a pointer
// pressed elsewhere enters it.
INSTANTIATE_TEST_SUITE_P(
    Transitions, ButtonConditionTest,
    testing::Values(ConditionCase{"IdleToOverUp", 0x0100, false, {E::In}, 0},
                    ConditionCase{"OverUpToIdle", 0x0200, false, {E::In, E::Out}, 1},
                    ConditionCase{"OverUpToOverDown", 0x0400, false, {E::In, E::Press, E::Release}, 1},
                    ConditionCase{"OverDownToOverUp", 0x0800, false, {E::In, E::Press, E::Release}, 2},
                    ConditionCase{"OverDownToOutDown", 0x1000, false, {E::In, E::Press, E::Out}, 2},
                    ConditionCase{"OutDownToOverDown", 0x2000, false, {E::In, E::Press, E::Out, E::In}, 3},
                    ConditionCase{"OutDownToIdle", 0x4000, false, {E::In, E::Press, E::Out, E::Release}, 3},
                    ConditionCase{"release outside is no click", 0x0800, false,
                                  {E::In, E::Press, E::Out, E::Release}, -1},
                    ConditionCase{"menu: OverDownToIdle", 0x0001, true, {E::In, E::Press, E::Out}, 2},
                    ConditionCase{"menu: IdleToOverDown", 0x8000, true, {E::Out, E::Press, E::In}, 2},
                    ConditionCase{"push button has no IdleToOverDown", 0x8000, false, {E::Out, E::Press, E::In},
                                  -1}));

// The button is placed with no matrix, so the triangle spans (0,0), (800,0) and (0,800) twips;
// (700, 700) sums past 800 and lies beyond the slanted edge, while (100, 100) lies inside.
TEST(ButtonHitTest, HitAreaIsTheShapeNotItsBox)
{
    SwfWriter w(6, 200, 100);
    writeStateShapes(w);
    ShapeDesc triangle;
    triangle.polygon({{0, 0}, {800, 0}, {0, 800}}, triangle.addSolidFill({0, 0, 0, 255}));
    w.defineShape(14, triangle);
    w.rawTag(34, defineButton(ButtonId, stateRecords(14), {}));
    Placement p;
    p.character = ButtonId;
    w.place(p);
    w.showFrame();
    w.end();
    Stage player(model::loadMovie(w.toBytes()));
    player.pointerMove({700, 700});
    EXPECT_FALSE(player.pointerOverButton()) << "inside the box, outside the triangle";
    player.pointerMove({100, 100});
    EXPECT_TRUE(player.pointerOverButton());
    // The hit area itself is never drawn: the button shows its over state.
    EXPECT_EQ(player.renderImage({200, 100}).pixelColor(5, 5), Green);
}

TEST(ButtonHitTest, WithoutHitRecordsAButtonCannotBePointedAt)
{
    // 0x07 puts UpShape in the up, over and down states but sets no hit bit, so nothing can be hit
    // and the roll-over play never runs.
    auto player = buttonMovie(defineButton(ButtonId, {{0x07, UpShape, 1, {}}}, {{0x0100, actions::play()}}));
    player->pointerMove(Inside);
    EXPECT_FALSE(player->pointerOverButton());
    EXPECT_FALSE(player->isPlaying());
}

// The sprite and the root both stop at frame 0; nextFrame from the button must move the sprite at
// depth 5 to frame 1 and leave the root at frame 0.
TEST(ButtonSpriteTest, ActionsAimAtTheTimelineHoldingTheButton)
{
    SwfWriter w(6, 200, 100);
    writeStateShapes(w);
    w.rawTag(34, defineButton(ButtonId, stateRecords(), {{0x0800, actions::nextFrame()}}));
    TagList sprite;
    Placement inner;
    inner.character = ButtonId;
    sprite.place(inner);
    sprite.doAction(actions::stop());
    sprite.showFrame();
    sprite.showFrame();
    sprite.showFrame();
    sprite.end();
    w.defineSprite(SpriteId, sprite);
    Placement p;
    p.character = SpriteId;
    p.depth = 5;
    p.matrix = QTransform::fromTranslate(1000, 500);
    w.place(p);
    w.doAction(actions::stop());
    w.showFrame();
    w.showFrame();
    w.end();
    Stage player(model::loadMovie(w.toBytes()));
    player.pointerMove(Inside);
    ASSERT_TRUE(player.pointerOverButton()) << "found through the sprite's matrix";
    EXPECT_EQ(shown(player), Green);
    player.pointerPress(Inside);
    player.pointerRelease(Inside);
    const engine::timeline::Instance* clip = player.displayList().find(5);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->nested.frame, 1) << "the sprite went to its next frame";
    EXPECT_EQ(player.currentFrame(), 0) << "the root stayed";
}

// The pointer is set before the button exists; advancing to frame 1 brings the button under it,
// which must roll it over and run its stop, and frame 2 removes it again.
TEST(ButtonStateTest, AButtonArrivingUnderAStillPointerIsPointedAt)
{
    SwfWriter w(6, 200, 100);
    w.backgroundColor({255, 255, 255, 255});
    writeStateShapes(w);
    w.rawTag(34, defineButton(ButtonId, stateRecords(), {{0x0100, actions::stop()}}));
    w.showFrame(); // frame 0: nothing
    Placement p;
    p.character = ButtonId;
    p.matrix = QTransform::fromTranslate(1000, 500);
    w.place(p);
    w.showFrame(); // frame 1: the button
    w.removeObject(1);
    w.showFrame(); // frame 2: gone again
    w.end();
    Stage player(model::loadMovie(w.toBytes()));
    player.pointerMove(Inside);
    EXPECT_FALSE(player.pointerOverButton());
    player.advance();
    ASSERT_EQ(player.currentFrame(), 1);
    EXPECT_TRUE(player.pointerOverButton());
    EXPECT_EQ(shown(player), Green);
    EXPECT_FALSE(player.isPlaying()) << "its roll-over action ran";
    player.play();
    player.advance();
    EXPECT_FALSE(player.pointerOverButton());
}

// The button is placed once and carries on into frame 1, so its over state must not be reset by
// the frame step.
TEST(ButtonStateTest, StateSurvivesFrameAdvance)
{
    auto player = buttonMovie(defineButton(ButtonId, stateRecords(), {}));
    player->pointerMove(Inside);
    player->play();
    player->advance();
    ASSERT_EQ(player->currentFrame(), 1);
    EXPECT_EQ(shown(*player), Green) << "the same button stays over while frames go on";
}

} // namespace
