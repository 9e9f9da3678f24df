// Clip events: enterFrame, load and unload, pointer and key events to every
// clip, and the button events of clips that act as buttons.

#include "ClipEvents.h"
#include "ClipGeometry.h"
#include "DisplayBinding.h"
#include "TextFields.h"
#include "Vm.h"
#include "model/EditText.h"
#include "model/Button.h"
#include "model/Movie.h"
#include "timeline/Instance.h"
#include "timeline/LoadedMovie.h"
#include "timeline/ScriptHost.h"
#include "timeline/TimelineDriver.h"
#include "timeline/TypedKey.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace engine::script {

namespace {

// The clip event bits that make a clip act as a button: isButtonLike treats a clip with a record
// for any of them as button-like.
constexpr std::uint32_t kButtonEvents =
    ClipPress | ClipRelease | ClipReleaseOutside | ClipRollOver | ClipRollOut | ClipDragOver | ClipDragOut;
// Handler properties that also make a clip button-like. If any of these names resolves to a
// callable on the clip, isButtonLike says yes, even when the clip has no clip event records.
constexpr const char* kButtonHandlers[] = {"onPress",   "onRelease",  "onReleaseOutside", "onRollOver",
                                           "onRollOut", "onDragOver", "onDragOut"};
// The frames a button-like clip shows for its pointer states, when it has them.
constexpr std::string_view kUpFrame = "_up";
constexpr std::string_view kOverFrame = "_over";
constexpr std::string_view kDownFrame = "_down";
// Nesting the event walks follow, as far as the player lets sprites nest.
constexpr int kMaxNesting = 64;

} // namespace

// Starts at the root with the playing movie's version. Targets come out children before parents
// and, within one list, last index first.
void DisplayBinding::collectAll(std::vector<Target>& out)
{
    collect(rootObject_, *root_, out, 0, driver_->movie().version);
}

// The version defaults to the playing movie's. Only once some movie has been loaded at run time is
// the parent looked up. A clip with a parent then takes the version of the movie whose content
// that parent shows, because that parent's timeline placed it. The root has no parent and keeps
// the default.
DisplayBinding::ClipActions DisplayBinding::clipActionsOf(Object* clip, const timeline::Instance& instance)
{
    ClipActions actions{instance.placement.clipActions, driver_->movie().version};
    if (actions.bytes && anyLoaded_)
        if (std::optional<Clip> found = resolve(clip); found && found->parent)
            actions.version = movieOf(found->parent).version;
    return actions;
}

// The recursion descends before the push, so every child precedes its parent in 'out'. A sprite
// holding a loaded movie passes that movie's version to its descendants, but keeps 'version' for
// its own handlers. For example, with a root at 6 and a child holding a movie at 8, the
// grandchildren are read as 8 and the child as 6.
void DisplayBinding::collect(Object* parent, const timeline::TimelineState& state, std::vector<Target>& out,
                             int nesting, int version)
{
    if (nesting > kMaxNesting)
        return;
    const timeline::DisplayList& list = state.displayList;
    // Counts down from size()-1 to 0. For an empty list the test fails at once and nothing runs.
    for (std::size_t i = list.size(); i-- > 0;) {
        const timeline::Instance& child = list.instanceAt(i);
        if (!child.isSprite())
            continue;
        // Gives every sprite reached an object, making one if the script never touched it, so each
        // event target is an Object.
        Object* clip = track(child.serial, parent, list.depthAt(i));
        const timeline::LoadedMovie* loaded = timeline::loadedMovieOf(child);
        collect(clip, child.nested, out, nesting + 1, loaded ? loaded->movie->version : version);
        out.push_back({clip, {child.placement.clipActions, version}});
    }
}

// Runs each handler whose event mask covers 'event'; a keyPress handler must also match 'keyCode'.
// runLandedActions after each one runs the frame actions of clips that handler moved before the
// next handler starts.
void DisplayBinding::runClipEvent(Object* clip, const ClipActions& actions, std::uint32_t event, int keyCode)
{
    if (!actions.bytes || !driver_)
        return;
    for (const ClipEventHandler& handler : clipEventHandlers(*actions.bytes, actions.version)) {
        if (!(handler.events & event) || (event == ClipKeyPress && handler.keyCode != keyCode))
            continue;
        vm_.run(handler.code, clip, actions.version, handler.entry);
        runLandedActions();
    }
}

