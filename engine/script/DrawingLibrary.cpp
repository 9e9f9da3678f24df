// The drawing methods of movie clips: fills, gradients, line styles and the
// pen, turned into the clip's runtime drawing (timeline::Drawing). Scripts
// give pixels; drawings keep twips.

#include "Builtins.h"
#include "DisplayBinding.h"
#include "DisplayValues.h"
#include "Vm.h"
#include "timeline/BitmapPixels.h"
#include "timeline/Drawing.h"
#include "timeline/Instance.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace engine::script {

namespace {

// Scripts give pixels and drawings keep twips; for example 3.5 px becomes 70 twips.
constexpr double kTwipsPerPixel = 20.0;
// 255 px is 5100 twips, which fits in the uint16 line width.
constexpr double kMaxLinePixels = 255.0;
// Gradient colours a fill may have.
constexpr std::size_t kMaxGradientStops = 15;
// A gradient spans a square of 32768 twips: 1638.4 px from edge to edge
// over twenty twips per pixel.
constexpr double kGradientSquarePixels = 1638.4;

// Applies 'change' to a copy of the clip's drawing and puts the copy in.
template <typename Change>
Value draw(CallContext& c, Change change)
{
    // Nothing is drawn, and undefined comes back, when there is no display, 'this' is not a clip,
    // it does not resolve, or it resolves to an instance that is not a sprite.
    DisplayBinding* display = c.vm.display();
    Object* o = c.thisObject();
    if (!display || !o || o->kind != ObjectKind::Clip)
        return {};
    std::optional<DisplayBinding::Clip> clip = display->resolve(o);
    if (!clip || (clip->instance && !clip->instance->isSprite()))
        return {};
    // A reference to the owning slot, so the assignment below replaces the drawing in place; a
    // clip with no instance draws into the root drawing.
    std::shared_ptr<const timeline::Drawing>& slot =
        clip->instance ? clip->instance->runtime.drawing : display->rootDrawing();
    // Copy-on-write: the shared drawing is const, so the change goes to a copy, and anyone still
    // holding the old pointer keeps the old drawing. An empty slot starts a fresh drawing.
    auto next = slot ? std::make_shared<timeline::Drawing>(*slot) : std::make_shared<timeline::Drawing>();
    change(*next);
    slot = std::move(next);
    return {};
}

std::optional<QPointF> pointArgs(CallContext& c, std::size_t first)
{
    // Both coordinates must be finite or the call draws nothing; for example (3.5, -2) becomes
    // (70, -40) twips.
    const double x = c.vm.toNumber(c.arg(first)), y = c.vm.toNumber(c.arg(first + 1));
    if (!std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    return QPointF(x * kTwipsPerPixel, y * kTwipsPerPixel);
}

// 0xRRGGBB and an alpha in percent (100 when missing).
model::Rgba colorOf(CallContext& c, Value rgb, Value alpha)
{
    // The RGB value goes through toInt32 and is split into bytes: 0xFF8800 gives red 255, green
    // 136, blue 0.
    const std::uint32_t value = std::uint32_t(c.vm.toInt32(rgb));
    double percent = alpha.isUndefined() ? 100.0 : c.vm.toNumber(alpha);
    if (std::isnan(percent))
        percent = 0;
    // Percent scales to 0–255: 50 gives lround(127.5) = 128, 100 gives 255, and NaN was already
    // set to 0.
    const auto a = std::uint8_t(std::lround(std::clamp(percent, 0.0, 100.0) * 2.55));
    return {std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value), a};
}

std::vector<Value> elementsOf(CallContext& c, Value array)
{
    std::vector<Value> out;
    if (!array.isObject())
        return out;
    const double length = c.vm.toNumber(c.vm.get(array, "length"));
    // A NaN, zero or negative length gives an empty list.
    if (!(length > 0))
        return out;
    // Reads at most one element more than the stop limit, so a longer array shows up to gradientOf
    // as 16 and is rejected; a fractional length is truncated, so 2.7 reads two elements.
    const std::size_t count = std::size_t(std::min(length, double(kMaxGradientStops + 1)));
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(c.vm.get(array, std::to_string(i)));
    return out;
}

double field(CallContext& c, Value object, const char* name)
{
    return c.vm.toNumber(c.vm.get(object, name));
}

// The gradient matrix in any of its three script forms, as the matrix from
// the gradient square to the clip's twips.
std::optional<QTransform> gradientMatrix(CallContext& c, Value m)
{
    if (!m.isObject())
        return std::nullopt;
    QTransform out;
    // Box form: the square is scaled to w by h and rotated by r radians, and the translation puts
    // its origin at the box centre. For example x=0, y=0, w=h=100, r=0 gives scale 100/1638.4 ≈
    // 0.061 and a translation of (1000, 1000) twips.
    if (c.vm.toString(c.vm.get(m, "matrixType")) == "box") {
        const double x = field(c, m, "x"), y = field(c, m, "y"), w = field(c, m, "w"), h = field(c, m, "h");
        const double r = field(c, m, "r");
        const double sx = w / kGradientSquarePixels, sy = h / kGradientSquarePixels;
        out = QTransform(sx * std::cos(r), sy * std::sin(r), -sx * std::sin(r), sy * std::cos(r),
                         (x + w / 2) * kTwipsPerPixel, (y + h / 2) * kTwipsPerPixel);
    } else if (!c.vm.get(m, "tx").isUndefined()) {
        out = QTransform(field(c, m, "a"), field(c, m, "b"), field(c, m, "c"), field(c, m, "d"),
                         field(c, m, "tx") * kTwipsPerPixel, field(c, m, "ty") * kTwipsPerPixel);
    } else {
        // A 3x3 matrix scaling a unit square.
        out = QTransform(field(c, m, "a") / kGradientSquarePixels, field(c, m, "b") / kGradientSquarePixels,
                         field(c, m, "d") / kGradientSquarePixels, field(c, m, "e") / kGradientSquarePixels,
                         field(c, m, "g") * kTwipsPerPixel, field(c, m, "h") * kTwipsPerPixel);
    }
    // Any non-finite term rejects the matrix, and with it the whole gradient.
    const bool finite = std::isfinite(out.m11()) && std::isfinite(out.m12()) && std::isfinite(out.m21())
        && std::isfinite(out.m22()) && std::isfinite(out.dx()) && std::isfinite(out.dy());
    return finite ? std::optional(out) : std::nullopt;
}

// beginGradientFill's arguments from 'first' on: type, colours, alphas,
// ratios, matrix, spread, interpolation, focal point. None when they do not
// make a gradient.
std::optional<model::FillStyle> gradientOf(CallContext& c, std::size_t first)
{
    const std::string type = c.vm.toString(c.arg(first));
    model::FillStyle style;
    // A radial gradient becomes a focal gradient only when argument 7 is finite and nonzero.
    const double focal = c.vm.toNumber(c.arg(first + 7));
    if (type == "linear")
        style.kind = model::FillKind::LinearGradient;
    else if (type == "radial")
        style.kind = std::isfinite(focal) && focal != 0 ? model::FillKind::FocalGradient
                                                        : model::FillKind::RadialGradient;
    else
        return std::nullopt;
    const std::vector<Value> colors = elementsOf(c, c.arg(first + 1));
    const std::vector<Value> alphas = elementsOf(c, c.arg(first + 2));
    const std::vector<Value> ratios = elementsOf(c, c.arg(first + 3));
    // Colours, alphas and ratios must all have the same length, from 1 to 15 entries.
    if (colors.empty() || colors.size() > kMaxGradientStops || colors.size() != alphas.size()
        || colors.size() != ratios.size())
        return std::nullopt;
    std::optional<QTransform> matrix = gradientMatrix(c, c.arg(first + 4));
    if (!matrix)
        return std::nullopt;
    style.matrix = *matrix;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // Ratios are clamped to 0–255 and then truncated by the cast: 127.9 gives 127 and NaN
        // gives 0.
        const double ratio = c.vm.toNumber(ratios[i]);
        style.gradient.stops.push_back(
            {std::uint8_t(std::isnan(ratio) ? 0 : std::clamp(ratio, 0.0, 255.0)), colorOf(c, colors[i], alphas[i])});
    }
    const std::string spread = c.vm.toString(c.arg(first + 5));
    // Any spread name other than these two, including a missing one, gives Pad.
    style.gradient.spread = spread == "reflect" ? model::SpreadMode::Reflect
        : spread == "repeat"                    ? model::SpreadMode::Repeat
                                                : model::SpreadMode::Pad;
    if (c.vm.toString(c.arg(first + 6)) == "linearRGB")
        style.gradient.interpolation = model::InterpolationMode::LinearRgb;
    if (style.kind == model::FillKind::FocalGradient)
        style.gradient.focalPoint = std::clamp(focal, -1.0, 1.0);
    return style;
}

