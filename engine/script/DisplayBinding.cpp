/*
 * Binds script objects to the instances on a running timeline's display lists. Each clip object is
 * keyed by instance serial in bySerial_ and carries a Link (serial, parent object, depth, bound)
 * in links_. resolve walks those links up to the root to find the live Instance and its nested
 * TimelineState again on every use, and fails once a depth holds a different serial. A goto on a
 * timeline that a running script is inside is queued in deferred_ and replayed in stepEnded; any
 * other goto moves the timeline at once and its frame actions run from runLandedActions. stepEnded
 * then syncs text-field variables, refreshes attached bitmaps and forgets objects whose instances
 * have left the stage.
 */
#include "DisplayBinding.h"

#include "ClipEvents.h"

#include "MovieLoads.h"
#include "StyleSheets.h"
#include "TextFields.h"
#include "Vm.h"
#include "model/EditText.h"
#include "model/Sprite.h"
#include "timeline/BitmapPixels.h"
#include "timeline/Instance.h"
#include "timeline/ScriptHost.h"
#include "timeline/TimelineDriver.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <unordered_set>

namespace engine::script {

namespace {

// The running timeline's own control, shared for one call.
class Forwarding final : public timeline::TimelineControl {
public:
    // Holds only a reference, so the wrapped control must outlive this object, which controlFor
    // returns as a unique_ptr.
    explicit Forwarding(timeline::TimelineControl& inner) : inner_(inner) {}
    int currentFrame() const override { return inner_.currentFrame(); }
    int frameCount() const override { return inner_.frameCount(); }
    bool isPlaying() const override { return inner_.isPlaying(); }
    void play() override { inner_.play(); }
    void stop() override { inner_.stop(); }
    bool gotoFrame(int frame) override { return inner_.gotoFrame(frame); }
    bool hasLabel(std::string_view label) const override { return inner_.hasLabel(label); }
    bool gotoLabel(std::string_view label) override { return inner_.gotoLabel(label); }
    void stopAllSounds() override { inner_.stopAllSounds(); }

private:
    timeline::TimelineControl& inner_;
};

// Converts the stage rectangle to pixels, e.g. 11000 by 8000 twips gives a 550 by 400 movie size.
constexpr double kTwipsPerPixel = 20.0;

// Rounds of deferred gotos whose landing frames jump again, per step.
constexpr int kMaxDeferredRounds = 8;

} // namespace

// Another timeline than the running one: a goto moves it now when no
// running script is inside it, otherwise when the step ends.
class DisplayBinding::ClipControl final : public timeline::TimelineControl {
public:
    // Owns the driver's control for the clip's timeline; clip_ is used only to test whether a
    // script walks it and to queue or record the goto.
    ClipControl(DisplayBinding& binding, Object* clip, std::unique_ptr<timeline::TimelineControl> inner)
        : binding_(binding), clip_(clip), inner_(std::move(inner))
    {
    }
    int currentFrame() const override { return inner_->currentFrame(); }
    int frameCount() const override { return inner_->frameCount(); }
    bool isPlaying() const override { return inner_->isPlaying(); }
    void play() override { inner_->play(); }
    void stop() override { inner_->stop(); }
    void stopAllSounds() override { inner_->stopAllSounds(); }
    bool gotoFrame(int frame) override
    {
        // Queued gotos report success even when the frame may not exist, since the move is only
        // tried when the step ends.
        if (binding_.isWalked(clip_)) {
            binding_.deferred_.push_back({clip_, frame, {}});
            return true;
        }
        if (!inner_->gotoFrame(frame))
            return false;
        // Recording the landing lets runLandedActions run the new frame's actions after the
        // calling script, not inside the call.
        binding_.landed_.push_back(clip_);
        return true;
    }
    bool hasLabel(std::string_view label) const override { return inner_->hasLabel(label); }
    bool gotoLabel(std::string_view label) override
    {
        if (binding_.isWalked(clip_)) {
            // A frame of -1 tells stepEnded to use gotoLabel with the stored label.
            binding_.deferred_.push_back({clip_, -1, std::string(label)});
            return true;
        }
        if (!inner_->gotoLabel(label))
            return false;
        binding_.landed_.push_back(clip_);
        return true;
    }

private:
    DisplayBinding& binding_;
    Object* clip_;
    std::unique_ptr<timeline::TimelineControl> inner_;
};

// TextFields and MovieLoads keep a reference to this binding and are owned by it.
DisplayBinding::DisplayBinding(Vm& vm)
    : vm_(vm), fields_(std::make_unique<TextFields>(vm, *this)), loads_(std::make_unique<MovieLoads>(vm, *this))
{
}

DisplayBinding::~DisplayBinding() = default;

// Must run before the other calls: resolve, registerClass and stepEnded return early while driver_
// is null. The root's Link has serial 0 and no parent.
void DisplayBinding::attach(timeline::TimelineDriver& driver, timeline::TimelineState& root, Object* rootObject)
{
    driver_ = &driver;
    root_ = &root;
    rootObject_ = rootObject;
    links_[rootObject] = Link{0, nullptr, 0, true};
    const QRectF stage = driver.movie().stage;
    stageView_.setMovieSize(QSize(int(stage.width() / kTwipsPerPixel), int(stage.height() / kTwipsPerPixel)));
}

// Recursive: the parent is resolved first, then the Link's depth is looked up in the parent's
// display list. Level counts nesting, 0 for the root. A non-sprite instance comes back with null
// state and timeline, which callers needing a timeline reject.
std::optional<DisplayBinding::Clip> DisplayBinding::resolve(Object* clip)
{
    if (!driver_ || !clip)
        return std::nullopt;
    if (clip == rootObject_)
        return Clip{root_, &driver_->movie().root, nullptr, 0, nullptr, 0};
    auto it = links_.find(clip);
    if (it == links_.end() || !it->second.bound)
        return std::nullopt;
    const Link link = it->second;
    std::optional<Clip> parent = resolve(link.parent);
    if (!parent || !parent->state)
        return std::nullopt;
    timeline::Instance* instance = parent->state->displayList.findMutable(link.depth);
    // Another instance may now sit at the depth, e.g. serial 12 replaced by serial 30, and then
    // the object no longer resolves.
    if (!instance || instance->serial != link.serial)
        return std::nullopt;
    Clip found;
    found.instance = instance;
    found.level = parent->level + 1;
    found.parent = link.parent;
    found.depth = link.depth;
    if (instance->isSprite()) {
        found.state = &instance->nested;
        found.timeline = &static_cast<const model::Sprite&>(*instance->character).timeline;
    }
    return found;
}

// Makes at most one object per serial, pinned so the collector keeps it; the class name only
// matters when the object is first made. The Link is rewritten on every call, so tracking again
// rebinds an existing object to its current parent and depth.
Object* DisplayBinding::track(std::uint32_t serial, Object* parent, timeline::Depth depth, const char* className)
{
    auto [it, inserted] = bySerial_.try_emplace(serial, nullptr);
    if (inserted) {
        it->second = vm_.newClipObject();
        vm_.pin(it->second);
        if (className) {
            Value objectClass = vm_.get(Value::object(vm_.global()), className);
            if (Object* prototype = vm_.get(objectClass, "prototype").asObject())
                it->second->proto = prototype;
        }
        if (className && std::string_view(className) == "TextField") {
            // Each field tells its own listeners about the viewer's edits.
            Value broadcaster = vm_.get(Value::object(vm_.global()), "AsBroadcaster");
            Value self = Value::object(it->second);
            vm_.call(vm_.get(broadcaster, "initialize"), broadcaster, std::span(&self, 1));
        }
    }
    links_[it->second] = Link{serial, parent, depth, true};
    return it->second;
}

// Only edit-text and video characters get a class name; for every other kind track sets no
// prototype.
const char* DisplayBinding::classOf(const timeline::Instance& instance)
{
    if (!instance.character)
        return nullptr;
    switch (instance.character->kind) {
    case model::CharacterKind::EditText: return "TextField";
    case model::CharacterKind::Video: return "Video";
    default: return nullptr;
    }
}

// A null instance stands for the root. An unseen serial gets an unbound object and is then
// searched for in the whole tree; if the search fails the object stays unbound and resolve rejects
// it.
Object* DisplayBinding::objectOf(const timeline::Instance* instance)
{
    if (!instance)
        return rootObject_;
    auto [it, inserted] = bySerial_.try_emplace(instance->serial, nullptr);
    if (inserted) {
        it->second = vm_.newClipObject();
        vm_.pin(it->second);
        links_[it->second] = Link{instance->serial, nullptr, 0, false};
    }
    Object* object = it->second;
    if (!links_[object].bound)
        bindBySearch(object, instance->serial);
    return object;
}

// Depth-first from the root, path collects the depths down to the match, and the parent object is
// rebuilt by childAt along all but the last depth. For example path [3, 7] gives parent
// childAt(root, 3) and link depth 7.
bool DisplayBinding::bindBySearch(Object* clip, std::uint32_t serial)
{
    if (!root_)
        return false;
    std::vector<timeline::Depth> path;
    // Held in a std::function so the lambda can call itself for nested timelines.
    std::function<bool(const timeline::TimelineState&)> search = [&](const timeline::TimelineState& state) {
        const timeline::DisplayList& list = state.displayList;
        for (std::size_t i = 0; i < list.size(); ++i) {
            path.push_back(list.depthAt(i));
            const timeline::Instance& child = list.instanceAt(i);
            if (child.serial == serial || (child.isSprite() && search(child.nested)))
                return true;
            path.pop_back();
        }
        return false;
    };
    if (!search(*root_))
        return false;
    Object* parent = rootObject_;
    // Each childAt call tracks the intermediate clip, so the whole chain ends up bound.
    for (std::size_t i = 0; i + 1 < path.size() && parent; ++i)
        parent = childAt(parent, path[i]);
    if (!parent)
        return false;
    links_[clip] = Link{serial, parent, path.back(), true};
    return true;
}

// Returns null when the parent has no timeline or the depth is empty.
Object* DisplayBinding::childAt(Object* parent, timeline::Depth depth)
{
    std::optional<Clip> clip = resolve(parent);
    if (!clip || !clip->state)
        return nullptr;
    const timeline::Instance* child = clip->state->displayList.find(depth);
    if (!child)
        return nullptr;
    return track(child->serial, parent, depth, classOf(*child));
}

// The first child in display-list order with the name wins; case sensitivity follows the Vm, and
// an empty name never matches.
bool DisplayBinding::childNamed(Object* clip, std::string_view name, Value& out)
{
    std::optional<Clip> found = resolve(clip);
    if (!found || !found->state || name.empty())
        return false;
    const timeline::DisplayList& list = found->state->displayList;
    const bool cs = vm_.caseSensitive();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& childName = list.instanceAt(i).placement.name;
        if (cs ? childName == name : sameNameIgnoringCase(childName, name)) {
            const timeline::Instance& child = list.instanceAt(i);
            out = Value::object(track(child.serial, clip, list.depthAt(i), classOf(child)));
            return true;
        }
    }
    return false;
}

