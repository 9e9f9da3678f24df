/*
 * Turns a movie's timelines into running display lists: it places, replaces and removes objects
 * from frame tags, moves playheads, and runs frame and init actions through the script host.
 * start() builds a sprite's first frame. advance() moves each child's timeline before its
 * parent's, then steps the playhead through jump(), which either applies frames forward or
 * rebuilds the list from checkpoints or a replay. Every object made by create() or instantiate()
 * uses up the per-step budget set by beginStep() and must stay within the nesting limit. While a
 * parent's first frame is being built, m_buildingFirstFrames and m_waitingFirstFrames hold back
 * the sprites it places until the parent can construct them first. The source maps record which
 * loaded movie each timeline and character came from, for movieOf().
 */
#include "TimelineDriver.h"

#include "Checkpoints.h"
#include "Instance.h"
#include "LoadedMovie.h"
#include "model/Button.h"
#include "model/Sprite.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <variant>

namespace engine::timeline {

namespace {

// Null for anything that is not a sprite, so callers that dereference the result unchecked must
// only pass sprites.
const model::Sprite* asSprite(const Instance& instance)
{
    return instance.isSprite() ? static_cast<const model::Sprite*>(instance.character.get()) : nullptr;
}

// Adds to a counter for the length of a scope.
class CountScope {
public:
    // 'by' may be negative: runActions passes minus the counter's value, so a counter at 2 reads 0
    // for the scope and is 2 again afterwards.
    CountScope(int& counter, int by) : m_counter(counter), m_by(by) { m_counter += m_by; }
    ~CountScope() { m_counter -= m_by; }
    CountScope(const CountScope&) = delete;
    CountScope& operator=(const CountScope&) = delete;

private:
    int& m_counter;
    int m_by;
};

// The bytes go through unsigned char before tolower, so bytes above 127 are valid arguments; the
// four-iterator std::equal makes strings of different lengths unequal, so "Frame1" matches
// "frame1" but not "frame10".
bool sameLabel(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}


// A script's hold on one timeline for the length of one call.
class ScriptedTimeline final : public TimelineControl {
public:
    // Holds references to the state and timeline it controls, so it must not outlive them;
    // runActions keeps it on its own stack for one script call.
    ScriptedTimeline(TimelineDriver& driver, TimelineState& state, const model::Timeline& timeline, int level,
                     Instance* owner)
        : m_driver(driver), m_state(state), m_timeline(timeline), m_level(level), m_owner(owner)
    {
    }

    int currentFrame() const override { return m_state.frame; }
    int frameCount() const override { return TimelineDriver::frameCount(m_timeline); }
    bool isPlaying() const override { return m_state.playing; }
    void play() override { m_state.playing = true; }
    // The sink hears a stop only when the timeline was playing, so repeated stops report once.
    void stop() override
    {
        if (m_state.playing)
            if (FrameEventSink* events = m_driver.liveEvents())
                events->timelineStopped(TimelineDriver::keyOf(m_owner));
        m_state.playing = false;
    }
    // jump() clamps the frame and refuses the frame already shown; the sink then hears the clamped
    // frame, read back from the state.
    bool gotoFrame(int frame) override
    {
        if (!m_driver.jump(m_state, m_timeline, frame, m_level))
            return false;
        m_moved = true;
        if (FrameEventSink* events = m_driver.liveEvents())
            events->timelineJumped(TimelineDriver::keyOf(m_owner), m_timeline, m_state.frame);
        return true;
    }
    bool hasLabel(std::string_view label) const override
    {
        return TimelineDriver::findLabel(m_timeline, label).has_value();
    }
    // findLabel tries an exact match before a case-insensitive one; false when no label matches or
    // the timeline already shows that frame.
    bool gotoLabel(std::string_view label) override
    {
        const std::optional<int> frame = TimelineDriver::findLabel(m_timeline, label);
        return frame && gotoFrame(*frame);
    }

    void stopAllSounds() override
    {
        if (FrameEventSink* events = m_driver.liveEvents())
            events->stopAllSounds();
    }

