/*
 * Connects one stage's timeline driver to a Vm. Each timeline gets a pinned script object, and
 * every script call, tick, input event and view change from the stage passes through here to the
 * display binding, media, menus and the VM. run puts a MoveTracker in place of the timeline's
 * control for the length of one action list, so the caller learns whether the playhead moved, and
 * it may start a collection afterwards. tickStarting fixes the order of each tick's work, ending
 * with onEnterFrame. Input reaches text fields first, then clips, then the Key or Mouse listeners.
 */
#include "VmScriptHost.h"

#include "ClipEvents.h"
#include "MovieLoads.h"
#include "ScriptSounds.h"
#include "TextFields.h"
#include "model/Movie.h"
#include "timeline/Instance.h"
#include "timeline/TimelineDriver.h"

#include <algorithm>

namespace engine::script {

namespace {

// Passes everything on and notes whether the playhead was moved.
class MoveTracker final : public timeline::TimelineControl {
public:
    explicit MoveTracker(timeline::TimelineControl& inner) : inner_(inner) {}
    int currentFrame() const override { return inner_.currentFrame(); }
    int frameCount() const override { return inner_.frameCount(); }
    bool isPlaying() const override { return inner_.isPlaying(); }
    void play() override { inner_.play(); }
    void stop() override { inner_.stop(); }
    void stopAllSounds() override { inner_.stopAllSounds(); }
    bool gotoFrame(int frame) override
    {
        // moved_ stays true once any goto in this run has changed the frame; a later goto that
        // changes nothing does not clear it.
        bool changed = inner_.gotoFrame(frame);
        moved_ = moved_ || changed;
        return changed;
    }
    bool hasLabel(std::string_view label) const override { return inner_.hasLabel(label); }
    bool gotoLabel(std::string_view label) override
    {
        bool changed = inner_.gotoLabel(label);
        moved_ = moved_ || changed;
        return changed;
    }
    bool moved() const { return moved_; }

private:
    timeline::TimelineControl& inner_;
    bool moved_ = false;
};

} // namespace

// Zero or negative settings in the movie keep VmLimits' defaults of 15000 ms and a recursion depth
// of 256; a movie with scriptTimeoutSeconds 5 gets 5000 ms.
VmLimits limitsOf(const model::Movie& movie)
{
    VmLimits limits;
    if (movie.scriptTimeoutSeconds > 0)
        limits.timeout = std::chrono::seconds(movie.scriptTimeoutSeconds);
    if (movie.maxRecursionDepth > 0)
        limits.maxRecursion = movie.maxRecursionDepth;
    return limits;
}

VmScriptHost::VmScriptHost(VmHost& host, io::Diagnostics& diagnostics, VmLimits limits)
    : vm_(host, diagnostics, limits)
{
    vm_.setMedia(&media_);
}

void VmScriptHost::defineVersion(Object* root)
{
    // The player version movies read as /:$version.
    root->defineOwn("$version", vm_.call(vm_.get(Value::object(vm_.global()), "getVersion"), Value(), {}));
}

Object* VmScriptHost::timelineObject(const timeline::Instance* instance)
{
    // The root has no instance, so it takes the all-ones key; each instance's serial finds the
    // same object on every later call.
    constexpr std::uint64_t kRootKey = ~std::uint64_t(0);
    auto [it, inserted] = timelines_.try_emplace(instance ? instance->serial : kRootKey, nullptr);
    if (inserted) {
        // Pinning keeps the object, and the variables on it, alive through collections while no
        // script refers to it.
        it->second = vm_.newClipObject();
        vm_.pin(it->second);
        // Creating the root's object also makes it the VM's root and gives it $version.
        if (!instance) {
            vm_.setRoot(it->second);
            defineVersion(it->second);
        }
    }
    return it->second;
}

void VmScriptHost::attach(timeline::TimelineDriver& driver, timeline::TimelineState& root)
{
    // The root's object is made or found first, so the display tree starts from the same object
    // scripts already use as level 0.
    display_.attach(driver, root, timelineObject(nullptr));
    vm_.setDisplay(&display_);
}

void VmScriptHost::attachSounds(timeline::SoundControl& sounds)
{
    vm_.sounds().attach(sounds);
}

void VmScriptHost::stepEnded()
{
    display_.stepEnded();
    display_.loads().stepEnded();
}

std::shared_ptr<const model::Movie> VmScriptHost::takeRootMovie()
{
    // Empty until a script has asked to replace level 0 with another movie.
    std::optional<MovieLoads::RootMovie> next = display_.loads().takeRootMovie();
    if (!next)
        return nullptr;
    display_.rootReplaced(std::move(next->url));
    // The root key still maps to the same object, so $version is defined on it again for the new
    // movie before the driver gets that movie.
    Object* root = timelineObject(nullptr);
    defineVersion(root);
    return std::move(next->movie);
}

// At 24 frames a second each tick advances the clock by 1000/24, about 41.7 ms; a frame rate of 0
// is raised to 0.01, giving 100000 ms instead of a division by zero.
void VmScriptHost::tickStarting()
{
    // Timers run on the movie's clock: one frame's time per tick.
    if (timeline::TimelineDriver* driver = display_.driver())
        vm_.advanceClock(1000.0 / std::max(driver->movie().frameRate, 0.01));
    // Sounds that ended while the last frame was heard.
    vm_.sounds().step();
    // Movies asked for during the last tick arrive now.
    display_.loads().deliver();
    // What video files did since the last tick, before clips hear enterFrame.
    media_.deliver();
    // Menu items the viewer chose since.
    menus_.deliver();
    // Runs last, after timers, sounds, loads, video and menus, so enterFrame handlers see
    // everything that arrived this tick.
    display_.dispatchToAll(ClipEnterFrame, "onEnterFrame");
}

void VmScriptHost::setFieldMetrics(const timeline::FieldMetrics* metrics)
{
    display_.fields().setMetrics(metrics);
}

bool VmScriptHost::takesPressAt(QPointF stagePoint)
{
    // Without a display tree nothing on stage can take a press.
    if (!display_.attached())
        return false;
    // A press is taken by a clip acting as a button under the point, or by a text field that wants
    // it.
    return display_.buttonAt(stagePoint) || display_.fields().takesPressAt(stagePoint);
}

bool VmScriptHost::textFocused() const
{
    return display_.fields().focusedTakesText();
}

std::optional<QRectF> VmScriptHost::textCaret() const
{
    return display_.fields().caretOnStage();
}

bool VmScriptHost::takesTab() const
{
    return display_.fields().takesTab();
}

void VmScriptHost::input(const timeline::ScriptInput& event)
{
    using Kind = timeline::ScriptInput::Kind;
    // Fields edit first; clips and listeners hear keys and the pointer after.
    TextFields& fields = display_.fields();
    // Text, double clicks, wheel notches and preedit composition end here or in wheel() and never
    // reach clips or key and mouse listeners; key downs and pointer events go to the fields and
    // then on, while key ups skip the fields.
    switch (event.kind) {
    case Kind::Text: fields.type(event.text); return;
    case Kind::DoubleClick: fields.doubleClick({event.x, event.y}); return;
    case Kind::Wheel: wheel(event); return;
    case Kind::Preedit: fields.compose(event.text, event.preeditCaret); return;
    case Kind::KeyDown: fields.key(event.keyCode, event.modifiers); break;
    case Kind::PointerDown: fields.pointerDown({event.x, event.y}); break;
    case Kind::PointerMove: fields.pointerMove({event.x, event.y}); break;
    case Kind::PointerUp: fields.pointerUp(); break;
    case Kind::KeyUp: break;
    }
    // Clips hear the event through the display tree before any listener does.
    display_.input(event);
    const bool key = event.kind == Kind::KeyDown || event.kind == Kind::KeyUp;
    // By the last branch only pointer moves are left, since every other kind either matched
    // earlier or returned above.
    const char* message = event.kind == Kind::KeyDown     ? "onKeyDown"
        : event.kind == Kind::KeyUp                       ? "onKeyUp"
        : event.kind == Kind::PointerDown                 ? "onMouseDown"
        : event.kind == Kind::PointerUp                   ? "onMouseUp"
                                                          : "onMouseMove";
    // Listeners hear it after the clips.
    Value broadcaster = vm_.get(Value::object(vm_.global()), key ? "Key" : "Mouse");
    Value name = vm_.str(message);
    // Key or Mouse and their broadcastMessage are looked up on the global object at each event, so
    // a script that replaces either changes who hears it.
    vm_.call(vm_.get(broadcaster, "broadcastMessage"), broadcaster, std::span(&name, 1));
}

void VmScriptHost::wheel(const timeline::ScriptInput& event)
{
    const QPointF at(event.x, event.y);
    // The field under the pointer scrolls before listeners hear the wheel.
    display_.fields().wheel(at, event.wheelNotches);
    // Listeners hear the lines a notch scrolls, and what is under the
    // pointer: a field, else a clip acting as a button.
    Object* target = display_.fieldAt(at);
    if (!target)
        target = display_.buttonAt(at);
    Value mouse = vm_.get(Value::object(vm_.global()), "Mouse");
    // Listeners get the message name, the lines scrolled (notches times LinesPerWheelNotch) and
    // the target, which is undefined when nothing is under the pointer.
    const Value args[] = {vm_.str("onMouseWheel"),
                          Value::number(event.wheelNotches * TextFields::LinesPerWheelNotch),
                          target ? Value::object(target) : Value()};
    vm_.call(vm_.get(mouse, "broadcastMessage"), mouse, args);
}

void VmScriptHost::viewChanged(int width, int height, std::string_view scaleMode)
{
    // onResize is broadcast only when the stage view accepts the new size and mode, as
    // setControlView reports.
    if (!display_.attached() || !display_.stageView().setControlView(QSize(width, height), scaleMode))
        return;
    Value stage = vm_.get(Value::object(vm_.global()), "Stage");
    Value name = vm_.str("onResize");
    vm_.call(vm_.get(stage, "broadcastMessage"), stage, std::span(&name, 1));
    // Ends a step as after a tick, so what the onResize handlers changed takes effect.
    display_.stepEnded();
}

std::string VmScriptHost::takeScaleModeRequest()
{
    return display_.stageView().takeScaleRequest();
}

std::string VmScriptHost::viewAlign() const
{
    return display_.stageView().align();
}

timeline::Quality VmScriptHost::quality() const
{
    return display_.stageView().quality();
}

void VmScriptHost::setQuality(timeline::Quality quality)
{
    display_.stageView().setQuality(quality);
}

timeline::ContextMenuContent VmScriptHost::contextMenuAt(QPointF stagePoint)
{
    timeline::ContextMenuContent content = menus_.open(stagePoint);
    // onSelect may have changed any timeline.
    display_.stepEnded();
    return content;
}

bool VmScriptHost::run(const timeline::ScriptCall& call, timeline::TimelineControl& control)
{
    // With a display tree, the target's clip object runs the code; without one, a pinned plain
    // object per instance does, with a null target standing for the root.
    Object* timeline = display_.attached() ? display_.objectOf(call.target) : timelineObject(call.target);
    MoveTracker tracker(control);
    // The tracker stands in for the timeline's control only during this run; the control that was
    // there before is put back afterwards.
    timeline::TimelineControl* saved = timeline->control;
    timeline->control = &tracker;
    // A sprite's frame script first has its clip constructed, so the clip is built before that
    // frame's actions run.
    if (call.source == timeline::ScriptSource::Frame && call.target && display_.attached())
        display_.construct(timeline, *call.target);
    display_.enter(timeline);
    vm_.run(call.code, timeline, call.swfVersion, call.entry);
    timeline->control = saved;
    display_.leave();
    // Example: a collection that leaves 20000 objects and 5000 strings sets the threshold to
    // 25000, so the next collection waits for more than 25000 new allocations; the threshold never
    // drops below 16384.
    if (vm_.heap().allocatedSinceSweep() > collectAfter_) {
        vm_.collectGarbage();
        // Collect again once the live set has grown as much again.
        collectAfter_ = std::max<std::size_t>(1 << 14, vm_.heap().objectCount() + vm_.heap().stringCount());
    }
    // True when any goto in this run changed the frame, for the driver to act on.
    return tracker.moved();
}

} // namespace engine::script