// The lookup runs with the clip as 'this'. Missing or non-callable values are ignored, and the
// call passes no arguments.
void DisplayBinding::callHandler(Object* clip, std::string_view handler)
{
    if (handler.empty())
        return;
    Value fn;
    if (!vm_.lookup(clip, handler, Value::object(clip), fn))
        return;
    if (Object* f = fn.asObject(); f && f->isCallable()) {
        vm_.call(fn, Value::object(clip), {});
        runLandedActions();
    }
}

// Dead clips and the root (whose instance is null) hear nothing. Clip event records run before the
// handler property.
void DisplayBinding::fire(Object* clip, std::uint32_t event, std::string_view handler)
{
    std::optional<Clip> found = resolve(clip);
    if (!found || !found->instance)
        return;
    const ClipActions actions = clipActionsOf(clip, *found->instance);
    runClipEvent(clip, actions, event);
    callHandler(clip, handler);
}

void DisplayBinding::dataArrived(Object* clip)
{
    fire(clip, ClipData, "onData");
}

// Targets are gathered once before any code runs, so clips made by a handler miss this round. The
// second check covers clip event code that removed its own clip.
void DisplayBinding::dispatchToAll(std::uint32_t event, std::string_view handler)
{
    if (!driver_)
        return;
    std::vector<Target> targets;
    collectAll(targets);
    for (const Target& target : targets) {
        // An earlier handler may have removed this clip.
        if (!resolveConst(target.clip))
            continue;
        runClipEvent(target.clip, target.actions, event);
        if (resolveConst(target.clip))
            callHandler(target.clip, handler);
    }
}

// Only clip event records hear keyPress; no handler property is called for it.
void DisplayBinding::dispatchKeyPress(int typed)
{
    if (!driver_)
        return;
    std::vector<Target> targets;
    collectAll(targets);
    for (const Target& target : targets)
        if (resolveConst(target.clip))
            runClipEvent(target.clip, target.actions, ClipKeyPress, typed);
}

bool DisplayBinding::buttonEnabled(const timeline::Instance& button) const
{
    return buttonFlag(button, "enabled", true);
}

// Any lookup failure or an undefined value yields 'fallback'. Other values go through the VM's
// boolean conversion, so 0 or an empty string count as false.
bool DisplayBinding::flag(Object* o, std::string_view name, bool fallback) const
{
    Value value;
    if (!o || !vm_.lookup(o, name, Value::object(o), value) || value.isUndefined())
        return fallback;
    return vm_.toBoolean(value);
}

bool DisplayBinding::buttonFlag(const timeline::Instance& button, std::string_view name, bool fallback) const
{
    // Only buttons a script has reached can have changed theirs.
    auto it = bySerial_.find(button.serial);
    return it == bySerial_.end() ? fallback : flag(it->second, name, fallback);
}

// One condition can carry several bits, and each set bit calls its handler in table order. Two
// transitions lead to onDragOut and two to onDragOver.
void DisplayBinding::buttonTransition(const timeline::Instance& button, std::uint16_t condition)
{
    static constexpr std::pair<std::uint16_t, const char*> kHandlers[] = {
        {model::IdleToOverUp, "onRollOver"},       {model::OverUpToIdle, "onRollOut"},
        {model::OverUpToOverDown, "onPress"},      {model::OverDownToOverUp, "onRelease"},
        {model::OutDownToIdle, "onReleaseOutside"}, {model::OverDownToOutDown, "onDragOut"},
        {model::OutDownToOverDown, "onDragOver"},  {model::OverDownToIdle, "onDragOut"},
        {model::IdleToOverDown, "onDragOver"},
    };
    // Only buttons a script has reached can have handlers.
    auto it = bySerial_.find(button.serial);
    if (it == bySerial_.end())
        return;
    for (auto [bit, handler] : kHandlers)
        if (condition & bit)
            callHandler(it->second, handler);
}