std::unique_ptr<timeline::TimelineControl> DisplayBinding::controlFor(Object* clip)
{
    if (!clip)
        return nullptr;
    // A clip carrying its own control is the running timeline; it is wrapped so the caller's
    // unique_ptr never deletes it.
    if (clip->control)
        return std::make_unique<Forwarding>(*clip->control);
    std::optional<Clip> found = resolve(clip);
    if (!found || !found->state)
        return nullptr;
    return std::make_unique<ClipControl>(
        *this, clip, driver_->control(*found->state, *found->timeline, found->level, found->instance));
}

// True when the clip is a running clip or an ancestor of one, found by following parent links up
// from each running clip. For example, with a script running in _root.a.b, clip a counts as walked
// and its sibling _root.c does not. The 1024-hop cap ends the walk if links ever form a loop.
bool DisplayBinding::isWalked(Object* clip) const
{
    for (Object* running : running_) {
        Object* at = running;
        for (int hops = 0; at && hops < 1024; ++hops) {
            if (at == clip)
                return true;
            auto it = links_.find(at);
            if (it == links_.end() || !it->second.bound) {
                // A clip still being made: where it hangs is unknown, so
                // every timeline counts as walked.
                if (at != rootObject_)
                    return true;
                break;
            }
            at = it->second.parent;
        }
    }
    return false;
}

