// A stage whose sink hears a stream sound lets the sound's position pace the
// frames: it waits while the sound is inside the frame shown, catches up
// (several frames at one tick) while behind, and goes back to its clock when the lead makes no
// sense or no stream plays.
#include "SwfWriter.h"
#include "model/MovieLoader.h"
#include "stage/Stage.h"
#include "timeline/FrameEventSink.h"

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;

namespace {

class LeadingSink final : public engine::timeline::FrameEventSink {
public:
    std::optional<double> lead;

    void frameEntered(engine::timeline::TimelineKey, const engine::model::Movie&, const engine::model::Timeline&,
                      int) override
    {
    }
    void timelineJumped(engine::timeline::TimelineKey, const engine::model::Timeline&, int) override {}
    void timelineStopped(engine::timeline::TimelineKey) override {}
    void timelineRemoved(engine::timeline::TimelineKey) override {}
    void playerPaused() override {}
    void playerResumed() override {}
    void stopAllSounds() override {}
    std::optional<double> streamLead(double) override { return lead; }
};

} // namespace

TEST(StreamPacing, StageTicksFollowTheStreamLead)
{
    florvane::test::SwfWriter w(8, 100, 100, 10);
    for (int f = 0; f < 100; ++f)
        w.showFrame();
    w.end();
    LeadingSink sink;
    engine::StageOptions options;
    options.events = &sink;
    engine::Stage stage(engine::model::loadMovie(w.toBytes()), std::move(options));
    const auto t0 = engine::Stage::Clock::time_point(1000s);
    stage.startClock(t0);

    struct Step {
        std::optional<double> lead;
        int ticks;
    };
    // Each step comes at the next 100 ms tick of a 10 fps clock.
    const Step steps[] = {
        {std::nullopt, 1}, // no stream: the clock
        {1.0, 0},          // the sound has not started the frame shown
        {2.5, 0},
        {0.4, 0},          // the sound is inside the frame shown
        {0.0, 1},          // and has just left it
        {-0.2, 1},
        {-2.5, 3},         // behind: catch up at once
        {-50.0, 1},        // nonsense (a stalled device): the clock
        {60.0, 1},
    };
    int frame = 0;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        sink.lead = steps[i].lead;
        const int ran = stage.tick(t0 + (i + 1) * 100ms);
        EXPECT_EQ(ran, steps[i].ticks) << "step " << i;
        frame += ran;
        EXPECT_EQ(stage.currentFrame(), frame) << "step " << i;
    }
}