    // Stays true once any goto in this call moved the playhead, even if a later one came back;
    // runActionsOnce compares frames to tell the two cases apart.
    bool moved() const { return m_moved; }

private:
    TimelineDriver& m_driver;
    TimelineState& m_state;
    const model::Timeline& m_timeline;
    int m_level;
    Instance* m_owner;
    bool m_moved = false;
};

} // namespace

// Only the address of 'movie' is kept, so the movie must stay alive until replaceMovie swaps it.
TimelineDriver::TimelineDriver(const model::Movie& movie, PlayerLimits limits, PlayerHosts hosts)
    : m_movie(&movie), m_limits(limits), m_hosts(hosts)
{
}

// Every adopted movie is let go with the old root movie, which is why the count grows by one more
// than the adopted movies. Clearing the init-action record lets the new movie's init actions run;
// the old movie is reported before m_movie changes.
void TimelineDriver::replaceMovie(const model::Movie& movie)
{
    for (const auto& loaded : m_adopted)
        reportReleased(*loaded->movie);
    m_released += m_adopted.size() + 1;
    m_adopted.clear();
    m_timelineSources.clear();
    m_characterSources.clear();
    m_initialisedFrames.clear();
    reportReleased(*m_movie);
    m_movie = &movie;
}

void TimelineDriver::releaseUnused()
{
    // A movie shown anywhere is held by the instance showing it; one that
    // only the driver holds is shown nowhere. Releasing one may leave
    // another (loaded inside it) unheld, so this repeats until none is.
    for (bool released = true; released;) {
        released = false;
        for (auto it = m_adopted.begin(); it != m_adopted.end();) {
            // A count above one means something besides the driver still shares the loaded movie,
            // such as an instance showing it; erase() returns the next element, so nothing is
            // skipped.
            if (it->use_count() > 1) {
                ++it;
                continue;
            }
            forgetSources(**it);
            reportReleased(*(*it)->movie);
            it = m_adopted.erase(it);
            ++m_released;
            released = true;
        }
    }
}

// The script host hears first, then the frame event sink; a null host is skipped.
void TimelineDriver::reportReleased(const model::Movie& movie)
{
    if (m_hosts.scripts)
        m_hosts.scripts->movieReleased(movie);
    if (m_hosts.events)
        m_hosts.events->movieReleased(movie);
}

// Once these entries are gone, movieOf() resolves the loaded movie's timelines and characters to
// m_movie. The init-action record is cleared only for the loaded root timeline.
void TimelineDriver::forgetSources(const LoadedMovie& loaded)
{
    const model::Movie* source = loaded.movie.get();
    std::erase_if(m_timelineSources, [source](const auto& entry) { return entry.second == source; });
    std::erase_if(m_characterSources, [source](const auto& entry) { return entry.second == source; });
    std::erase_if(m_initialisedFrames, [&loaded](const auto& frame) { return frame.first == &loaded.timeline; });
}

// The loaded root timeline, the loaded object itself, every non-null character and every sprite's
// timeline map to the loaded movie. The shared reference kept last is the one releaseUnused()
// counts against.
void TimelineDriver::adopt(std::shared_ptr<const LoadedMovie> loaded)
{
    const model::Movie* source = loaded->movie.get();
    m_timelineSources[&loaded->timeline] = source;
    m_characterSources[loaded.get()] = source;
    for (const auto& [id, character] : source->characters) {
        if (!character)
            continue;
        m_characterSources[character.get()] = source;
        if (character->kind == model::CharacterKind::Sprite)
            m_timelineSources[&static_cast<const model::Sprite&>(*character).timeline] = source;
    }
    m_adopted.push_back(std::move(loaded));
}

// The check for an empty map skips the lookup when nothing was loaded; any timeline that was never
// registered belongs to m_movie.
const model::Movie& TimelineDriver::movieOf(const model::Timeline& timeline) const
{
    if (m_timelineSources.empty())
        return *m_movie;
    const auto it = m_timelineSources.find(&timeline);
    return it == m_timelineSources.end() ? *m_movie : *it->second;
}

const model::Movie& TimelineDriver::movieOf(const model::Character* character) const
{
    if (m_characterSources.empty())
        return *m_movie;
    const auto it = m_characterSources.find(character);
    return it == m_characterSources.end() ? *m_movie : *it->second;
}

// The root has no instance, so it uses RootTimelineKey. Each object is keyed by its serial, which
// changes when place() swaps in another character, so the new object gets a new key.
TimelineKey TimelineDriver::keyOf(const Instance* owner)
{
    return owner ? owner->serial : RootTimelineKey;
}

// Walks the whole nested tree so that every sprite beneath reports timelineRemoved; buttons are
// not reported themselves, but their children are walked. Nothing happens without a listener.
void TimelineDriver::reportRemoved(const Instance& instance)
{
    FrameEventSink* events = liveEvents();
    if (!events)
        return;
    if (instance.isSprite())
        events->timelineRemoved(instance.serial);
    for (std::size_t i = 0; i < instance.nested.displayList.size(); ++i)
        reportRemoved(instance.nested.displayList.instanceAt(i));
}

// An exact map lookup comes first. Otherwise the first label in the map's iteration order that
// matches case-insensitively wins.
std::optional<int> TimelineDriver::findLabel(const model::Timeline& timeline, std::string_view label)
{
    if (auto it = timeline.labelToFrame.find(std::string(label)); it != timeline.labelToFrame.end())
        return it->second;
    for (const auto& [name, frame] : timeline.labelToFrame) {
        if (sameLabel(name, label))
            return frame;
    }
    return std::nullopt;
}

// Never below 1, so an empty timeline still has frame 0 and clamping to 0..frameCount()-1 stays
// valid.
int TimelineDriver::frameCount(const model::Timeline& timeline)
{
    return std::max<int>(1, int(timeline.frames.size()));
}

// The budget is the instance limit minus what the root tree already holds, and 0 when at or over
// it. For example, a limit of 1000 with 990 used leaves 10 new objects for this step.
void TimelineDriver::beginStep(const TimelineState& root)
{
    const std::size_t used = root.displayList.totalInstances();
    m_budget = used < m_limits.maxInstances ? m_limits.maxInstances - used : 0;
}

void TimelineDriver::start(TimelineState& state, const model::Timeline& timeline, int level, Instance* owner)
{
    // Resetting the state drops any earlier frame, list and play state before frame 0's init
    // actions run ahead of its tags.
    state = {};
    runInitActions(state, timeline, 0, level, owner);
    // Only a sprite being built outside a replay is live; the root (no owner) and lists rebuilt by
    // replay or checkpoints are not.
    const bool live = owner && m_rebuilding == 0;
    // A sprite placed while its parent's first frame is built waits for the
    // parent: the parent's constructor runs first and already finds it.
    const bool waits = live && m_buildingFirstFrames > 0;
    {
        // Only live sprites raise the counter while frame 0's tags place their children, so a
        // child sprite placed in that span sees a positive count and waits.
        const CountScope building(m_buildingFirstFrames, live ? 1 : 0);
        applyFrameTags(state, timeline, 0, level);
    }
    if (waits) {
        // The waiting sprite is reached later, when the parent it waits for is constructed and
        // entered, through visitWaiting.
        m_waitingFirstFrames.insert(owner->serial);
        return;
    }
    if (live)
        constructTree(*owner);
    enterFirstFrame(state, timeline, level, owner);
}

void TimelineDriver::constructTree(Instance& sprite)
{
    // Scripts construct a sprite once its first frame's children are there,
    // parents before children, and before any of their actions run.
    if (m_hosts.scripts && !movieOf(asSprite(sprite)->timeline).actionScript3)
        m_hosts.scripts->built(sprite);
    visitWaiting(sprite.nested.displayList, [this](Instance& child, int) { constructTree(child); }, 0);
}

void TimelineDriver::enterFirstFrame(TimelineState& state, const model::Timeline& timeline, int level,
                                     Instance* owner)
{
    // The children's first frames run before their parent's, as when each
    // child is placed on its own.
    visitWaiting(
        state.displayList,
        [this](Instance& child, int childLevel) {
            // Leaving the set before entering keeps a sprite from being entered twice if a later
            // visit finds it again.
            m_waitingFirstFrames.erase(child.serial);
            enterFirstFrame(child.nested, asSprite(child)->timeline, childLevel, &child);
        },
        level + 1);
    // The sink hears frame 0 entered only after every waiting child has entered its own first
    // frame.
    if (FrameEventSink* events = liveEvents())
        events->frameEntered(keyOf(owner), movieOf(timeline), timeline, 0);
    runFrameActions(state, timeline, level, owner);
}

void TimelineDriver::visitWaiting(DisplayList& list, const std::function<void(Instance&, int)>& visit,
                                  int childLevel)
{
    // Nothing waits in most trees: leave their shared objects unshared.
    if (m_waitingFirstFrames.empty())
        return;
    // Scripts run by 'visit' may add or remove objects: look each one up again
    // by its depth and serial.
    std::vector<std::pair<Depth, std::uint32_t>> candidates;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Instance& child = list.instanceAt(i);
        // Buttons with children are taken too, since a waiting sprite may sit inside a button's
        // shown state; they are searched one level deeper.
        if (m_waitingFirstFrames.contains(child.serial) || (child.isButton() && !child.nested.displayList.empty()))
            candidates.emplace_back(list.depthAt(i), child.serial);
    }
    for (const auto& [depth, serial] : candidates) {
        Instance* child = list.findMutable(depth);
        // Skipped when a script removed the object or put another one (another serial) at that
        // depth.
        if (!child || child->serial != serial)
            continue;
        if (child->isButton())
            visitWaiting(child->nested.displayList, visit, childLevel + 1);
        else if (m_waitingFirstFrames.contains(serial))
            visit(*child, childLevel);
    }
}