// Pops the innermost running clip, then runs the frame actions of timelines that moved immediately
// during that script.
void DisplayBinding::leave()
{
    if (!running_.empty())
        running_.pop_back();
    runLandedActions();
}

// Loops until empty because frame actions can goto again and append to landed_; the list is moved
// out first so those appends do not disturb the iteration.
void DisplayBinding::runLandedActions()
{
    while (!landed_.empty()) {
        std::vector<Object*> landed = std::move(landed_);
        landed_.clear();
        for (Object* clip : landed) {
            std::optional<Clip> found = resolve(clip);
            if (found && found->state)
                driver_->runFrameActions(*found->state, *found->timeline, found->level, found->instance);
        }
    }
}

// Drops every record of the object and unpins it; the root is never forgotten. A later objectOf or
// track for the same serial makes a new object.
void DisplayBinding::forget(Object* clip)
{
    auto it = links_.find(clip);
    if (it == links_.end() || clip == rootObject_)
        return;
    bySerial_.erase(it->second.serial);
    dropTargets_.erase(it->second.serial);
    links_.erase(it);
    vm_.unpin(clip);
    // Nothing may keep a pointer the collector could free.
    std::erase_if(deferred_, [clip](const DeferredGoto& go) { return go.clip == clip; });
    std::erase(landed_, clip);
    if (hovered_ == clip)
        hovered_ = nullptr;
    if (pressed_ == clip)
        pressed_ = nullptr;
    fields_->forget(clip);
    if (drag_ && drag_->clip == clip)
        drag_.reset();
}