// True when any handler record of the clip listens to at least one of the bits in 'events'.
bool DisplayBinding::hasClipEvent(const ClipActions& actions, std::uint32_t events) const
{
    if (!actions.bytes || !driver_)
        return false;
    for (const ClipEventHandler& handler : clipEventHandlers(*actions.bytes, actions.version))
        if (handler.events & events)
            return true;
    return false;
}

// A clip whose enabled flag is false is never button-like. Otherwise clip event records are
// checked before the handler property lookups.
bool DisplayBinding::isButtonLike(Object* clip, const ClipActions& actions)
{
    if (!flag(clip, "enabled", true))
        return false;
    if (hasClipEvent(actions, kButtonEvents))
        return true;
    for (const char* name : kButtonHandlers) {
        Value fn;
        if (vm_.lookup(clip, name, Value::object(clip), fn) && fn.isObject() && fn.asObject()->isCallable())
            return true;
    }
    return false;
}

// Recursion depth is capped by kMaxNesting, and a deeper branch counts as not stopped. 'stoppedIn'
// is called while the recursion unwinds, which is why it hears the innermost sprite first.
bool DisplayBinding::walkTopmostFirst(const std::function<WalkNext(const WalkStep&)>& step,
                                      const std::function<void(Object*)>& stoppedIn)
{
    if (!driver_)
        return false;
    std::function<bool(Object*, const timeline::TimelineState&, const QTransform&, int)> walk =
        [&](Object* parent, const timeline::TimelineState& state, const QTransform& toStage, int nesting) {
            if (nesting > kMaxNesting)
                return false;
            const timeline::DisplayList& list = state.displayList;
            for (std::size_t i = list.size(); i-- > 0;) {
                const timeline::Instance& child = list.instanceAt(i);
                // A nonzero clipDepth marks a mask, which is not hit itself. Hidden instances are
                // skipped along with everything under them.
                if (!child.character || child.runtime.hidden || child.placement.clipDepth)
                    continue;
                // QTransform multiplication applies the left matrix first: a local point goes
                // through the child's matrix into parent space, then to the stage.
                const QTransform childToStage = child.placement.matrix * toStage;
                const timeline::Depth depth = list.depthAt(i);
                switch (step({child, parent, depth, childToStage})) {
                case WalkNext::Over: continue;
                case WalkNext::Stop: return true;
                case WalkNext::Into: break;
                }
                Object* clip = track(child.serial, parent, depth);
                if (walk(clip, child.nested, childToStage, nesting + 1)) {
                    if (stoppedIn)
                        stoppedIn(clip);
                    return true;
                }
            }
            return false;
        };
    return walk(rootObject_, *root_, QTransform(), 0);
}

// The hit test uses the stage-space bounding rectangle of the content bounds, not its outline.
// Non-sprites are passed over. A sprite hit but not button-like is entered, so a button-like clip
// nested inside it can still be found.
Object* DisplayBinding::buttonAt(QPointF stagePoint)
{
    // The outermost button-like clip takes the pointer.
    Object* found = nullptr;
    walkTopmostFirst([&](const WalkStep& at) {
        if (!at.child.isSprite())
            return WalkNext::Over;
        const QRectF local = contentBounds(at.child);
        if (local.isNull() || !at.toStage.mapRect(local).contains(stagePoint))
            return WalkNext::Over;
        Object* clip = track(at.child.serial, at.parent, at.depth);
        if (!isButtonLike(clip, clipActionsOf(clip, at.child)))
            return WalkNext::Into;
        found = clip;
        return WalkNext::Stop;
    });
    return found;
}

// Sprites that are not fields are entered and other objects passed over. The hit uses the field's
// bounds rectangle mapped to the stage. The object gets the TextField class.
Object* DisplayBinding::fieldAt(QPointF stagePoint)
{
    Object* found = nullptr;
    walkTopmostFirst([&](const WalkStep& at) {
        const model::EditText* look = timeline::fieldLook(at.child);
        if (!look)
            return at.child.isSprite() ? WalkNext::Into : WalkNext::Over;
        if (!at.toStage.mapRect(look->bounds).contains(stagePoint))
            return WalkNext::Over;
        found = track(at.child.serial, at.parent, at.depth, "TextField");
        return WalkNext::Stop;
    });
    return found;
}