// Unlike the stack object inside runActions, this control lives on the heap and still holds
// references, so it must not outlive 'state' or 'timeline'.
std::unique_ptr<TimelineControl> TimelineDriver::control(TimelineState& state, const model::Timeline& timeline,
                                                         int level, Instance* owner)
{
    return std::make_unique<ScriptedTimeline>(*this, state, timeline, level, owner);
}

std::optional<Instance> TimelineDriver::instantiate(std::uint16_t characterId, int level,
                                                    const model::Placement& placement,
                                                    std::shared_ptr<const model::Character> character)
{
    // Without a character the id is looked up in m_movie as if placed on frame 0.
    if (!character)
        return create(*m_movie, characterId, 0, level, placement);
    // With a given character, the nesting limit applies to every kind. For example, with a limit
    // of 3, level 2 passes (3 > 3 is false) and level 3 is refused.
    if (m_budget == 0 || level + 1 > m_limits.maxNesting)
        return std::nullopt;
    Instance instance;
    instance.characterId = characterId;
    instance.character = std::move(character);
    instance.serial = ++m_nextSerial;
    instance.placement = placement;
    --m_budget;
    return instance;
}

std::optional<Instance> TimelineDriver::create(const model::Movie& source, std::uint16_t characterId, int frame,
                                              int level, model::Placement placement)
{
    auto it = source.characters.find(characterId);
    // Fails for an unknown id, a null character or a spent budget; in each case no serial is
    // taken.
    if (it == source.characters.end() || !it->second || m_budget == 0)
        return std::nullopt;
    Instance instance;
    instance.characterId = characterId;
    instance.character = it->second;
    instance.placedFrame = frame;
    instance.serial = ++m_nextSerial;
    // Placed before its own first frame runs, so that frame's scripts see
    // where the object is.
    instance.placement = std::move(placement);
    // Only sprites are held to the nesting limit here, and a refused sprite has already taken a
    // serial; the budget drops only on success.
    if (instance.isSprite() && level + 1 > m_limits.maxNesting)
        return std::nullopt;
    --m_budget;
    return instance;
}