Value moveTo(CallContext& c)
{
    std::optional<QPointF> to = pointArgs(c, 0);
    // Non-finite coordinates skip the draw and return undefined.
    return to ? draw(c, [&](timeline::Drawing& d) { d.moveTo(*to); }) : Value();
}

Value lineTo(CallContext& c)
{
    std::optional<QPointF> to = pointArgs(c, 0);
    return to ? draw(c, [&](timeline::Drawing& d) { d.lineTo(*to); }) : Value();
}

Value curveTo(CallContext& c)
{
    // Arguments 0–1 are the control point and 2–3 the anchor; both must be finite.
    std::optional<QPointF> control = pointArgs(c, 0), to = pointArgs(c, 2);
    return control && to ? draw(c, [&](timeline::Drawing& d) { d.curveTo(*control, *to); }) : Value();
}

Value beginFill(CallContext& c)
{
    // No colour at all: the open fill ends and no new one begins.
    if (c.arg(0).isUndefined())
        return draw(c, [](timeline::Drawing& d) { d.endFill(); });
    // A solid fill from the default FillStyle; for example beginFill(0xFF0000) gives opaque red,
    // since a missing alpha counts as 100%.
    model::FillStyle style;
    style.color = colorOf(c, c.arg(0), c.arg(1));
    return draw(c, [&](timeline::Drawing& d) { d.beginFill(style); });
}