// Walks each list from index 0 upward, the reverse of the hit walks, so the result follows drawing
// order. Hidden instances and their subtrees are left out, masks are not, and fields are not
// entered.
std::vector<Object*> DisplayBinding::fieldObjects()
{
    std::vector<Object*> out;
    if (!driver_)
        return out;
    std::function<void(Object*, const timeline::TimelineState&, int)> walk =
        [&](Object* parent, const timeline::TimelineState& state, int nesting) {
            if (nesting > kMaxNesting)
                return;
            const timeline::DisplayList& list = state.displayList;
            for (std::size_t i = 0; i < list.size(); ++i) {
                const timeline::Instance& child = list.instanceAt(i);
                if (child.runtime.hidden)
                    continue;
                if (timeline::fieldLook(child))
                    out.push_back(track(child.serial, parent, list.depthAt(i), "TextField"));
                else if (child.isSprite())
                    walk(track(child.serial, parent, list.depthAt(i)), child.nested, nesting + 1);
            }
        };
    walk(rootObject_, *root_, 0);
    return out;
}

// hovered_ is kept by input's pointer handling; useHandCursor counts as on until a script makes it
// false.
bool DisplayBinding::pointerOverButton() const
{
    return hovered_ && flag(hovered_, "useHandCursor", true);
}

// keysDown_ never holds a code twice, because KeyDown adds a code only when it is absent.
bool DisplayBinding::isKeyDown(int keyCode) const
{
    return std::find(keysDown_.begin(), keysDown_.end(), keyCode) != keysDown_.end();
}

// Key state is updated before dispatch, so handlers asking isKeyDown or lastKey already see this
// key. keyPress fires only when keyPressCode gives a nonzero code for the key with the current
// shift state.
void DisplayBinding::input(const timeline::ScriptInput& event)
{
    using Kind = timeline::ScriptInput::Kind;
    switch (event.kind) {
    case Kind::KeyDown:
        lastKey_ = event.keyCode;
        if (!isKeyDown(event.keyCode))
            keysDown_.push_back(event.keyCode);
        dispatchToAll(ClipKeyDown, {});
        if (const int typed = timeline::keyPressCode(event.keyCode, isKeyDown(timeline::kShiftKey)))
            dispatchKeyPress(typed);
        return;
    case Kind::KeyUp:
        lastKey_ = event.keyCode;
        std::erase(keysDown_, event.keyCode);
        dispatchToAll(ClipKeyUp, {});
        return;
    default:
        break;
    }
    // The drag follows before the hit test, so the dragged clip is already at its new place when
    // 'over' is found.
    pointer_ = QPointF(event.x, event.y);
    followDrag();
    Object* over = buttonAt(pointer_);
    if (event.kind == Kind::PointerMove) {
        dispatchToAll(ClipMouseMove, "onMouseMove");
        Object* letGo = nullptr;
        // The pointer came back over the clip it pressed: the clip shows its down frame and hears
        // dragOver.
        if (pressed_ && over == pressed_ && hovered_ != pressed_) {
            showButtonFrame(pressed_, kDownFrame);
            fire(pressed_, ClipDragOver, "onDragOver");
        } else if (pressed_ && over != pressed_ && hovered_ == pressed_) {
            // A menu clip lets go of the pressed pointer as it leaves; a
            // push clip keeps it until the release.
            const bool menu = flag(pressed_, "trackAsMenu", false);
            showButtonFrame(pressed_, menu ? kUpFrame : kOverFrame);
            fire(pressed_, ClipDragOut, "onDragOut");
            if (menu)
                letGo = std::exchange(pressed_, nullptr);
        }
        // Roll over and out happen only while no clip holds the pressed pointer. 'letGo' is
        // excluded because it already showed its up frame and heard dragOut.
        if (!pressed_ && over != hovered_) {
            if (hovered_ && hovered_ != letGo) {
                showButtonFrame(hovered_, kUpFrame);
                fire(hovered_, ClipRollOut, "onRollOut");
            }
            if (over && pointerDown_ && flag(over, "trackAsMenu", false)) {
                // A menu clip takes a pointer pressed elsewhere as it enters.
                pressed_ = over;
                showButtonFrame(over, kDownFrame);
                fire(over, ClipDragOver, "onDragOver");
            } else if (over) {
                showButtonFrame(over, kOverFrame);
                fire(over, ClipRollOver, "onRollOver");
            }
        }
        hovered_ = over;
        return;
    }
    if (event.kind == Kind::PointerDown) {
        // The mouseDown event goes to every clip before the press state changes. Pressing outside
        // any button-like clip sets pressed_ to null.
        dispatchToAll(ClipMouseDown, "onMouseDown");
        pointerDown_ = true;
        pressed_ = over;
        hovered_ = over;
        if (over) {
            // The pressed clip has the focus before its handler runs; a
            // button that cannot hold it takes it from a field all the same.
            if (!fields_->setFocus(over))
                fields_->setFocus(nullptr);
            showButtonFrame(over, kDownFrame);
            fire(over, ClipPress, "onPress");
        }
        return;
    }
    // Every other pointer kind is handled as a release.
    dispatchToAll(ClipMouseUp, "onMouseUp");
    pointerDown_ = false;
    // pressed_ is cleared before any handler runs, so a handler that reads the state sees no
    // pressed clip.
    Object* pressed = std::exchange(pressed_, nullptr);
    if (pressed && over == pressed) {
        showButtonFrame(pressed, kOverFrame);
        fire(pressed, ClipRelease, "onRelease");
    } else if (pressed) {
        showButtonFrame(pressed, kUpFrame);
        fire(pressed, ClipReleaseOutside, "onReleaseOutside");
        if (over) {
            showButtonFrame(over, kOverFrame);
            fire(over, ClipRollOver, "onRollOver");
        }
    }
    hovered_ = over;
}