void DisplayBinding::remove(Object* clip)
{
    // Both the clip and its parent must resolve, since the instance is taken from the parent's
    // list by depth.
    std::optional<Clip> found = resolve(clip);
    if (!found || !found->instance)
        return;
    std::optional<Clip> parent = resolve(found->parent);
    if (!parent || !parent->state)
        return;
    driver_->reportRemoved(*found->instance);
    // The taken instance stays alive in graveyard_ until stepEnded clears it.
    if (auto taken = parent->state->displayList.take(found->depth))
        graveyard_.push_back(std::move(taken));
    forget(clip);
}

// Starts the placed clip's nested timeline at its parent's level; nothing happens if either does
// not resolve.
void DisplayBinding::showFirstFrame(Object* clip)
{
    std::optional<Clip> placed = resolve(clip);
    std::optional<Clip> parent = placed ? resolve(placed->parent) : std::nullopt;
    if (placed && placed->instance && parent)
        driver_->startNested(*placed->instance, parent->level);
}

// Returns false only with no driver or an unknown linkage name. An earlier binding of the same
// symbol is unpinned and dropped; a non-callable constructor leaves the symbol unbound yet still
// returns true. afterSerial is the driver's last serial, so only instances created later get the
// class.
bool DisplayBinding::registerClass(std::string_view linkageName, Object* constructor)
{
    if (!driver_)
        return false;
    // The symbol is one of the movie whose script binds it.
    const model::Movie& movie = running_.empty() ? driver_->movie() : movieOf(running_.back());
    const auto symbol = movie.exports.find(std::string(linkageName));
    if (symbol == movie.exports.end())
        return false;
    const SymbolKey key{&movie, symbol->second};
    if (auto old = classes_.find(key); old != classes_.end()) {
        vm_.unpin(old->second.constructor);
        classes_.erase(old);
    }
    if (constructor && constructor->isCallable()) {
        vm_.pin(constructor);
        classes_.emplace(key, BoundClass{constructor, driver_->lastSerial()});
    }
    return true;
}

// The key pairs the defining movie with the character id, so the same id in two loaded movies
// stays distinct.
DisplayBinding::SymbolKey DisplayBinding::symbolOf(const timeline::Instance& instance) const
{
    return {&driver_->movieOf(instance.character.get()), instance.characterId};
}

// For example, bound when the last serial was 40: instance 40 keeps its old class and instance 41
// gets the new one. Only sprites can be bound.
const DisplayBinding::BoundClass* DisplayBinding::classFor(const timeline::Instance& instance) const
{
    if (classes_.empty() || !instance.isSprite())
        return nullptr;
    const auto bound = classes_.find(symbolOf(instance));
    // Instances made before the binding keep what they were.
    return bound == classes_.end() || instance.serial <= bound->second.afterSerial ? nullptr : &bound->second;
}

Object* DisplayBinding::boundClass(const timeline::Instance& instance) const
{
    const BoundClass* bound = classFor(instance);
    return bound ? bound->constructor : nullptr;
}

void DisplayBinding::giveClass(const timeline::Instance& instance)
{
    // Checking first avoids making an object for an instance with no bound class.
    if (boundClass(instance))
        giveClass(objectOf(&instance), instance);
}

void DisplayBinding::giveClass(Object* clip, const timeline::Instance& instance)
{
    Object* constructor = boundClass(instance);
    if (!clip || !constructor)
        return;
    if (Object* prototype = vm_.get(Value::object(constructor), "prototype").asObject())
        clip->proto = prototype;
}

// With no bound class, an object is only made when the placement has clip actions for the
// construct or initialize event.
void DisplayBinding::constructPlaced(const timeline::Instance& instance)
{
    if (boundClass(instance)) {
        construct(objectOf(&instance), instance);
        return;
    }
    if (!instance.placement.clipActions)
        return;
    Object* clip = objectOf(&instance);
    if (hasClipEvent(clipActionsOf(clip, instance), ClipConstruct | ClipInitialize))
        construct(clip, instance);
}

