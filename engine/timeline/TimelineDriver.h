#pragma once

#include "TimelineState.h"
#include "model/Movie.h"

#include <bitset>
#include <cstddef>
#include <optional>
#include <span>

namespace engine::timeline {

class Checkpoints;
struct Instance;

// Bounds that keep hostile movies (sprites placing themselves, gotos that
// chase each other) from recursing or growing without end.
struct PlayerLimits {
    int maxNesting = 64;              // sprite levels below the root
    std::size_t maxInstances = 50000; // objects alive in the whole tree
    int maxGotoChain = 32;            // frame scripts that jump on, per step
};

// Moves timelines: applies frame tags, runs the frame-control actions, steps
// and jumps, for the root (level 0) and sprite instances (level 1 and down).
// Holds what one player shares across its timelines: the movie, the limits,
// the instance budget of the running step and the notes already printed.
class TimelineDriver {
public:
    TimelineDriver(const model::Movie& movie, PlayerLimits limits);

    const PlayerLimits& limits() const { return m_limits; }
    // The root's checkpoints, used by jumps at level 0; may be null.
    void setRootCheckpoints(Checkpoints* checkpoints) { m_rootCheckpoints = checkpoints; }

    // How many objects the running step may still create.
    std::size_t budget() const { return m_budget; }
    void setBudget(std::size_t budget) { m_budget = budget; }
    void beginStep(const TimelineState& root);

    // Frame 0 of a timeline that starts now: its tags, then its actions.
    void start(TimelineState& state, const model::Timeline& timeline, int level);
    // One tick: nested sprites first, then this timeline if it plays.
    void advance(TimelineState& state, const model::Timeline& timeline, int level);
    // Shows 'target' (clamped) without running any action; false when the
    // playhead is already there.
    bool jump(TimelineState& state, const model::Timeline& timeline, int target, int level);
    // The frame's actions, then those of the frames they jump to.
    void runFrameActions(TimelineState& state, const model::Timeline& timeline, int level);
    // The display-list tags of one frame, in file order.
    void applyFrameTags(TimelineState& state, const model::Timeline& timeline, int frame, int level);
    // The timeline's own content at 'frame', as if replayed from frame 0.
    DisplayList replay(const model::Timeline& timeline, int frame, int level);

    static int frameCount(const model::Timeline& timeline);

    const model::Movie& movie() const { return m_movie; }
    // Fills a button's own list with the characters of its current state;
    // characters the old and new state share stay as they were.
    void showButtonState(Instance& button, int level);
    // Runs frame-control bytecode (a button's) against a timeline; true when
    // it moved the playhead.
    bool runActions(TimelineState& state, const model::Timeline& timeline, std::span<const std::uint8_t> code,
                    int level);

private:
    void place(DisplayList& list, const model::PlaceObject& tag, int frame, int level);
    std::optional<Instance> create(std::uint16_t characterId, int frame, int level);
    void startNested(Instance& instance, int level);
    bool runActionsOnce(TimelineState& state, const model::Timeline& timeline, int level);
    void noteUnsupported(std::uint8_t code);

    const model::Movie& m_movie;
    PlayerLimits m_limits;
    Checkpoints* m_rootCheckpoints = nullptr;
    std::size_t m_budget = 0;
    std::bitset<256> m_noted;
    // Buttons have no frames; their children are advanced under this.
    model::Timeline m_buttonTimeline;
};

} // namespace engine::timeline
