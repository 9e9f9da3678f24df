#pragma once

#include "FrameEventSink.h"
#include "PlayerHosts.h"
#include "ScriptHost.h"
#include "TimelineState.h"
#include "model/Movie.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace engine::timeline {

class Checkpoints;
struct Instance;
struct LoadedMovie;

// Bounds that keep hostile movies (sprites placing themselves, gotos that
// chase each other) from recursing or growing without end.
struct PlayerLimits {
    int maxNesting = 64;              // sprite levels below the root
    std::size_t maxInstances = 50000; // objects alive in the whole tree
    int maxGotoChain = 32;            // frame scripts that jump on, per step
};

// Moves timelines: applies frame tags, hands frame actions to the script
// host, steps and jumps, for the root (level 0) and sprite instances (level 1
// and down), and tells the frame-event sink what playing shows. Holds what
// one player shares across its timelines: the movie, the limits, the hosts,
// the instance budget of the running step and the next instance serial.
//
// 'owner' names the instance whose timeline 'state' is (its 'nested'), or is
// null for the root.
class TimelineDriver {
public:
    TimelineDriver(const model::Movie& movie, PlayerLimits limits, PlayerHosts hosts = {});

    const PlayerLimits& limits() const { return m_limits; }
    // The root's checkpoints, used by jumps at level 0; may be null.
    void setRootCheckpoints(Checkpoints* checkpoints) { m_rootCheckpoints = checkpoints; }

    // How many objects the running step may still create.
    std::size_t budget() const { return m_budget; }
    void setBudget(std::size_t budget) { m_budget = budget; }
    void beginStep(const TimelineState& root);

    // Frame 0 of a timeline that starts now: its tags, then its actions.
    void start(TimelineState& state, const model::Timeline& timeline, int level, Instance* owner);
    // One tick: nested sprites first, then this timeline if it plays.
    void advance(TimelineState& state, const model::Timeline& timeline, int level, Instance* owner);
    // Shows 'target' (clamped) without running any action; false when the
    // playhead is already there.
    bool jump(TimelineState& state, const model::Timeline& timeline, int target, int level);
    // The frame's actions, then those of the frames they jump to.
    void runFrameActions(TimelineState& state, const model::Timeline& timeline, int level, Instance* owner);
    // The display-list tags of one frame, in file order.
    void applyFrameTags(TimelineState& state, const model::Timeline& timeline, int frame, int level);
    // The timeline's own content at 'frame', as if replayed from frame 0.
    DisplayList replay(const model::Timeline& timeline, int frame, int level);

    static int frameCount(const model::Timeline& timeline);
    // The 0-based frame of a label: an exact match first, then one that
    // differs only in case, as old movies expect.
    static std::optional<int> findLabel(const model::Timeline& timeline, std::string_view label);

    // The movie level 0 plays: the player's own, or one that scripts loaded
    // into level 0 since.
    const model::Movie& movie() const { return *m_movie; }
    // Level 0 plays 'movie' from now on; every loaded movie goes with the
    // old one. The caller starts its root timeline afresh.
    void replaceMovie(const model::Movie& movie);
    // Takes a movie loaded at run time: its timelines and buttons find their
    // characters in its own dictionary from now on. The driver keeps it
    // while anything shows it (see releaseUnused).
    void adopt(std::shared_ptr<const LoadedMovie> loaded);
    // Lets go of the loaded movies that nothing shows any more (their clip
    // was unloaded, loaded again or removed): scripts hear of each, and the
    // movie is freed once nothing else holds it. Call between steps, when
    // no timeline is being walked.
    void releaseUnused();
    // Loaded movies the driver still keeps.
    std::size_t adoptedCount() const { return m_adopted.size(); }
    // How many movies the driver let go of so far (loaded ones and those
    // level 0 played): what is kept by a movie's objects' addresses (drawing
    // caches) is stale once this changes.
    std::uint64_t releasedCount() const { return m_released; }
    // The movie whose dictionary a timeline's tags (or a character's own
    // records) name characters of: a loaded one, else the player's own.
    const model::Movie& movieOf(const model::Timeline& timeline) const;
    const model::Movie& movieOf(const model::Character* character) const;
    // Fills a button's own list with the characters of its current state;
    // characters the old and new state share stay as they were.
    void showButtonState(Instance& button, int level);
    // Hands bytecode to the script host, run against the timeline of
    // 'state' from 'entry' on; true when it moved that playhead. Without a
    // host nothing runs.
    bool runActions(TimelineState& state, const model::Timeline& timeline, std::span<const std::uint8_t> code,
                    int level, Instance* owner, ScriptSource source, std::size_t entry = 0);

