// The seams of a running stage: what the frame-event sink hears, the runtime
// state of instances across gotos, and the offscreen layer step.
#include "PixelChecks.h"
#include "TimelineFixture.h"
#include "stage/Stage.h"
#include "timeline/DisplayList.h"
#include "timeline/FrameEventSink.h"
#include "timeline/Instance.h"
#include "timeline/ScriptHost.h"

#include "model/EditText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace florvane::test;
using engine::timeline::TimelineKey;

namespace {

// Records each event as a short line such as "enter owner:frame", joined by ", ", so a test checks
// a whole sequence, in order, against one string.
class RecordedEvents final : public engine::timeline::FrameEventSink {
public:
    void frameEntered(TimelineKey owner, const model::Movie&, const model::Timeline&, int frame) override
    {
        add("enter " + std::to_string(owner) + ":" + std::to_string(frame));
    }
    void timelineJumped(TimelineKey owner, const model::Timeline&, int frame) override
    {
        add("jump " + std::to_string(owner) + ":" + std::to_string(frame));
    }
    void timelineStopped(TimelineKey owner) override { add("stop " + std::to_string(owner)); }
    void timelineRemoved(TimelineKey owner) override { add("remove " + std::to_string(owner)); }
    void playerPaused() override { add("pause"); }
    void playerResumed() override { add("resume"); }
    void stopAllSounds() override { add("stop all"); }

