#include "TimelineDriver.h"

#include "ActionList.h"
#include "Checkpoints.h"
#include "Instance.h"
#include "model/Button.h"
#include "model/Sprite.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <variant>

namespace engine::timeline {

namespace {

const model::Sprite* asSprite(const Instance& instance)
{
    return instance.isSprite() ? static_cast<const model::Sprite*>(instance.character.get()) : nullptr;
}

bool sameLabel(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// Labels match exactly first; old movies also reach them ignoring case.
std::optional<int> findLabel(const model::Timeline& timeline, const std::string& label)
{
    if (auto it = timeline.labelToFrame.find(label); it != timeline.labelToFrame.end())
        return it->second;
    for (const auto& [name, frame] : timeline.labelToFrame) {
        if (sameLabel(name, label))
            return frame;
    }
    return std::nullopt;
}

void applyProperties(Instance& instance, const model::PlaceObject& tag)
{
    if (tag.matrix)
        instance.matrix = *tag.matrix;
    if (tag.colorTransform)
        instance.colorTransform = *tag.colorTransform;
    if (tag.ratio)
        instance.ratio = *tag.ratio;
    if (tag.name)
        instance.name = *tag.name;
    if (tag.clipDepth)
        instance.clipDepth = *tag.clipDepth;
    if (tag.blendMode)
        instance.blendMode = *tag.blendMode;
    if (!tag.filterData.empty())
        instance.filterData = std::make_shared<const std::vector<std::uint8_t>>(tag.filterData);
    if (tag.cacheAsBitmap)
        instance.cacheAsBitmap = *tag.cacheAsBitmap;
}

} // namespace

TimelineDriver::TimelineDriver(const model::Movie& movie, PlayerLimits limits)
    : m_movie(movie), m_limits(limits)
{
}

int TimelineDriver::frameCount(const model::Timeline& timeline)
{
    return std::max<int>(1, int(timeline.frames.size()));
}

void TimelineDriver::beginStep(const TimelineState& root)
{
    const std::size_t used = root.displayList.totalInstances();
    m_budget = used < m_limits.maxInstances ? m_limits.maxInstances - used : 0;
}

void TimelineDriver::start(TimelineState& state, const model::Timeline& timeline, int level)
{
    state = {};
    applyFrameTags(state, timeline, 0, level);
    runFrameActions(state, timeline, level);
}

std::optional<Instance> TimelineDriver::create(std::uint16_t characterId, int frame, int level)
{
    auto it = m_movie.characters.find(characterId);
    if (it == m_movie.characters.end() || !it->second || m_budget == 0)
        return std::nullopt;
    Instance instance;
    instance.characterId = characterId;
    instance.character = it->second;
    instance.placedFrame = frame;
    if (instance.isSprite() && level + 1 > m_limits.maxNesting)
        return std::nullopt;
    --m_budget;
    startNested(instance, level);
    return instance;
}

void TimelineDriver::startNested(Instance& instance, int level)
{
    instance.nested = {};
    if (const model::Sprite* sprite = asSprite(instance))
        start(instance.nested, sprite->timeline, level + 1);
    else if (instance.isButton())
        showButtonState(instance, level);
}

void TimelineDriver::showButtonState(Instance& button, int level)
{
    const auto* definition = dynamic_cast<const model::Button*>(button.character.get());
    // A button that shows itself would nest without end.
    if (!definition || level + 1 > m_limits.maxNesting)
        return;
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
        else
            child = create(record.characterId, 0, level + 1);
        if (!child)
            continue;
        child->matrix = record.matrix;
        child->colorTransform = record.colorTransform;
        child->blendMode = record.blendMode;
        list.insert(record.depth, std::move(*child));
    }
    button.nested.displayList = std::move(list);
    button.nested.playing = false;
}

void TimelineDriver::place(DisplayList& list, const model::PlaceObject& tag, int frame, int level)
{
    Instance* existing = tag.move ? list.findMutable(tag.depth) : nullptr;
    if (!existing) {
        // A new object needs a character and a free depth; anything else is
        // a tag that has nothing to act on.
        if (!tag.characterId || list.find(tag.depth))
            return;
        std::optional<Instance> instance = create(*tag.characterId, frame, level);
        if (!instance)
            return;
        applyProperties(*instance, tag);
        list.insert(tag.depth, std::move(*instance));
        return;
    }
    if (tag.characterId && *tag.characterId != existing->characterId) {
        // Replacing the character keeps the placement but starts a new object.
        std::optional<Instance> fresh = create(*tag.characterId, frame, level);
        if (fresh) {
            existing->characterId = fresh->characterId;
            existing->character = std::move(fresh->character);
            existing->placedFrame = frame;
            existing->nested = std::move(fresh->nested);
            existing->buttonState = fresh->buttonState;
        }
    }
    applyProperties(*existing, tag);
}

void TimelineDriver::applyFrameTags(TimelineState& state, const model::Timeline& timeline, int frame, int level)
{
    if (frame < 0 || frame >= int(timeline.frames.size()))
        return;
    for (const model::FrameTag& tag : timeline.frames[std::size_t(frame)].tags) {
        if (const auto* placeTag = std::get_if<model::PlaceObject>(&tag))
            place(state.displayList, *placeTag, frame, level);
        else if (const auto* removeTag = std::get_if<model::RemoveObject>(&tag))
            state.displayList.remove(removeTag->depth);
    }
}

DisplayList TimelineDriver::replay(const model::Timeline& timeline, int frame, int level)
{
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
    Checkpoints* checkpoints = level == 0 ? m_rootCheckpoints : nullptr;
    const bool nearAhead = target > state.frame
        && (!checkpoints || checkpoints->interval() == 0 || target - state.frame <= checkpoints->interval());
    if (nearAhead) {
        for (int f = state.frame + 1; f <= target; ++f)
            applyFrameTags(state, timeline, f, level);
    } else {
        DisplayList rebuilt = checkpoints ? checkpoints->rebuild(target, *this) : replay(timeline, target, level);
        state.displayList = DisplayList::merged(rebuilt, state.displayList);
    }
    state.frame = target;
    return true;
}

void TimelineDriver::advance(TimelineState& state, const model::Timeline& timeline, int level)
{
    // Children first: a sprite placed by this very tick shows its first frame
    // now and moves on from the next tick.
    for (std::size_t i = 0; i < state.displayList.size(); ++i) {
        const Instance& peek = state.displayList.instanceAt(i);
        if (!peek.isSprite() && !(peek.isButton() && !peek.nested.displayList.empty()))
            continue;
        Instance& child = state.displayList.mutableInstanceAt(i);
        advance(child.nested, child.isSprite() ? asSprite(child)->timeline : m_buttonTimeline, level + 1);
    }
    if (!state.playing || frameCount(timeline) < 2)
        return;
    const int next = state.frame + 1 < frameCount(timeline) ? state.frame + 1 : 0;
    jump(state, timeline, next, level);
    runFrameActions(state, timeline, level);
}

void TimelineDriver::runFrameActions(TimelineState& state, const model::Timeline& timeline, int level)
{
    if (m_movie.actionScript3)
        return;
    // A script that jumps runs the script of the frame it lands on; jumps
    // that keep chasing each other are cut off.
    for (int chain = 0; chain <= m_limits.maxGotoChain; ++chain) {
        if (!runActionsOnce(state, timeline, level))
            return;
    }
}

bool TimelineDriver::runActionsOnce(TimelineState& state, const model::Timeline& timeline, int level)
{
    const int frame = state.frame;
    if (frame < 0 || frame >= int(timeline.frames.size()))
        return false;
    bool jumped = false;
    for (const model::FrameTag& tag : timeline.frames[std::size_t(frame)].tags) {
        const auto* doAction = std::get_if<model::DoAction>(&tag);
        if (doAction && doAction->code)
            jumped |= runActions(state, timeline, *doAction->code, level);
    }
    return jumped && state.frame != frame;
}

bool TimelineDriver::runActions(TimelineState& state, const model::Timeline& timeline,
                                std::span<const std::uint8_t> code, int level)
{
    bool jumped = false;
    const ActionContext context{frameCount(timeline), state.frame, m_movie.version};
    for (const FrameAction& action : ActionList::decode(code, context).actions) {
        switch (action.kind) {
        case FrameAction::Kind::Stop: state.playing = false; break;
        case FrameAction::Kind::Play: state.playing = true; break;
        case FrameAction::Kind::GotoFrame:
            state.playing = false;
            jumped |= jump(state, timeline, action.frame, level);
            break;
        case FrameAction::Kind::GotoLabel:
            if (std::optional<int> target = findLabel(timeline, action.label)) {
                state.playing = false;
                jumped |= jump(state, timeline, *target, level);
            }
            break;
        case FrameAction::Kind::NextFrame:
            state.playing = false;
            jumped |= jump(state, timeline, state.frame + 1, level);
            break;
        case FrameAction::Kind::PreviousFrame:
            state.playing = false;
            jumped |= jump(state, timeline, state.frame - 1, level);
            break;
        case FrameAction::Kind::Unsupported: noteUnsupported(action.code); break;
        }
    }
    return jumped;
}

void TimelineDriver::noteUnsupported(std::uint8_t code)
{
    if (m_noted.test(code))
        return;
    m_noted.set(code);
    std::fprintf(stderr, "florvane: script action 0x%02X is not run by this player; skipped\n", unsigned(code));
}

} // namespace engine::timeline