Value beginGradientFill(CallContext& c)
{
    // Bad gradient arguments still change the drawing: they end the open fill instead of leaving
    // the earlier fill running.
    std::optional<model::FillStyle> style = gradientOf(c, 0);
    return draw(c, [&](timeline::Drawing& d) {
        if (style)
            d.beginFill(*style);
        else
            d.endFill();
    });
}

// beginBitmapFill(bitmapData, matrix, repeat, smoothing): fills with the
// bitmap's pixels as they are now; the matrix maps its pixels to the clip's.
Value beginBitmapFill(CallContext& c)
{
    const Object* bitmap = c.arg(0).asObject();
    // A missing or empty bitmap ends the open fill.
    if (!bitmap || !bitmap->pixels || bitmap->pixels->image.isNull())
        return draw(c, [](timeline::Drawing& d) { d.endFill(); });
    model::FillStyle style;
    style.kind = model::FillKind::Bitmap;
    style.ownBitmap = timeline::snapshotOf(*bitmap->pixels);
    // In Qt's row-vector order the script matrix acts first and the pixel-to-twip scale after, so
    // a tx of 10 px becomes 200 twips.
    style.matrix = matrixOf(c.vm, c.arg(1)) * QTransform::fromScale(kTwipsPerPixel, kTwipsPerPixel);
    // Repeating is on when the argument is missing and otherwise follows its truth value.
    style.bitmapRepeats = c.arg(2).isUndefined() || c.vm.toBoolean(c.arg(2));
    style.bitmapSmoothed = c.vm.toBoolean(c.arg(3));
    return draw(c, [&](timeline::Drawing& d) { d.beginFill(style); });
}

Value endFill(CallContext& c)
{
    return draw(c, [](timeline::Drawing& d) { d.endFill(); });
}

Value clear(CallContext& c)
{
    return draw(c, [](timeline::Drawing& d) { d.clear(); });
}

model::CapStyle capOf(const std::string& name)
{
    return name == "none" ? model::CapStyle::None : name == "square" ? model::CapStyle::Square : model::CapStyle::Round;
}

model::JoinStyle joinOf(const std::string& name)
{
    return name == "miter" ? model::JoinStyle::Miter : name == "bevel" ? model::JoinStyle::Bevel : model::JoinStyle::Round;
}

Value lineStyle(CallContext& c)
{
    const double thickness = c.vm.toNumber(c.arg(0));
    // A missing or NaN thickness turns the line style off.
    if (c.arg(0).isUndefined() || std::isnan(thickness))
        return draw(c, [](timeline::Drawing& d) { d.lineStyle(std::nullopt); });
    model::LineStyle style;
    // Thickness is clamped to 0–255 px before conversion: 2.5 gives 50 twips, 300 gives 5100 and
    // -1 gives 0.
    style.width = std::uint16_t(std::lround(std::clamp(thickness, 0.0, kMaxLinePixels) * kTwipsPerPixel));
    style.color = colorOf(c, c.arg(1), c.arg(2));
    style.pixelHinting = c.vm.toBoolean(c.arg(3));
    const std::string noScale = c.vm.toString(c.arg(4));
    // "none" sets both no-scale flags; "normal" or any unknown name sets neither.
    style.noHorizontalScale = noScale == "none" || noScale == "horizontal";
    style.noVerticalScale = noScale == "none" || noScale == "vertical";
    // One cap argument sets both ends; unknown names give Round, as in capOf and joinOf.
    style.startCap = style.endCap = capOf(c.vm.toString(c.arg(5)));
    style.join = joinOf(c.vm.toString(c.arg(6)));
    const double miter = c.vm.toNumber(c.arg(7));
    // A non-finite miter limit leaves the style's default; otherwise it is clamped to 1–255.
    if (std::isfinite(miter))
        style.miterLimitFactor = std::clamp(miter, 1.0, 255.0);
    return draw(c, [&](timeline::Drawing& d) { d.lineStyle(style); });
}

Value lineGradientStyle(CallContext& c)
{
    std::optional<model::FillStyle> style = gradientOf(c, 0);
    // Unlike beginGradientFill, invalid arguments leave the drawing untouched here.
    return style ? draw(c, [&](timeline::Drawing& d) { d.lineFill(*style); }) : Value();
}

} // namespace

void installDrawingLibrary(Vm& vm)
{
    Object* p = vm.clipPrototype();
    // The methods go on the clip prototype, so every clip object reaches them through its
    // prototype.
    const std::pair<const char*, NativeFunction> methods[] = {
        {"moveTo", moveTo},
        {"lineTo", lineTo},
        {"curveTo", curveTo},
        {"beginFill", beginFill},
        {"beginGradientFill", beginGradientFill},
        {"beginBitmapFill", beginBitmapFill},
        {"endFill", endFill},
        {"lineStyle", lineStyle},
        {"lineGradientStyle", lineGradientStyle},
        {"clear", clear},
    };
    for (auto [name, fn] : methods)
        vm.method(p, name, fn);
}

} // namespace engine::script