void TimelineDriver::startNested(Instance& instance, int level)
{
    // Clearing the nested state first means a replaced object never keeps its predecessor's
    // children; kinds other than sprites and buttons keep it empty.
    instance.nested = {};
    if (const model::Sprite* sprite = asSprite(instance)) {
        // Scripts may give it its class first, so that its children's first
        // frames see the class's methods.
        if (m_hosts.scripts && m_rebuilding == 0 && !movieOf(sprite->timeline).actionScript3)
            m_hosts.scripts->placed(instance);
        start(instance.nested, sprite->timeline, level + 1, &instance);
    }
    else if (instance.isButton())
        showButtonState(instance, level);
}

// Rebuilds the button's children for its current state. A child at the same depth with the same
// character is copied over with its running state; any other child is created fresh and started.
void TimelineDriver::showButtonState(Instance& button, int level)
{
    const auto* definition = dynamic_cast<const model::Button*>(button.character.get());
    // A button that shows itself would nest without end.
    if (!definition || level + 1 > m_limits.maxNesting)
        return;
    // shownRecords turns the button state into the record mask; a record is shown when any of its
    // state bits is in it.
    const std::uint8_t shown = shownRecords(button.buttonState);
    const DisplayList previous = std::move(button.nested.displayList);
    DisplayList list;
    for (const model::ButtonRecord& record : definition->records) {
        if (!(record.states & shown))
            continue;
        const Instance* kept = previous.find(record.depth);
        std::optional<Instance> child;
        if (kept && kept->characterId == record.characterId)
            child = *kept;
        else if ((child = create(movieOf(definition), record.characterId, 0, level + 1, record.placement)))
            startNested(*child, level + 1);
        if (!child)
            continue;
        // Even kept children get the record's placement again, so a state change resets where they
        // stand.
        child->placement = record.placement;
        list.insert(record.depth, std::move(*child));
    }
    button.nested.displayList = std::move(list);
    // A button's children list never plays as a timeline of its own: advance() moves only the
    // children inside it.
    button.nested.playing = false;
}