// constructed_ makes this run once per serial. The order is prototype, construct event, initialize
// event, then the constructor with the clip as this. The constructor is skipped if those events
// left the clip unresolvable, and gotos it made run afterwards through runLandedActions.
void DisplayBinding::construct(Object* clip, const timeline::Instance& instance)
{
    if (!clip || !instance.isSprite())
        return;
    Object* constructor = boundClass(instance);
    // The instance may move while scripts run: keep what it gives now.
    const ClipActions actions = clipActionsOf(clip, instance);
    if (!constructor && !hasClipEvent(actions, ClipConstruct | ClipInitialize))
        return;
    if (!constructed_.insert(instance.serial).second)
        return;
    giveClass(clip, instance);
    // The parameters land on the clip before the constructor reads them.
    runClipEvent(clip, actions, ClipConstruct);
    runClipEvent(clip, actions, ClipInitialize);
    if (constructor && resolveConst(clip)) {
        vm_.call(Value::object(constructor), Value::object(clip), {});
        runLandedActions();
    }
}

// The instance shows a snapshot of the pixels with character id 0 and replaces whatever sat at the
// depth through insert. The pixels' version is stored so refreshBitmaps can tell when the snapshot
// is stale.
void DisplayBinding::attachBitmap(Object* clip, timeline::Depth depth, std::shared_ptr<timeline::BitmapPixels> pixels,
                                  bool smoothing)
{
    std::optional<Clip> where = resolve(clip);
    if (!where || !where->state || !pixels)
        return;
    std::optional<timeline::Instance> made =
        driver_->instantiate(0, where->level, model::Placement{}, timeline::snapshotOf(*pixels));
    if (!made)
        return;
    made->runtime.smoothBitmap = smoothing;
    const std::uint32_t serial = made->serial;
    const std::uint64_t version = pixels->version;
    insert(clip, depth, std::move(*made));
    shownBitmaps_[serial] = ShownBitmap{std::move(pixels), version, clip, depth};
}

// Entries whose depth no longer holds the same serial are erased. Otherwise a version change, e.g.
// 3 stored and 5 now, gives a single new snapshot and stores 5.
void DisplayBinding::refreshBitmaps()
{
    for (auto it = shownBitmaps_.begin(); it != shownBitmaps_.end();) {
        ShownBitmap& shown = it->second;
        std::optional<Clip> parent = resolve(shown.parent);
        timeline::Instance* instance =
            parent && parent->state ? parent->state->displayList.findMutable(shown.depth) : nullptr;
        if (!instance || instance->serial != it->first) {
            it = shownBitmaps_.erase(it);
            continue;
        }
        if (shown.version != shown.pixels->version) {
            shown.version = shown.pixels->version;
            instance->character = timeline::snapshotOf(*shown.pixels);
        }
        ++it;
    }
}

// Returns null when the parent has no timeline. An old occupant is reported removed and kept in
// graveyard_; the new instance is marked script-created and tracked under the parent.
Object* DisplayBinding::insert(Object* parent, timeline::Depth depth, timeline::Instance instance)
{
    std::optional<Clip> where = resolve(parent);
    if (!where || !where->state)
        return nullptr;
    timeline::DisplayList& list = where->state->displayList;
    if (const timeline::Instance* old = list.find(depth))
        driver_->reportRemoved(*old);
    if (auto taken = list.take(depth))
        graveyard_.push_back(std::move(taken));
    const std::uint32_t serial = instance.serial;
    const char* className = classOf(instance);
    instance.runtime.scriptCreated = true;
    list.insert(depth, std::move(instance));
    return track(serial, parent, depth, className);
}