// Nothing happens unless the clip's timeline has the label. The stop holds the frame, and
// runLandedActions runs that frame's actions before the caller fires the handler.
void DisplayBinding::showButtonFrame(Object* clip, std::string_view label)
{
    // The frame moves before the handler runs, so a handler's own goto wins.
    if (std::unique_ptr<timeline::TimelineControl> control = controlFor(clip); control && control->hasLabel(label)) {
        control->gotoLabel(label);
        control->stop();
        runLandedActions();
    }
}

// Compares the sprite serials now on stage with loaded_. Those gone hear unload, and the new ones
// are constructed and then hear load, so each sprite hears load once while it stays on stage.
void DisplayBinding::loadsAndUnloads()
{
    if (!driver_)
        return;
    std::vector<Target> onStage;
    collectAll(onStage);
    std::unordered_set<std::uint32_t> serials;
    for (const Target& target : onStage)
        serials.insert(links_[target.clip].serial);
    // Unloads first: what left the stage goes before what arrived speaks.
    for (auto it = loaded_.begin(); it != loaded_.end();) {
        if (serials.count(it->first)) {
            ++it;
            continue;
        }
        // The actions are moved out before the erase, which invalidates the entry.
        const ClipActions actions = std::move(it->second);
        const std::uint32_t serial = it->first;
        it = loaded_.erase(it);
        // Dropping the serial from constructed_ keeps that set to sprites still loaded.
        constructed_.erase(serial);
        auto object = bySerial_.find(serial);
        // A sprite no script ever reached has no object, so its unload handlers run on a fresh
        // clip object.
        Object* clip = object != bySerial_.end() ? object->second : vm_.newClipObject();
        runClipEvent(clip, actions, ClipUnload);
        callHandler(clip, "onUnload");
    }
    // Parents before their children.
    for (auto target = onStage.rbegin(); target != onStage.rend(); ++target) {
        const std::uint32_t serial = links_[target->clip].serial;
        // A false second from emplace means the serial already heard load.
        if (!loaded_.emplace(serial, target->actions).second)
            continue;
        std::optional<Clip> where = resolve(target->clip);
        if (!where || !where->instance)
            continue;
        construct(target->clip, *where->instance);
        runClipEvent(target->clip, target->actions, ClipLoad);
        callHandler(target->clip, "onLoad");
    }
}

} // namespace engine::script