void TimelineDriver::place(DisplayList& list, const model::PlaceObject& tag, int frame, int level,
                           const model::Movie& source)
{
    // Without 'move', an object already at the depth makes the check below return, so the tag does
    // nothing.
    Instance* existing = tag.move ? list.findMutable(tag.depth) : nullptr;
    if (!existing) {
        // A new object needs a character and a free depth; anything else is
        // a tag that has nothing to act on.
        if (!tag.characterId || list.find(tag.depth))
            return;
        model::Placement placement;
        tag.applyTo(placement);
        std::optional<Instance> instance = create(source, *tag.characterId, frame, level, std::move(placement));
        if (!instance)
            return;
        list.insert(tag.depth, std::move(*instance));
        // Its first frame runs once it is on the list, where its scripts
        // find it.
        if (Instance* placed = list.findMutable(tag.depth))
            startNested(*placed, level);
        return;
    }
    // If creating the new character fails, the tag falls through and only updates the old object's
    // placement.
    if (tag.characterId && *tag.characterId != existing->characterId) {
        // Replacing the character keeps the placement but starts a new object.
        model::Placement placement = existing->placement;
        tag.applyTo(placement);
        std::optional<Instance> fresh = create(source, *tag.characterId, frame, level, std::move(placement));
        if (fresh) {
            reportRemoved(*existing);
            existing->characterId = fresh->characterId;
            existing->character = std::move(fresh->character);
            existing->placedFrame = frame;
            existing->serial = fresh->serial;
            // Clearing the runtime state and giving a new serial make the swapped object a new one
            // in the same slot; the old tree is reported removed first.
            existing->runtime = {};
            existing->buttonState = fresh->buttonState;
            existing->placement = std::move(fresh->placement);
            startNested(*existing, level);
            return;
        }
    }
    // The object and its nested timeline keep running; only its placement changes.
    tag.applyTo(existing->placement, existing->runtime.scripted);
}