// Swaps the clip with any occupant of the target depth. For example, a clip at 5 moved to 10 where
// X sits ends with the clip at 10 and X at 5, both Links updated. Returns false for the same depth
// or when either the clip or its parent fails to resolve.
bool DisplayBinding::moveToDepth(Object* clip, timeline::Depth depth)
{
    std::optional<Clip> found = resolve(clip);
    if (!found || !found->instance || found->depth == depth)
        return false;
    std::optional<Clip> parent = resolve(found->parent);
    if (!parent || !parent->state)
        return false;
    timeline::DisplayList& list = parent->state->displayList;
    const timeline::Depth from = found->depth;
    std::shared_ptr<timeline::Instance> moving = list.take(from);
    std::shared_ptr<timeline::Instance> other = list.take(depth);
    // Swapped objects leave their timeline's hands.
    auto detach = [](std::shared_ptr<timeline::Instance>& instance) {
        // An instance with other owners is copied first, so only this list's entry changes.
        if (instance.use_count() > 1)
            instance = std::make_shared<timeline::Instance>(*instance);
        instance->runtime.scriptCreated = true;
    };
    detach(moving);
    links_[clip].depth = depth;
    list.insertShared(depth, std::move(moving));
    if (other) {
        detach(other);
        if (auto it = bySerial_.find(other->serial); it != bySerial_.end())
            links_[it->second].depth = from;
        list.insertShared(from, std::move(other));
    }
    return true;
}

// Clears the clip's previous mask, which then draws again. A null mask, or the clip itself, only
// unmasks; otherwise the mask is hidden from drawing and linked by serial.
void DisplayBinding::setMask(Object* clip, Object* mask)
{
    // Each resolve may copy instances on the way down, so every pointer is
    // found again right before it is written through.
    auto instanceOf = [this](Object* o) -> timeline::Instance* {
        std::optional<Clip> found = resolve(o);
        return found ? found->instance : nullptr;
    };
    timeline::Instance* target = instanceOf(clip);
    if (!target)
        return;
    const std::uint32_t old = std::exchange(target->runtime.maskSerial, 0);
    if (auto it = bySerial_.find(old); old && it != bySerial_.end())
        if (timeline::Instance* previous = instanceOf(it->second))
            previous->runtime.scriptMask = false; // it draws again
    timeline::Instance* masking = mask && mask != clip ? instanceOf(mask) : nullptr;
    if (!masking)
        return;
    masking->runtime.scriptMask = true;
    const std::uint32_t serial = masking->serial;
    if ((target = instanceOf(clip)))
        target->runtime.maskSerial = serial;
}

