// Sound: library sounds and MP3 files that scripts start, stop and follow,
// and the volume and pan of one clip's sounds or of all of them. The
// mixing itself is the sound control's; a stage without sound keeps the
// settings, and starts nothing.
//
// Pan and transform are one setting seen two ways: setPan(p) moves the
// transform to ll = 100 - p, rr = 100 (p >= 0) or ll = 100, rr = 100 + p
// (p < 0), with nothing crossing over, and getPan() reads rr - ll back.

#include "Builtins.h"
#include "DisplayBinding.h"
#include "LocalFiles.h"
#include "ScriptSounds.h"
#include "Vm.h"
#include "io/Diagnostics.h"
#include "timeline/Instance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::script {

namespace {

using timeline::SoundScope;

constexpr double kMaxPan = 100;
constexpr double kMillisecondsPerSecond = 1000;

Value slot(Object* o, const char* name)
{
    Property* p = o ? o->findOwn(name, true) : nullptr;
    return p ? p->value : Value();
}

// What a Sound object's settings and stops cover; a Sound whose clip is
// gone covers nothing and does nothing.
struct Target {
    bool alive = false;
    SoundScope scope;
    timeline::TimelineKey owner() const { return scope.value_or(timeline::RootTimelineKey); }
};

Target targetOf(CallContext& c)
{
    Object* self = c.thisObject();
    if (!self)
        return {};
    Object* clip = slot(self, sound_slots::target).asObject();
    if (!clip)
        return {true, std::nullopt};
    DisplayBinding* display = c.vm.display();
    if (!display)
        return clip == c.vm.root() ? Target{true, timeline::RootTimelineKey} : Target{};
    std::optional<DisplayBinding::Clip> where = display->resolve(clip);
    if (!where)
        return {};
    return {true, where->instance ? where->instance->serial : timeline::RootTimelineKey};
}

// Library sounds come from the movie holding the Sound's clip (that of
// level 0 for a Sound of no clip); null: the player's first movie.
const model::Movie* libraryOf(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    if (!display || !display->attached())
        return nullptr;
    Object* clip = slot(c.thisObject(), sound_slots::target).asObject();
    return &display->movieOf(clip ? clip : display->levelObject(0));
}

// The sound a library name stands for.
std::optional<timeline::SoundHandle> exported(CallContext& c, timeline::SoundControl& control, const Value& name)
{
    return control.exportedSound(libraryOf(c), c.vm.toString(name));
}

std::optional<timeline::SoundHandle> handleOf(Object* self)
{
    Value h = slot(self, sound_slots::handle);
    if (!h.isNumber())
        return std::nullopt;
    return timeline::SoundHandle(h.asNumber());
}

std::optional<double> numberArg(CallContext& c, std::size_t i)
{
    const double v = c.vm.toNumber(c.arg(i));
    if (std::isnan(v))
        return std::nullopt;
    return v;
}

Value milliseconds(double seconds)
{
    return Value::number(std::round(seconds * kMillisecondsPerSecond));
}

Value soundConstructor(CallContext& c)
{
    Object* self = c.thisObject();
    if (!c.constructing || !self)
        return {};
    if (Object* clip = c.arg(0).asObject(); clip && clip->kind == ObjectKind::Clip)
        self->defineOwn(sound_slots::target, Value::object(clip), DontEnum);
    self->defineOwn("id3", Value::object(c.vm.newObject()), DontEnum);
    return c.thisValue;
}

// An unknown name leaves the object with no sound: start does nothing.
Value attachSound(CallContext& c)
{
    Object* self = c.thisObject();
    if (!self)
        return {};
    self->removeOwn(sound_slots::handle, true);
    timeline::SoundControl* control = c.vm.sounds().control();
    if (!control)
        return {};
    if (auto handle = exported(c, *control, c.arg(0)))
        self->defineOwn(sound_slots::handle, Value::number(*handle), DontEnum);
    return {};
}

void startOn(CallContext& c, double offsetSeconds, double loops)
{
    Object* self = c.thisObject();
    timeline::SoundControl* control = c.vm.sounds().control();
    const Target target = targetOf(c);
    const std::optional<timeline::SoundHandle> handle = handleOf(self);
    if (!control || !target.alive || !handle)
        return;
    // Loop counts beyond what an int holds are as good as forever; the
    // control bounds them further.
    const int count = int(std::clamp(loops, 1.0, double(std::numeric_limits<int>::max())));
    const timeline::SoundVoice voice
        = control->startVoice(target.owner(), *handle, offsetSeconds, count);
    if (!voice)
        return;
    self->defineOwn(sound_slots::voice, Value::number(double(voice)), DontEnum);
    self->removeOwn(sound_slots::position, true);
    c.vm.sounds().follow(voice, self);
}

Value start(CallContext& c)
{
    startOn(c, numberArg(c, 0).value_or(0), numberArg(c, 1).value_or(1));
    return {};
}

Value stop(CallContext& c)
{
    timeline::SoundControl* control = c.vm.sounds().control();
    const Target target = targetOf(c);
    if (!control || !target.alive)
        return {};
    if (c.args.empty() || c.arg(0).isUndefined()) {
        control->stopSounds(target.scope, std::nullopt);
    } else if (auto handle = exported(c, *control, c.arg(0))) {
        control->stopSounds(target.scope, *handle);
    }
    return {};
}

template <typename Change>
void changeTransform(CallContext& c, Change change)
{
    const Target target = targetOf(c);
    if (!target.alive)
        return;
    timeline::SoundTransform t = c.vm.sounds().transform(target.scope);
    change(t);
    c.vm.sounds().setTransform(target.scope, t);
}

template <typename Read>
Value readTransform(CallContext& c, Read read)
{
    const Target target = targetOf(c);
    return target.alive ? read(c.vm.sounds().transform(target.scope)) : Value();
}

// Volumes above 100 amplify; below 0 is silence.
Value setVolume(CallContext& c)
{
    if (auto v = numberArg(c, 0))
        changeTransform(c, [&](timeline::SoundTransform& t) { t.volume = std::max(0.0, std::trunc(*v)); });
    return {};
}

Value getVolume(CallContext& c)
{
    return readTransform(c, [](const timeline::SoundTransform& t) { return Value::number(t.volume); });
}

Value setPan(CallContext& c)
{
    if (auto v = numberArg(c, 0)) {
        const double pan = std::clamp(std::trunc(*v), -kMaxPan, kMaxPan);
        changeTransform(c, [&](timeline::SoundTransform& t) {
            t.ll = pan > 0 ? 100 - pan : 100;
            t.rr = pan < 0 ? 100 + pan : 100;
            t.lr = t.rl = 0;
        });
    }
    return {};
}

Value getPan(CallContext& c)
{
    return readTransform(c, [](const timeline::SoundTransform& t) { return Value::number(t.rr - t.ll); });
}

// Fields the object leaves out keep their value.
Value setTransform(CallContext& c)
{
    Object* from = c.arg(0).asObject();
    if (!from)
        return {};
    changeTransform(c, [&](timeline::SoundTransform& t) {
        const std::pair<const char*, double*> fields[] = {{"ll", &t.ll}, {"lr", &t.lr}, {"rl", &t.rl}, {"rr", &t.rr}};
        for (auto [name, field] : fields) {
            Value v = c.vm.get(Value::object(from), name);
            if (v.isUndefined())
                continue;
            if (const double d = c.vm.toNumber(v); !std::isnan(d))
                *field = std::trunc(d);
        }
    });
    return {};
}

Value getTransform(CallContext& c)
{
    return readTransform(c, [&](const timeline::SoundTransform& t) {
        Object* o = c.vm.newObject();
        o->defineOwn("ll", Value::number(t.ll));
        o->defineOwn("lr", Value::number(t.lr));
        o->defineOwn("rl", Value::number(t.rl));
        o->defineOwn("rr", Value::number(t.rr));
        return Value::object(o);
    });
}

// Milliseconds into the sound of the latest start, where it is now or where
// it ended; 0 before any start.
Value position(CallContext& c)
{
    Object* self = c.thisObject();
    timeline::SoundControl* control = c.vm.sounds().control();
    if (!self || !handleOf(self))
        return {};
    if (Value voice = slot(self, sound_slots::voice); control && voice.isNumber()) {
        if (auto seconds = control->voiceSeconds(timeline::SoundVoice(voice.asNumber())))
            return milliseconds(*seconds);
    }
    if (Value ended = slot(self, sound_slots::position); ended.isNumber())
        return milliseconds(ended.asNumber());
    return Value::number(0);
}

Value duration(CallContext& c)
{
    timeline::SoundControl* control = c.vm.sounds().control();
    const std::optional<timeline::SoundHandle> handle = handleOf(c.thisObject());
    if (!control || !handle)
        return {};
    std::optional<double> seconds = control->soundSeconds(*handle);
    return seconds ? milliseconds(*seconds) : Value();
}

// Local MP3 files beside the movie, read and decoded at once; onLoad hears
// the outcome in the next step, and a streaming load starts playing.
Value loadSound(CallContext& c)
{
    Object* self = c.thisObject();
    if (!self)
        return {};
    self->removeOwn(sound_slots::handle, true);
    const std::string url = c.vm.toString(c.arg(0));
    timeline::SoundControl* control = c.vm.sounds().control();
    std::optional<timeline::SoundHandle> handle;
    if (control) {
        if (std::optional<std::string> file = readBesideMovie(c.vm.host().movieFolder(), url)) {
            handle = control->loadedSound(std::span(reinterpret_cast<const std::uint8_t*>(file->data()), file->size()));
            self->defineOwn(sound_slots::bytes, Value::number(double(file->size())), DontEnum);
        }
        if (!handle)
            c.vm.diagnostics().report("sound", "loadSound: no MP3 sound could be read from " + url);
    }
    if (handle) {
        self->defineOwn(sound_slots::handle, Value::number(*handle), DontEnum);
        if (c.vm.toBoolean(c.arg(1)))
            startOn(c, 0, 1);
    }
    c.vm.sounds().loaded(self, handle.has_value());
    return {};
}

Value bytesLoaded(CallContext& c)
{
    Value bytes = slot(c.thisObject(), sound_slots::bytes);
    return bytes.isNumber() ? bytes : Value::number(0);
}

} // namespace

void installSoundLibrary(Vm& vm)
{
    Object* p = vm.newObject();
    defineClass(vm, "Sound", p, soundConstructor);
    const std::pair<const char*, NativeFunction> functions[] = {
        {"attachSound", attachSound},
        {"start", start},
        {"stop", stop},
        {"setVolume", setVolume},
        {"getVolume", getVolume},
        {"setPan", setPan},
        {"getPan", getPan},
        {"setTransform", setTransform},
        {"getTransform", getTransform},
        {"loadSound", loadSound},
        {"getBytesLoaded", bytesLoaded},
        {"getBytesTotal", bytesLoaded},
    };
    for (auto [name, fn] : functions)
        vm.method(p, name, fn);
    const std::pair<const char*, NativeFunction> readOnly[] = {{"position", position}, {"duration", duration}};
    for (auto [name, fn] : readOnly) {
        Property& prop = p->defineOwn(name, Value(), DontEnum);
        prop.getter = vm.newFunction(fn);
    }
}

} // namespace engine::script