void TimelineDriver::applyFrameTags(TimelineState& state, const model::Timeline& timeline, int frame, int level)
{
    // Frames outside the tag list, including any frame of an empty timeline, place nothing.
    if (frame < 0 || frame >= int(timeline.frames.size()))
        return;
    const model::Movie& source = movieOf(timeline);
    // Tags apply in their order within the frame; DoAction tags are left to runActionsOnce.
    for (const model::FrameTag& tag : timeline.frames[std::size_t(frame)].tags) {
        if (const auto* placeTag = std::get_if<model::PlaceObject>(&tag))
            place(state.displayList, *placeTag, frame, level, source);
        else if (const auto* removeTag = std::get_if<model::RemoveObject>(&tag)) {
            if (const Instance* removed = state.displayList.find(removeTag->depth))
                reportRemoved(*removed);
            state.displayList.remove(removeTag->depth);
        }
    }
}

// RebuildScope marks the driver as rebuilding, so sprites made here are not live: they get no
// placed or built call and never wait. Only the list is returned; the frame and play state are
// dropped.
DisplayList TimelineDriver::replay(const model::Timeline& timeline, int frame, int level)
{
    RebuildScope rebuilding(*this);
    TimelineState state;
    for (int f = 0; f <= frame; ++f)
        applyFrameTags(state, timeline, f, level);
    return std::move(state.displayList);
}

bool TimelineDriver::jump(TimelineState& state, const model::Timeline& timeline, int target, int level)
{
    target = std::clamp(target, 0, frameCount(timeline) - 1);
    if (target == state.frame)
        return false;
    // Only the root (level 0) has checkpoints; sprites step forward frame by frame and replay from
    // frame 0 to go back.
    Checkpoints* checkpoints = level == 0 ? m_rootCheckpoints : nullptr;
    // For example, with an interval of 32, going from frame 10 to 40 applies frames 11 to 40 one
    // by one, while going to 50 or back to 5 rebuilds. An interval of 0 steps forward for any
    // distance.
    const bool nearAhead = target > state.frame
        && (!checkpoints || checkpoints->interval() == 0 || target - state.frame <= checkpoints->interval());
    if (nearAhead) {
        for (int f = state.frame + 1; f <= target; ++f)
            applyFrameTags(state, timeline, f, level);
    } else {
        DisplayList rebuilt = checkpoints ? checkpoints->rebuild(target, *this) : replay(timeline, target, level);
        DisplayList previous = std::move(state.displayList);
        state.displayList = DisplayList::merged(rebuilt, previous);
        // Only a listener needs to hear which objects the jump took away.
        for (std::size_t i = 0; liveEvents() && i < previous.size(); ++i) {
            const Instance& old = previous.instanceAt(i);
            // An old object counts as taken when its depth is now empty or holds another serial.
            const Instance* now = state.displayList.find(previous.depthAt(i));
            if (!now || now->serial != old.serial)
                reportRemoved(old);
        }
    }
    state.frame = target;
    return true;
}

void TimelineDriver::advance(TimelineState& state, const model::Timeline& timeline, int level, Instance* owner)
{
    // Children first: a sprite placed by this very tick shows its first frame
    // now and moves on from the next tick.
    for (std::size_t i = 0; i < state.displayList.size(); ++i) {
        const Instance& peek = state.displayList.instanceAt(i);
        if (!peek.isSprite() && !(peek.isButton() && !peek.nested.displayList.empty()))
            continue;
        Instance& child = state.displayList.mutableInstanceAt(i);
        // Buttons advance against m_buttonTimeline, which only moves the sprites inside them.
        advance(child.nested, child.isSprite() ? asSprite(child)->timeline : m_buttonTimeline, level + 1, &child);
    }
    // Stopped timelines and timelines with a single frame do not move, though their children above
    // already did.
    if (!state.playing || frameCount(timeline) < 2)
        return;
    // The last frame wraps to 0: with 5 frames, frame 4 goes to 0, and that backward jump rebuilds
    // the list.
    const int next = state.frame + 1 < frameCount(timeline) ? state.frame + 1 : 0;
    // The next frame's init actions run before its tags are applied by jump().
    runInitActions(state, timeline, next, level, owner);
    jump(state, timeline, next, level);
    if (FrameEventSink* events = liveEvents())
        events->frameEntered(keyOf(owner), movieOf(timeline), timeline, state.frame);
    runFrameActions(state, timeline, level, owner);
}