// A frame is either all digits, taken as 1-based, or a label; "3" gives index 2 and "0" gives -1,
// which is rejected. Returns the DoAction code of that frame and nothing for an unknown frame or a
// clip without a timeline.
std::vector<model::SharedActions> DisplayBinding::frameActions(Object* clip, std::string_view frame)
{
    std::vector<model::SharedActions> actions;
    const std::optional<Clip> found = resolve(clip);
    if (!found || !found->timeline)
        return actions;
    const model::Timeline& timeline = *found->timeline;
    std::optional<int> index;
    const bool number = !frame.empty() && std::all_of(frame.begin(), frame.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (number) {
        // Only the first 9 digits are parsed so the number fits an int; e.g. "1234567890" reads as
        // 123456789 and then falls outside the frames.
        const long n = std::strtol(std::string(frame.substr(0, 9)).c_str(), nullptr, 10);
        index = int(n) - 1;
    } else {
        index = timeline::TimelineDriver::findLabel(timeline, frame);
    }
    if (!index || *index < 0 || *index >= int(timeline.frames.size()))
        return actions;
    for (const model::FrameTag& tag : timeline.frames[std::size_t(*index)].tags)
        if (const auto* action = std::get_if<model::DoAction>(&tag); action && action->code)
            actions.push_back(action->code);
    return actions;
}

// Segments are split on '/' or '.', e.g. "/a/b" or "a.b". _root and _level0 stay at the root and
// _levelN jumps to that level; the result must be a clip object or null is returned.
Object* DisplayBinding::clipAtPath(std::string_view path)
{
    Value at = Value::object(rootObject_);
    if (path.starts_with('/'))
        path.remove_prefix(1);
    while (!path.empty() && at.isObject()) {
        const std::size_t end = path.find_first_of("/.");
        const std::string_view segment = path.substr(0, end);
        path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
        if (segment.empty() || segment == "_root" || segment == "_level0")
            continue;
        if (const std::optional<int> level = levelNumber(segment)) {
            Object* levelClip = levelObject(*level);
            at = levelClip ? Value::object(levelClip) : Value();
            continue;
        }
        at = vm_.get(at, segment);
    }
    Object* clip = at.asObject();
    return clip && clip->kind == ObjectKind::Clip ? clip : nullptr;
}

std::shared_ptr<const model::Character> DisplayBinding::emptyClip()
{
    return driver_ ? driver_->movie().emptyClip : nullptr;
}

// The order matters: deferred gotos run first and graveyard_ is cleared only after them, then
// dragging, loads, field variables and bitmaps, and dropDead last so it sees every change the step
// made.
void DisplayBinding::stepEnded()
{
    if (!driver_)
        return;
    // Each round takes the whole queue, so gotos queued by landing frame actions go to the next
    // round; whatever is left after 8 rounds is dropped.
    for (int round = 0; round < kMaxDeferredRounds && !deferred_.empty(); ++round) {
        std::vector<DeferredGoto> gotos = std::move(deferred_);
        deferred_.clear();
        for (const DeferredGoto& go : gotos) {
            std::optional<Clip> found = resolve(go.clip);
            if (!found || !found->state)
                continue;
            auto control = driver_->control(*found->state, *found->timeline, found->level, found->instance);
            const bool moved = go.frame >= 0 ? control->gotoFrame(go.frame) : control->gotoLabel(go.label);
            if (moved)
                driver_->runFrameActions(*found->state, *found->timeline, found->level, found->instance);
        }
    }
    deferred_.clear();
    graveyard_.clear();
    // What the step's scripts moved, the dragged clip's parent included.
    followDrag();
    loadsAndUnloads();
    // Serials of bound fields found this step; fields no longer present lose their entries in
    // fieldsSeen_ and boundValues_.
    std::unordered_set<std::uint32_t> fields;
    bindFields(rootObject_, *root_, 0, fields);
    std::erase_if(fieldsSeen_, [&fields](std::uint32_t serial) { return !fields.count(serial); });
    std::erase_if(boundValues_, [&fields](const auto& bound) { return !fields.count(bound.first); });
    refreshBitmaps();
    dropDead();
}

// Objects are forgotten when their serial is nowhere on stage or their bound Link no longer
// resolves. They are collected first because forget erases from links_, which the loop iterates.
void DisplayBinding::dropDead()
{
    std::unordered_set<std::uint32_t> onStage;
    std::function<void(const timeline::TimelineState&)> collect = [&](const timeline::TimelineState& state) {
        for (std::size_t i = 0; i < state.displayList.size(); ++i) {
            const timeline::Instance& child = state.displayList.instanceAt(i);
            onStage.insert(child.serial);
            if (child.isSprite())
                collect(child.nested);
        }
    };
    collect(*root_);
    std::vector<Object*> dead;
    for (const auto& [object, link] : links_) {
        if (object == rootObject_)
            continue;
        if (!onStage.count(link.serial)) {
            dead.push_back(object);
            continue;
        }
        // On stage, but maybe no longer where the object thinks: bound
        // objects must still resolve.
        if (link.bound && !resolveConst(object))
            dead.push_back(object);
    }
    for (Object* object : dead)
        forget(object);
}

// The last ':' splits first, else the last '.': "a.b.v" gives target "a.b" and member "v", "/:v"
// starts at the root with member "v", and "../v" gives target "..". holder is null, and the result
// undefined, when the target does not lead to an object.
Value DisplayBinding::readPath(Object* base, std::string_view path, Object** holder, std::string* member)
{
    // "a/b:v", "a.b.v", "/:v", "../v": the last ':' (else '.') splits the
    // clip from the member.
    std::size_t split = path.rfind(':');
    if (split == std::string_view::npos)
        split = path.rfind('.');
    std::string_view target = split == std::string_view::npos ? std::string_view() : path.substr(0, split);
    *member = std::string(split == std::string_view::npos ? path : path.substr(split + 1));
    Value at = Value::object(base);
    if (!target.empty() && target.front() == '/') {
        at = Value::object(rootObject_);
        target.remove_prefix(1);
    }
    while (!target.empty() && at.isObject()) {
        // The '.' search skips a leading "..", so "../a" yields segment ".." and not an empty one;
        // "a.b" yields "a".
        const std::size_t end = std::min(target.find('/'), target.find('.', target.starts_with("..") ? 2 : 0));
        std::string_view segment = target.substr(0, end);
        target = end == std::string_view::npos ? std::string_view() : target.substr(end + 1);
        if (segment.empty() || segment == "this")
            continue;
        if (segment == ".." || segment == "_parent")
            at = vm_.get(at, "_parent");
        else if (segment == "_root" || segment == "_level0")
            at = Value::object(rootObject_);
        else if (const std::optional<int> level = levelNumber(segment)) {
            Object* levelClip = levelObject(*level);
            at = levelClip ? Value::object(levelClip) : Value();
        } else
            at = vm_.get(at, segment);
    }
    *holder = at.asObject();
    return *holder ? vm_.get(at, *member) : Value();
}

// Walks the whole tree to depth 64, tracking sprites on the way, and syncs each edit-text field
// that names a variable. The field's text seeds a variable that is undefined the first time the
// field is seen. After that the variable's string is pushed into the field only when it changed
// since the last push and differs from the field's current text.
void DisplayBinding::bindFields(Object* parent, const timeline::TimelineState& state, int nesting,
                                std::unordered_set<std::uint32_t>& fields)
{
    if (nesting > 64)
        return;
    const timeline::DisplayList& list = state.displayList;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const timeline::Instance& child = list.instanceAt(i);
        if (child.isSprite()) {
            bindFields(track(child.serial, parent, list.depthAt(i)), child.nested, nesting + 1, fields);
            continue;
        }
        if (!child.character || child.character->kind != model::CharacterKind::EditText)
            continue;
        const auto& definition = static_cast<const model::EditText&>(*child.character);
        if (definition.variableName.isEmpty())
            continue;
        fields.insert(child.serial);
        const std::string path = definition.variableName.toStdString();
        Object* holder = nullptr;
        std::string member;
        Value value = readPath(parent, path, &holder, &member);
        if (!holder)
            continue; // binds once its timeline exists
        const bool html = timeline::fieldLook(child)->html;
        // insert returns true only the first time a serial is seen, so a variable later set back
        // to undefined gives the field an empty text and is not reseeded.
        if (value.isUndefined() && fieldsSeen_.insert(child.serial).second) {
            // A variable that does not exist yet takes the field's text.
            const std::string text = html ? TextFields::html(child) : TextFields::text(child);
            vm_.setProperty(holder, member, vm_.str(text));
            boundValues_[child.serial] = text;
            continue;
        }
        fieldsSeen_.insert(child.serial);
        const std::string text = value.isUndefined() ? std::string() : vm_.toString(value);
        auto [last, fresh] = boundValues_.try_emplace(child.serial);
        // The variable still holds what was last pushed or stored, so the field keeps its text.
        if (!fresh && last->second == text)
            continue;
        last->second = text;
        // A first push always writes the field; later ones skip writing text the field already
        // shows.
        if (!fresh && text == (html ? TextFields::html(child) : TextFields::text(child)))
            continue;
        Object* field = track(child.serial, parent, list.depthAt(i), "TextField");
        if (std::optional<Clip> found = resolve(field); found && found->instance) {
            if (html) {
                const std::optional<model::FieldStyleSheet> styles = stylesOfField(vm_, field);
                fields_->setHtml(*found->instance, text, styles ? &*styles : nullptr);
            } else {
                fields_->setText(*found->instance, text);
            }
        }
    }
}

