// Color: the colour transform of a clip, as multipliers in percent and
// offsets, or a whole colour that replaces the clip's own.

#include "Builtins.h"
#include "DisplayBinding.h"
#include "Vm.h"
#include "timeline/Instance.h"

#include <algorithm>
#include <cmath>

namespace engine::script {

namespace {

// Multipliers are 8.8 fixed point: 256 is 100 percent.
constexpr double kFixedPerPercent = 2.56;

// The clip a Color object was made for; its target is kept in 'primitive'.
timeline::Instance* targetOf(CallContext& c)
{
    Object* color = c.thisObject();
    DisplayBinding* display = c.vm.display();
    if (!color || !display)
        return nullptr;
    // The target is either a clip object or a path string that is resolved again on every call. In
    // both cases it must reach a Clip object that has a live instance.
    Object* clip = color->primitive.isObject() ? color->primitive.asObject()
                                               : display->clipAtPath(c.vm.toString(color->primitive));
    if (!clip || clip->kind != ObjectKind::Clip)
        return nullptr;
    std::optional<DisplayBinding::Clip> found = display->resolve(clip);
    return found ? found->instance : nullptr;
}

// The colour transform to change; a recoloured clip leaves its timeline's hands.
model::ColorTransform* scriptedColor(CallContext& c)
{
    timeline::Instance* instance = targetOf(c);
    if (!instance)
        return nullptr;
    instance->runtime.scripted = true;
    return &instance->placement.colorTransform;
}

Value construct(CallContext& c)
{
    if (Object* color = c.thisObject())
        color->primitive = c.arg(0);
    return {};
}

Value setRGB(CallContext& c)
{
    // Zeroes the multipliers and puts the colour into the offsets, so 0xFF8000 gives red 255,
    // green 128 and blue 0 whatever the clip drew. Alpha is left as it was.
    if (model::ColorTransform* cx = scriptedColor(c)) {
        const std::uint32_t rgb = std::uint32_t(c.vm.toInt32(c.arg(0)));
        cx->redMultiply = cx->greenMultiply = cx->blueMultiply = 0;
        cx->redAdd = int((rgb >> 16) & 0xFF);
        cx->greenAdd = int((rgb >> 8) & 0xFF);
        cx->blueAdd = int(rgb & 0xFF);
    }
    return {};
}

Value getRGB(CallContext& c)
{
    const timeline::Instance* instance = targetOf(c);
    if (!instance)
        return {};
    const model::ColorTransform& cx = instance->placement.colorTransform;
    // Builds the value from the offsets only, each masked to 8 bits; the multipliers are not read.
    return Value::number(double((cx.redAdd & 0xFF) << 16 | (cx.greenAdd & 0xFF) << 8 | (cx.blueAdd & 0xFF)));
}

// Ties each channel's script field names to its multiplier and offset members, so setTransform and
// getTransform handle all four channels the same way.
struct Channel {
    const char* multiplier;
    const char* offset;
    int model::ColorTransform::*multiply;
    int model::ColorTransform::*add;
};
constexpr Channel kChannels[] = {
    {"ra", "rb", &model::ColorTransform::redMultiply, &model::ColorTransform::redAdd},
    {"ga", "gb", &model::ColorTransform::greenMultiply, &model::ColorTransform::greenAdd},
    {"ba", "bb", &model::ColorTransform::blueMultiply, &model::ColorTransform::blueAdd},
    {"aa", "ab", &model::ColorTransform::alphaMultiply, &model::ColorTransform::alphaAdd},
};

Value setTransform(CallContext& c)
{
    Object* from = c.arg(0).asObject();
    // A non-object argument changes nothing and leaves the clip under its timeline's control.
    model::ColorTransform* cx = from ? scriptedColor(c) : nullptr;
    if (!cx)
        return {};
    // Fields the object leaves out keep their value.
    auto read = [&](const char* name, double scale, double limit, int& into) {
        Value v;
        if (!c.vm.lookup(from, name, c.arg(0), v))
            return;
        const double n = c.vm.toNumber(v);
        // Non-finite values are skipped. Others are scaled and clamped: ra 50 becomes 128, ra 200
        // becomes 512, multipliers stay within ±32768 and offsets within ±255.
        if (std::isfinite(n))
            into = int(std::clamp(n * scale, -limit, limit));
    };
    for (const Channel& channel : kChannels) {
        read(channel.multiplier, kFixedPerPercent, 32768.0, cx->*channel.multiply);
        read(channel.offset, 1.0, 255.0, cx->*channel.add);
    }
    return {};
}

Value getTransform(CallContext& c)
{
    const timeline::Instance* instance = targetOf(c);
    if (!instance)
        return {};
    const model::ColorTransform& cx = instance->placement.colorTransform;
    Object* out = c.vm.newObject();
    for (const Channel& channel : kChannels) {
        // Multipliers go back to percent, so a stored 256 reads as 100.
        out->defineOwn(channel.multiplier, Value::number(cx.*channel.multiply / kFixedPerPercent));
        out->defineOwn(channel.offset, Value::number(cx.*channel.add));
    }
    return Value::object(out);
}

} // namespace

void installColorLibrary(Vm& vm)
{
    Object* prototype = vm.newObject();
    defineClass(vm, "Color", prototype, construct);
    const std::pair<const char*, NativeFunction> methods[] = {
        {"setRGB", setRGB},
        {"getRGB", getRGB},
        {"setTransform", setTransform},
        {"getTransform", getTransform},
    };
    for (auto [name, fn] : methods)
        vm.method(prototype, name, fn);
}

} // namespace engine::script