void TimelineDriver::runFrameActions(TimelineState& state, const model::Timeline& timeline, int level,
                                     Instance* owner)
{
    // The loop runs at most maxGotoChain + 1 times: with a limit of 2, a script jumping on every
    // frame it lands on runs three frames' actions before the chain stops.
    if (!m_hosts.scripts || movieOf(timeline).actionScript3)
        return;
    // A script that jumps runs the script of the frame it lands on; jumps
    // that keep chasing each other are cut off.
    for (int chain = 0; chain <= m_limits.maxGotoChain; ++chain) {
        if (!runActionsOnce(state, timeline, level, owner))
            return;
    }
}

bool TimelineDriver::runInitActions(TimelineState& state, const model::Timeline& timeline, int frame, int level,
                                    Instance* owner)
{
    if (!m_hosts.scripts || frame < 0 || frame >= int(timeline.frames.size()) || movieOf(timeline).actionScript3)
        return false;
    const model::Frame& reached = timeline.frames[std::size_t(frame)];
    // The pair is recorded before any code runs, so a script that lands on the same frame again
    // does not run its init actions twice.
    if (reached.initActions.empty() || !m_initialisedFrames.emplace(&timeline, frame).second)
        return false;
    bool jumped = false;
    for (const model::InitAction& init : reached.initActions)
        if (init.code)
            jumped |= runActions(state, timeline, init.code->bytes, level, owner, ScriptSource::Init, init.code->start);
    return jumped;
}

bool TimelineDriver::runActionsOnce(TimelineState& state, const model::Timeline& timeline, int level,
                                    Instance* owner)
{
    // The start frame is kept so that a goto returning to it does not count as a move and does not
    // loop.
    const int frame = state.frame;
    if (frame < 0 || frame >= int(timeline.frames.size()))
        return false;
    // A goto may land on a frame whose init actions have not run yet.
    bool jumped = runInitActions(state, timeline, frame, level, owner);
    const model::Frame& shown = timeline.frames[std::size_t(frame)];
    for (const model::FrameTag& tag : shown.tags) {
        const auto* doAction = std::get_if<model::DoAction>(&tag);
        if (doAction && doAction->code)
            jumped |= runActions(state, timeline, doAction->code->bytes, level, owner, ScriptSource::Frame,
                                 doAction->code->start);
    }
    // True only when a script moved the playhead and it ended on another frame; a goto to the
    // current frame or a goto there and back ends the chain.
    return jumped && state.frame != frame;
}

bool TimelineDriver::runActions(TimelineState& state, const model::Timeline& timeline,
                                std::span<const std::uint8_t> code, int level, Instance* owner, ScriptSource source,
                                std::size_t entry)
{
    if (!m_hosts.scripts)
        return false;
    // What a script places is no part of the first frame being built around it.
    const CountScope scripting(m_buildingFirstFrames, -m_buildingFirstFrames);
    ScriptedTimeline control(*this, state, timeline, level, owner);
    ScriptCall call;
    call.source = source;
    call.code = code;
    call.entry = entry;
    // The version comes from the movie the timeline belongs to, so code in a loaded movie runs
    // with that movie's version.
    call.swfVersion = movieOf(timeline).version;
    call.target = owner;
    call.level = level;
    // The host's return value is not used; whether the playhead moved comes from the control,
    // which saw every goto.
    m_hosts.scripts->run(call, control);
    return control.moved();
}

} // namespace engine::timeline
