// The timeline side of a movie clip: the frame properties and the playhead
// methods, aimed at the running timeline or, on a stage, at the clip's own.

#include "Builtins.h"
#include "DisplayBinding.h"
#include "Vm.h"
#include "timeline/ScriptHost.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine::script {

namespace {

// The running timeline's control, or on a stage the clip's own.
class ClipTimeline {
public:
    // Uses the this-object's own control when it has one. Otherwise, if the VM has a display
    // binding, it asks the binding for a control, which this wrapper then owns through held_. With
    // no this-object, both stay null and the wrapper tests false.
    explicit ClipTimeline(CallContext& c)
    {
        Object* o = c.thisObject();
        if (!o)
            return;
        if (DisplayBinding* display = c.vm.display(); display && !o->control)
            held_ = display->controlFor(o);
        control_ = held_ ? held_.get() : o->control;
    }
    timeline::TimelineControl* operator->() const { return control_; }
    explicit operator bool() const { return control_ != nullptr; }

private:
    std::unique_ptr<timeline::TimelineControl> held_;
    timeline::TimelineControl* control_ = nullptr;
};

ClipTimeline controlOf(CallContext& c)
{
    return ClipTimeline(c);
}

Value play(CallContext& c)
{
    if (auto t = controlOf(c))
        t->play();
    return {};
}

Value stop(CallContext& c)
{
    if (auto t = controlOf(c))
        t->stop();
    return {};
}

// Moves by delta from the current frame and always stops, so nextFrame on a playing clip also
// halts it.
Value step(CallContext& c, int delta)
{
    if (auto t = controlOf(c)) {
        t->gotoFrame(t->currentFrame() + delta);
        t->stop();
    }
    return {};
}

Value nextFrame(CallContext& c) { return step(c, 1); }
Value prevFrame(CallContext& c) { return step(c, -1); }

Value gotoAnd(CallContext& c, bool playing)
{
    auto t = controlOf(c);
    if (!t)
        return {};
    // With two or more arguments the frame is the second one and the first is not read; with one
    // argument it is the first.
    Value frame = c.arg(c.args.size() > 1 ? 1 : 0);
    const double n = c.vm.toNumber(frame);
    // A frame that is not a number is tried as a label; an unknown label, or any value that is not
    // a string, leaves both the playhead and the play state untouched.
    if (std::isnan(n)) {
        if (!frame.isString() || !t->hasLabel(frame.asString()))
            return {};
        t->gotoLabel(frame.asString());
    } else {
        // Scripts count frames from 1 and the control counts from 0, so gotoAndStop(5) goes to
        // index 4. The clamp keeps the int conversion in range.
        t->gotoFrame(int(std::clamp(n, -1e9, 1e9)) - 1);
    }
    if (playing)
        t->play();
    else
        t->stop();
    return {};
}

Value gotoAndPlay(CallContext& c) { return gotoAnd(c, true); }
Value gotoAndStop(CallContext& c) { return gotoAnd(c, false); }

// Every byte of a local movie is loaded from the start.
Value bytesLoaded(CallContext& c)
{
    // Both byte getters answer with the frame count, so loaded and total always match.
    auto t = controlOf(c);
    return Value::number(t ? t->frameCount() : 0);
}

Value currentFrameGetter(CallContext& c)
{
    auto t = controlOf(c);
    return t ? Value::number(t->currentFrame() + 1) : Value();
}

Value totalFramesGetter(CallContext& c)
{
    auto t = controlOf(c);
    return t ? Value::number(t->frameCount()) : Value();
}

} // namespace

// Methods go on the shared clip prototype. Each frame property is non-enumerable and defined with
// a getter only.
void installClipLibrary(Vm& vm)
{
    Object* p = vm.clipPrototype();
    const std::pair<const char*, NativeFunction> functions[] = {
        {"play", play},
        {"stop", stop},
        {"nextFrame", nextFrame},
        {"prevFrame", prevFrame},
        {"gotoAndPlay", gotoAndPlay},
        {"gotoAndStop", gotoAndStop},
        {"getBytesLoaded", bytesLoaded},
        {"getBytesTotal", bytesLoaded},
    };
    for (auto [name, fn] : functions)
        vm.method(p, name, fn);
    auto readOnly = [&](const char* name, NativeFunction getter) {
        Property& prop = p->defineOwn(name, Value(), DontEnum);
        prop.getter = vm.newFunction(getter);
    };
    readOnly("_currentframe", currentFrameGetter);
    readOnly("_totalframes", totalFramesGetter);
    readOnly("_framesloaded", totalFramesGetter);
}

} // namespace engine::script
