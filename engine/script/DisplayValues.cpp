/*
 * Reads the plain objects scripts pass around into the engine's matrix, colour transform,
 * rectangle and point types, and a script value into a blend mode. Each reader fetches named
 * fields through the Vm. A missing field takes the value that changes nothing, so an empty object
 * gives the identity. Non-finite or huge numbers are turned into the identity, zero or a saturated
 * term before they reach Qt or the fixed-point colour fields.
 */
#include "DisplayValues.h"

#include "Vm.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace engine::script {

namespace {

// Colour multipliers are 8.8 fixed point.
constexpr double kFixedOne = 256.0;
// Coordinates beyond this are no sensible pixel.
constexpr double kFarthestPixel = 1e7;

// Only an undefined field takes the fallback; any other value goes through toNumber, so a field
// that converts to NaN returns NaN and the caller must cope with it.
double numberOr(Vm& vm, Value object, const char* name, double fallback)
{
    const Value v = vm.get(object, name);
    return v.isUndefined() ? fallback : vm.toNumber(v);
}

int wholePixels(Vm& vm, Value object, const char* name)
{
    const double d = vm.toNumber(vm.get(object, name));
    // NaN and infinities become 0; finite values are rounded half away from zero and clamped to
    // ±1e7 before the int cast, so the cast cannot overflow: 12.5 gives 13, -3.5 gives -4, 1e12
    // gives 10000000.
    return std::isfinite(d) ? int(std::clamp(std::round(d), -kFarthestPixel, kFarthestPixel)) : 0;
}

// Fixed-point terms saturate rather than wrap.
int fixedTerm(double value, double scale)
{
    // 1 << 20 is 1048576; for example a multiplier of 1.5 at scale 256 gives 384, while 1e9
    // saturates at 1048576.
    constexpr double kLimit = 1 << 20;
    return std::isfinite(value) ? int(std::clamp(std::round(value * scale), -kLimit, kLimit)) : 0;
}

} // namespace

QTransform matrixOf(Vm& vm, Value v)
{
    if (!v.isObject())
        return {};
    // QTransform's six-argument order is m11, m12, m21, m22, dx, dy, matching a, b, c, d, tx, ty.
    const QTransform m(numberOr(vm, v, "a", 1), numberOr(vm, v, "b", 0), numberOr(vm, v, "c", 0),
                       numberOr(vm, v, "d", 1), numberOr(vm, v, "tx", 0), numberOr(vm, v, "ty", 0));
    // One NaN or infinite term discards the whole matrix instead of applying a partly broken one.
    const double terms[] = {m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()};
    return std::all_of(std::begin(terms), std::end(terms), [](double t) { return std::isfinite(t); }) ? m
                                                                                                      : QTransform();
}

model::ColorTransform colourTransformOf(Vm& vm, Value v)
{
    model::ColorTransform cx;
    if (!v.isObject())
        return cx;
    // Multipliers become 8.8 fixed point: 1 gives 256 and 0.5 gives 128, while offsets below use
    // scale 1 and are only rounded and saturated.
    cx.redMultiply = fixedTerm(numberOr(vm, v, "redMultiplier", 1), kFixedOne);
    cx.greenMultiply = fixedTerm(numberOr(vm, v, "greenMultiplier", 1), kFixedOne);
    cx.blueMultiply = fixedTerm(numberOr(vm, v, "blueMultiplier", 1), kFixedOne);
    cx.alphaMultiply = fixedTerm(numberOr(vm, v, "alphaMultiplier", 1), kFixedOne);
    cx.redAdd = fixedTerm(numberOr(vm, v, "redOffset", 0), 1);
    cx.greenAdd = fixedTerm(numberOr(vm, v, "greenOffset", 0), 1);
    cx.blueAdd = fixedTerm(numberOr(vm, v, "blueOffset", 0), 1);
    cx.alphaAdd = fixedTerm(numberOr(vm, v, "alphaOffset", 0), 1);
    return cx;
}

QRect rectangleOf(Vm& vm, Value v)
{
    // A negative width or height reaches QRect unchanged; only rounding and the ±1e7 clamp apply.
    return QRect(wholePixels(vm, v, "x"), wholePixels(vm, v, "y"), wholePixels(vm, v, "width"),
                 wholePixels(vm, v, "height"));
}

QPoint pointOf(Vm& vm, Value v)
{
    return QPoint(wholePixels(vm, v, "x"), wholePixels(vm, v, "y"));
}

std::optional<io::BlendMode> blendModeOf(Vm& vm, Value v)
{
    using io::BlendMode;
    if (v.isNullish())
        return std::nullopt;
    if (v.isNumber()) {
        const double n = vm.toNumber(v);
        // Written as a negated range test so that NaN also fails it; fractions such as 2.5 fail
        // the floor test, and only whole numbers from Normal's value to Hardlight's value pass.
        if (!(n >= double(BlendMode::Normal) && n <= double(BlendMode::Hardlight)) || n != std::floor(n))
            return std::nullopt;
        return io::blendModeFromStored(std::uint8_t(n));
    }
    // Names are compared exactly, so case matters: "Multiply" matches nothing.
    static constexpr std::pair<const char*, BlendMode> names[] = {
        {"normal", BlendMode::Normal},         {"layer", BlendMode::Layer},     {"multiply", BlendMode::Multiply},
        {"screen", BlendMode::Screen},         {"lighten", BlendMode::Lighten}, {"darken", BlendMode::Darken},
        {"difference", BlendMode::Difference}, {"add", BlendMode::Add},         {"subtract", BlendMode::Subtract},
        {"invert", BlendMode::Invert},         {"alpha", BlendMode::Alpha},     {"erase", BlendMode::Erase},
        {"overlay", BlendMode::Overlay},       {"hardlight", BlendMode::Hardlight}};
    // Any value that is neither nullish nor a number, such as a boolean or an object, is matched
    // by its string form.
    const std::string name = vm.toString(v);
    for (const auto& [known, mode] : names)
        if (name == known)
            return mode;
    return std::nullopt;
}

} // namespace engine::script