// Writes the field's text into its variable and records it in boundValues_, so the next bindFields
// sees no change and does not push it back.
void DisplayBinding::storeFieldVariable(Object* field)
{
    std::optional<Clip> found = resolve(field);
    if (!found || !found->instance)
        return;
    const model::EditText* look = timeline::fieldLook(*found->instance);
    if (!look || look->variableName.isEmpty())
        return;
    Object* holder = nullptr;
    std::string member;
    readPath(found->parent, look->variableName.toStdString(), &holder, &member);
    if (!holder)
        return;
    const std::string text = look->html ? TextFields::html(*found->instance) : TextFields::text(*found->instance);
    vm_.setProperty(holder, member, vm_.str(text));
    boundValues_[found->instance->serial] = text;
}

// Checks what resolve would, without changing anything: the chain of Links is gathered upwards,
// then walked down from the root matching depth and serial with the const find. A Link with no
// parent is taken as a child of the root, and more than 1024 links fail.
bool DisplayBinding::resolveConst(Object* clip) const
{
    if (clip == rootObject_)
        return true;
    auto it = links_.find(clip);
    if (it == links_.end() || !it->second.bound)
        return false;
    const timeline::TimelineState* state = root_;
    std::vector<const Link*> chain;
    for (const Link* link = &it->second; link; ) {
        chain.push_back(link);
        if (!link->parent || link->parent == rootObject_)
            break;
        auto up = links_.find(link->parent);
        if (up == links_.end() || !up->second.bound || chain.size() > 1024)
            return false;
        link = &up->second;
    }
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        if (!state)
            return false;
        const timeline::Instance* instance = state->displayList.find((*step)->depth);
        if (!instance || instance->serial != (*step)->serial)
            return false;
        state = instance->isSprite() ? &instance->nested : nullptr;
    }
    return true;
}

} // namespace engine::script