    // Returns what has been recorded since the last take and clears it, so each check sees only
    // the events of the calls just before it.
    std::string take()
    {
        std::string all = m_text;
        m_text.clear();
        return all;
    }

private:
    // Puts the separator between lines only, never before the first.
    void add(const std::string& line) { m_text += (m_text.empty() ? "" : ", ") + line; }
    std::string m_text;
};

constexpr std::uint16_t Box = 1;
constexpr std::uint16_t Clip = 2;

TEST(StageRuntimeTest, FrameEventsFollowPlayingOnly)
{
    MovieBuilder b;
    b.addShape(Box);
    b.addSprite(Clip, {{placeAt(1, Box)}, {}});
    // Forty root frames let a goto land far ahead; the clip is placed in frame 0 and removed in
    // frame 2.
    std::vector<FrameTags> frames(40);
    frames[0] = {placeAt(1, Clip)};
    frames[2] = {removeAt(1)};
    b.setRoot(frames);
    RecordedEvents events;
    engine::StageOptions options;
    options.events = &events;
    engine::Stage stage(b.build(), std::move(options));
    // A placed sprite's serial is its timeline key in the events, which the root's key 0 must not
    // equal.
    const TimelineKey clip = stage.displayList().find(1)->serial;
    ASSERT_NE(clip, engine::timeline::RootTimelineKey);
    const std::string c = std::to_string(clip);
    EXPECT_EQ(events.take(), "enter " + c + ":0, enter 0:0") << "the sprite starts as the root's frame 0 shows";

    stage.advance();
    EXPECT_EQ(events.take(), "enter " + c + ":1, enter 0:1");
    stage.advance();
    // In root frame 2 the two-frame clip first wraps to its frame 0, then is removed, then the
    // root enters frame 2.
    EXPECT_EQ(events.take(), "enter " + c + ":0, remove " + c + ", enter 0:2");

    // A goto far ahead rebuilds through checkpoints: only the landing counts.
    stage.gotoFrame(35);
    EXPECT_EQ(events.take(), "jump 0:35");
    stage.gotoFrame(1);
    const TimelineKey again = stage.displayList().find(1)->serial;
    EXPECT_NE(again, clip) << "a sprite made anew by a goto is a new timeline";
    EXPECT_EQ(events.take(), "jump 0:1");

    // Two stops give a single pause, and play gives a single resume.
    stage.stop();
    stage.stop();
    stage.play();
    EXPECT_EQ(events.take(), "pause, resume");
}

// A script host that takes over the sprite it runs in, as a script moving a
// clip does.
class TakingOver final : public engine::timeline::ScriptHost {
public:
    bool run(const engine::timeline::ScriptCall& call, engine::timeline::TimelineControl&) override
    {
        // Acts only on scripts running in a Clip instance: marks it scripted, gives it a text
        // field state and moves it to (7, 7).
        if (call.target && call.target->characterId == Clip) {
            call.target->runtime.scripted = true;
            auto look = std::make_shared<engine::model::EditText>(0);
            look->initialText = QStringLiteral("set by script");
            call.target->runtime.field = engine::timeline::FieldState::initial(std::move(look));
            call.target->placement.matrix = QTransform::fromTranslate(7, 7);
        }
        return false;
    }
};

TEST(StageRuntimeTest, ScriptedInstancesKeepTheirStateThroughTimelineMovesAndGotos)
{
    MovieBuilder b;
    b.addShape(Box);
    // The clip's frame 0 carries an action block, so the host runs as soon as the clip is placed.
    b.addSprite(Clip, {{placeAt(1, Box), actions({act::raw({0x00})})}});
    // Root frames 1 and 50 move the clip, moves a scripted clip must ignore.
    std::vector<FrameTags> frames(80);
    frames[0] = {placeAt(1, Clip)};
    frames[1] = {moveAt(1, QTransform::fromTranslate(100, 0))};
    frames[50] = {moveAt(1, QTransform::fromTranslate(200, 0))};
    b.setRoot(frames);
    engine::StageOptions options;
    options.scripts = std::make_unique<TakingOver>();
    engine::Stage stage(b.build(), std::move(options));

    // Looked up again on each use, since a goto may replace the instance.
    auto clip = [&] { return stage.displayList().find(1); };
    ASSERT_TRUE(clip() && clip()->runtime.scripted);
    const std::uint32_t serial = clip()->serial;
    stage.advance();
    EXPECT_EQ(clip()->placement.matrix, QTransform::fromTranslate(7, 7)) << "the timeline moved a scripted clip";
    stage.gotoFrame(70); // through checkpoints
    stage.gotoFrame(2);  // back: a rebuild from frame 0
    ASSERT_TRUE(clip());
    EXPECT_EQ(clip()->serial, serial) << "the clip stayed, so it is the same object";
    EXPECT_TRUE(clip()->runtime.scripted);
    ASSERT_TRUE(clip()->runtime.field);
    EXPECT_EQ(clip()->runtime.field->content->text(), QStringLiteral("set by script"));
    EXPECT_EQ(clip()->placement.matrix, QTransform::fromTranslate(7, 7));
}

// Blend modes go through the layer step; the colours are the formulas'
// results over the background.
struct BlendCase {
    const char* name;
    std::uint8_t mode;
    model::Rgba source;
    model::Rgba expected; // over the background below
};

class StageBlendTest : public testing::TestWithParam<BlendCase> {};

constexpr model::Rgba Backdrop{40, 100, 200, 255};

TEST_P(StageBlendTest, LayerIsCompositedWithItsBlendMode)
{
    const BlendCase& c = GetParam();
    MovieBuilder b;
    b.movie().background = Backdrop;
    // A 100-pixel box at the origin in a 200 by 100 image: pixel (50, 50) lies inside it and (150,
    // 50) beside it.
    b.addRect(Box, QRectF(0, 0, 100 * 20, 100 * 20), c.source);
    b.addSprite(Clip, {{placeAt(1, Box)}});
    model::PlaceObject place = placeAt(1, Clip);
    // The mode is set on the sprite's placement, so the sprite is drawn as a layer and composited
    // with that mode.
    place.blendMode = c.mode;
    b.setRoot({{place}});
    const QImage image = engine::Stage(b.build()).renderImage({200, 100});
    EXPECT_TRUE(pixelNear(image, 50, 50, c.expected, 2)) << c.name;
    EXPECT_TRUE(pixelNear(image, 150, 50, Backdrop, 0)) << c.name << ": beside the object";
}

// Multiply gives 128*40/255 ≈ 20, 255*100/255 = 100 and 0; add gives 230+40, 100+100 and 100+200,
// clamped to 255, 200, 255; layer and the out-of-range 200 draw like normal.
INSTANTIATE_TEST_SUITE_P(
    Modes, StageBlendTest,
    testing::Values(BlendCase{"normal", 0, {200, 50, 10, 255}, {200, 50, 10, 255}},
                    BlendCase{"layer", 2, {200, 50, 10, 255}, {200, 50, 10, 255}},
                    BlendCase{"multiply", 3, {128, 255, 0, 255}, {20, 100, 0, 255}},
                    BlendCase{"add", 8, {230, 100, 100, 255}, {255, 200, 255, 255}},
                    BlendCase{"reserved value", 200, {200, 50, 10, 255}, {200, 50, 10, 255}}),
    [](const testing::TestParamInfo<BlendCase>& info) {
        // Test names may not contain spaces, so "reserved value" becomes "reserved_value".
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

} // namespace