    // A script's hold on another timeline than the one it runs on: gotos
    // through it show the frame at once; its actions are the caller's to run.
    std::unique_ptr<TimelineControl> control(TimelineState& state, const model::Timeline& timeline, int level,
                                             Instance* owner);
    // A new object that a script asked for, outside any frame's tags: a
    // character of the movie, or 'character' itself when given (an empty
    // clip). Nothing when the movie's limits are reached. Its first frame is
    // not shown yet: call startNested once it is on its display list.
    std::optional<Instance> instantiate(std::uint16_t characterId, int level, const model::Placement& placement,
                                        std::shared_ptr<const model::Character> character = nullptr);
    // Shows the first frame of a new object on a list at 'level': a sprite
    // runs its first frame's actions, a button shows its up state.
    void startNested(Instance& instance, int level);

    const PlayerHosts& hosts() const { return m_hosts; }
    // The serial of the newest object made; serials only grow.
    std::uint32_t lastSerial() const { return m_nextSerial; }
    // While set, frames are being rebuilt rather than played (a goto's
    // replay, a checkpoint): nothing is reported to the frame-event sink.
    bool rebuilding() const { return m_rebuilding > 0; }
    class RebuildScope {
    public:
        explicit RebuildScope(TimelineDriver& driver) : m_driver(driver) { ++m_driver.m_rebuilding; }
        ~RebuildScope() { --m_driver.m_rebuilding; }
        RebuildScope(const RebuildScope&) = delete;
        RebuildScope& operator=(const RebuildScope&) = delete;

    private:
        TimelineDriver& m_driver;
    };
    // The sink, unless frames are being rebuilt.
    FrameEventSink* liveEvents() const { return m_rebuilding > 0 ? nullptr : m_hosts.events; }
    static TimelineKey keyOf(const Instance* owner);
    // Tells the sink that every timeline in and under 'instance' is gone.
    void reportRemoved(const Instance& instance);

private:
    void place(DisplayList& list, const model::PlaceObject& tag, int frame, int level, const model::Movie& source);
    std::optional<Instance> create(const model::Movie& source, std::uint16_t characterId, int frame, int level,
                                   model::Placement placement);
    // Init actions (main timeline only) run once, the first time their frame
    // is reached, before the frame's objects are placed: classes they bind to
    // symbols apply to those objects. True when they moved the playhead.
    bool runInitActions(TimelineState& state, const model::Timeline& timeline, int frame, int level, Instance* owner);
    bool runActionsOnce(TimelineState& state, const model::Timeline& timeline, int level, Instance* owner);
    // Construction of a new sprite and of the children waiting in it.
    void constructTree(Instance& sprite);
    // The first frame of a new timeline shows: its waiting children's first,
    // then its own (sound and actions).
    void enterFirstFrame(TimelineState& state, const model::Timeline& timeline, int level, Instance* owner);
    // Calls 'visit' with each waiting sprite in 'list' (and in the buttons
    // on it) and the level of its own timeline, 'childLevel' for the list's
    // own objects.
    void visitWaiting(DisplayList& list, const std::function<void(Instance&, int)>& visit, int childLevel);

    // Forgets where the loaded movie's timelines and characters come from.
    void forgetSources(const LoadedMovie& loaded);
    // Tells scripts and sound that 'movie' goes.
    void reportReleased(const model::Movie& movie);

    const model::Movie* m_movie;
    PlayerLimits m_limits;
    Checkpoints* m_rootCheckpoints = nullptr;
    PlayerHosts m_hosts;
    std::size_t m_budget = 0;
    std::uint32_t m_nextSerial = 0;
    int m_rebuilding = 0;
    // While above zero, a new sprite's first frame is being built, and the
    // sprites placed inside it wait (by serial) until it is constructed.
    int m_buildingFirstFrames = 0;
    std::unordered_set<std::uint32_t> m_waitingFirstFrames;
    // Main-timeline frames whose init actions ran, per movie's main timeline.
    std::set<std::pair<const model::Timeline*, int>> m_initialisedFrames;
    std::vector<std::shared_ptr<const LoadedMovie>> m_adopted;
    std::uint64_t m_released = 0;
    std::unordered_map<const model::Timeline*, const model::Movie*> m_timelineSources;
    std::unordered_map<const model::Character*, const model::Movie*> m_characterSources;
    // Buttons have no frames; their children are advanced under this.
    model::Timeline m_buttonTimeline;
};

} // namespace engine::timeline
