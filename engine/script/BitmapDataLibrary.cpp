// flash.display.BitmapData: pixels a script makes, reads and changes, held
// where the renderer can read them too.

#include "Builtins.h"
#include "DisplayBinding.h"
#include "DisplayValues.h"
#include "Vm.h"
#include "model/Bitmap.h"
#include "timeline/BitmapPixels.h"
#include "timeline/ObjectPictures.h"
#include "timeline/TimelineDriver.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine::script {

namespace {

// The sides a bitmap may have, in pixels.
constexpr int kMinSide = 1;
constexpr int kMaxSide = 2880;
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr std::uint32_t kAlphaMask = 0xFF000000;
constexpr std::uint32_t kColourMask = 0x00FFFFFF;
// What width and height read once a bitmap is unusable or disposed.
constexpr double kNoSide = -1;
constexpr double kTwipsPerPixel = 20.0;

timeline::BitmapPixels* pixelsOf(Object* o)
{
    return o && o->pixels && !o->pixels->image.isNull() ? o->pixels.get() : nullptr;
}

timeline::BitmapPixels* pixelsOf(CallContext& c) { return pixelsOf(c.thisObject()); }

// A colour as scripts give it (straight ARGB) as the bitmap stores it.
QRgb stored(const timeline::BitmapPixels& bitmap, std::uint32_t argb)
{
    if (!bitmap.transparent)
        argb |= kAlphaMask;
    return qPremultiply(QRgb(argb));
}

// A bitmap without transparency stays opaque whatever was drawn into it.
void keepOpaque(timeline::BitmapPixels& bitmap)
{
    if (bitmap.transparent)
        return;
    for (int y = 0; y < bitmap.image.height(); ++y)
        for (QRgb *px = reinterpret_cast<QRgb*>(bitmap.image.scanLine(y)), *end = px + bitmap.image.width(); px < end;
             ++px)
            *px |= kAlphaMask;
}

std::uint32_t numberToColour(Vm& vm, Value v) { return std::uint32_t(vm.toInt32(v)); }

// A new BitmapData object holding 'image'.
Value bitmapObject(Vm& vm, Object* prototype, QImage image, bool transparent)
{
    Object* o = vm.newObject();
    o->proto = prototype;
    o->pixels = std::make_shared<timeline::BitmapPixels>(timeline::BitmapPixels{std::move(image), transparent});
    return Value::object(o);
}

Value construct(CallContext& c)
{
    Object* o = c.thisObject();
    if (!o)
        return {};
    const double width = c.vm.toNumber(c.arg(0)), height = c.vm.toNumber(c.arg(1));
    const bool transparent = c.arg(2).isUndefined() || c.vm.toBoolean(c.arg(2));
    const std::uint32_t fill = c.arg(3).isUndefined() ? kOpaqueWhite : numberToColour(c.vm, c.arg(3));
    auto usable = [](double side) { return side >= kMinSide && side <= kMaxSide; };
    o->pixels = std::make_shared<timeline::BitmapPixels>();
    o->pixels->transparent = transparent;
    if (!usable(width) || !usable(height))
        return {};
    o->pixels->image = QImage(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    o->pixels->image.fill(stored(*o->pixels, fill));
    return {};
}

Value getWidth(CallContext& c)
{
    const timeline::BitmapPixels* p = pixelsOf(c);
    return Value::number(p ? p->image.width() : kNoSide);
}

Value getHeight(CallContext& c)
{
    const timeline::BitmapPixels* p = pixelsOf(c);
    return Value::number(p ? p->image.height() : kNoSide);
}

Value getTransparent(CallContext& c)
{
    Object* o = c.thisObject();
    return o && o->pixels ? Value::boolean(o->pixels->transparent) : Value();
}

// A plain object with a rectangle's x, y, width and height.
Value rectangleValue(Vm& vm, double x, double y, double width, double height)
{
    Object* r = vm.newObject();
    r->defineOwn("x", Value::number(x));
    r->defineOwn("y", Value::number(y));
    r->defineOwn("width", Value::number(width));
    r->defineOwn("height", Value::number(height));
    return Value::object(r);
}

Value getRectangle(CallContext& c)
{
    const timeline::BitmapPixels* p = pixelsOf(c);
    return rectangleValue(c.vm, 0, 0, p ? p->image.width() : kNoSide, p ? p->image.height() : kNoSide);
}

// The pixel at the arguments' x and y, straight ARGB; none outside.
std::optional<std::uint32_t> pixelAt(CallContext& c)
{
    const timeline::BitmapPixels* p = pixelsOf(c);
    const double x = std::floor(c.vm.toNumber(c.arg(0))), y = std::floor(c.vm.toNumber(c.arg(1)));
    if (!p || !(x >= 0 && y >= 0 && x < p->image.width() && y < p->image.height()))
        return std::nullopt;
    return std::uint32_t(qUnpremultiply(p->image.pixel(int(x), int(y))));
}

Value getPixel(CallContext& c)
{
    const std::optional<std::uint32_t> argb = pixelAt(c);
    return Value::number(argb ? *argb & kColourMask : 0);
}

Value getPixel32(CallContext& c)
{
    const std::optional<std::uint32_t> argb = pixelAt(c);
    return Value::number(argb ? *argb : 0);
}

void putPixel(CallContext& c, bool keepAlpha)
{
    timeline::BitmapPixels* p = pixelsOf(c);
    const double x = std::floor(c.vm.toNumber(c.arg(0))), y = std::floor(c.vm.toNumber(c.arg(1)));
    if (!p || !(x >= 0 && y >= 0 && x < p->image.width() && y < p->image.height()))
        return;
    std::uint32_t argb = numberToColour(c.vm, c.arg(2));
    if (keepAlpha)
        argb = (argb & kColourMask) | (std::uint32_t(qUnpremultiply(p->image.pixel(int(x), int(y)))) & kAlphaMask);
    p->image.setPixel(int(x), int(y), stored(*p, argb));
    ++p->version;
}

Value setPixel(CallContext& c)
{
    putPixel(c, true);
    return {};
}

Value setPixel32(CallContext& c)
{
    putPixel(c, false);
    return {};
}

Value fillRect(CallContext& c)
{
    timeline::BitmapPixels* p = pixelsOf(c);
    if (!p)
        return {};
    const QRect area = rectangleOf(c.vm, c.arg(0)).intersected(p->image.rect());
    if (area.isEmpty())
        return {};
    const QRgb colour = stored(*p, numberToColour(c.vm, c.arg(1)));
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(p->image.scanLine(y)) + area.left(), area.width(), colour);
    ++p->version;
    return {};
}

// Scales each pixel of 'block' by the alpha of 'alpha' at 'from' plus the
// pixel's place; where 'alpha' has no pixel, the block's pixel goes.
void takeAlphaFrom(QImage& block, const QImage& alpha, QPoint from)
{
    constexpr int kOpaque = 255;
    for (int y = 0; y < block.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(block.scanLine(y));
        for (int x = 0; x < block.width(); ++x) {
            const QPoint at = from + QPoint(x, y);
            const int a = alpha.rect().contains(at) ? qAlpha(alpha.pixel(at)) : 0;
            const QRgb px = row[x];
            row[x] = qRgba(qRed(px) * a / kOpaque, qGreen(px) * a / kOpaque, qBlue(px) * a / kOpaque,
                           qAlpha(px) * a / kOpaque);
        }
    }
}

// copyPixels(source, sourceRect, destPoint[, alphaBitmapData, alphaPoint,
// mergeAlpha]): a block of the source; an alpha bitmap, from alphaPoint on,
// scales the block's alpha.
Value copyPixels(CallContext& c)
{
    timeline::BitmapPixels* to = pixelsOf(c);
    const timeline::BitmapPixels* from = pixelsOf(c.arg(0).asObject());
    if (!to || !from)
        return {};
    const QRect asked = rectangleOf(c.vm, c.arg(1));
    const QRect source = asked.intersected(from->image.rect());
    if (source.isEmpty())
        return {};
    // Copied first: the source may be this very bitmap.
    QImage block = from->image.copy(source);
    if (const timeline::BitmapPixels* alpha = pixelsOf(c.arg(3).asObject()))
        takeAlphaFrom(block, alpha->image, pointOf(c.vm, c.arg(4)) + (source.topLeft() - asked.topLeft()));
    const bool mergeAlpha = c.vm.toBoolean(c.arg(5));
    QPainter painter(&to->image);
    painter.setCompositionMode(mergeAlpha ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
    painter.drawImage(pointOf(c.vm, c.arg(2)), block);
    painter.end();
    keepOpaque(*to);
    ++to->version;
    return {};
}

// draw(source, matrix, colorTransform, blendMode, clipRect, smoothing): a
// clip (as it stands at its parent's origin, with what it holds) or another
// bitmap drawn over the pixels, through the matrix (source pixels to these).
Value draw(CallContext& c)
{
    timeline::BitmapPixels* to = pixelsOf(c);
    DisplayBinding* display = c.vm.display();
    Object* source = c.arg(0).asObject();
    if (!to || !source || !display || !display->pictures())
        return {};
    timeline::PictureRequest request;
    request.toPixels = QTransform::fromScale(1 / kTwipsPerPixel, 1 / kTwipsPerPixel) * matrixOf(c.vm, c.arg(1));
    request.colour = colourTransformOf(c.vm, c.arg(2));
    request.blend = blendModeOf(c.vm, c.arg(3)).value_or(io::BlendMode::Normal);
    request.clip = c.arg(4).isObject() ? rectangleOf(c.vm, c.arg(4)) : to->image.rect();
    request.smoothing = c.vm.toBoolean(c.arg(5));
    const timeline::ObjectPictures& pictures = *display->pictures();
    if (const timeline::BitmapPixels* from = pixelsOf(source)) {
        // A bitmap is drawn as if placed by itself; the copy of its pixels
        // lets it draw into itself.
        timeline::Instance placed;
        placed.character = timeline::snapshotOf(*from);
        pictures.drawObject(to->image, placed, request);
    } else if (display->isRoot(source)) {
        const std::optional<DisplayBinding::Clip> root = display->resolve(source);
        if (!root || !root->state)
            return {};
        pictures.drawList(to->image, root->state->displayList, display->rootDrawing(), request);
    } else {
        const std::optional<DisplayBinding::Clip> clip = display->resolve(source);
        if (!clip || !clip->instance)
            return {};
        pictures.drawObject(to->image, *clip->instance, request);
    }
    keepOpaque(*to);
    ++to->version;
    return {};
}

// scroll(x, y): the pixels move by x and y; what they leave keeps its
// pixels as they were.
Value scroll(CallContext& c)
{
    timeline::BitmapPixels* p = pixelsOf(c);
    if (!p)
        return {};
    const QPoint by(c.vm.toInt32(c.arg(0)), c.vm.toInt32(c.arg(1)));
    if (by.isNull())
        return {};
    const QImage before = p->image.copy();
    QPainter painter(&p->image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(by, before);
    painter.end();
    ++p->version;
    return {};
}

// getColorBoundsRect(mask, colour, findColour = true): the smallest
// rectangle holding every pixel whose straight ARGB, masked, is the colour
// (or, finding false, is not); all zero when there is none.
Value getColorBoundsRect(CallContext& c)
{
    const timeline::BitmapPixels* p = pixelsOf(c);
    if (!p)
        return {};
    const std::uint32_t mask = numberToColour(c.vm, c.arg(0));
    const std::uint32_t colour = numberToColour(c.vm, c.arg(1)) & mask;
    const bool find = c.arg(2).isUndefined() || c.vm.toBoolean(c.arg(2));
    QRect found;
    for (int y = 0; y < p->image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(p->image.constScanLine(y));
        for (int x = 0; x < p->image.width(); ++x) {
            const bool same = (std::uint32_t(qUnpremultiply(row[x])) & mask) == colour;
            if (same == find)
                found |= QRect(x, y, 1, 1);
        }
    }
    return rectangleValue(c.vm, found.x(), found.y(), found.width(), found.height());
}

Value dispose(CallContext& c)
{
    if (timeline::BitmapPixels* p = pixelsOf(c)) {
        p->image = QImage();
        ++p->version;
    }
    return {};
}

Value clone(CallContext& c)
{
    Object* o = c.thisObject();
    const timeline::BitmapPixels* p = pixelsOf(o);
    if (!p)
        return {};
    return bitmapObject(c.vm, o->proto, p->image.copy(), p->transparent);
}

// BitmapData.loadBitmap(linkageName): a copy of an exported library bitmap.
Value loadBitmap(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    if (!display || !display->attached())
        return {};
    const model::Movie& movie = display->driver()->movie();
    const auto exported = movie.exports.find(c.vm.toString(c.arg(0)));
    const model::Bitmap* bitmap = exported == movie.exports.end() ? nullptr
                                                                  : movie.character<model::Bitmap>(exported->second);
    if (!bitmap || bitmap->image().isNull())
        return {};
    QImage image = bitmap->image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const bool transparent = bitmap->image().hasAlphaChannel();
    Object* prototype = c.vm.get(c.thisValue, "prototype").asObject();
    return bitmapObject(c.vm, prototype, std::move(image), transparent);
}

// _global.flash.display, made on first use; other packages may share it.
Object* package(Vm& vm, Object* in, const char* name)
{
    if (Object* existing = vm.get(Value::object(in), name).asObject())
        return existing;
    Object* made = vm.newObject();
    in->defineOwn(name, Value::object(made), DontEnum);
    return made;
}

} // namespace

void installBitmapDataLibrary(Vm& vm)
{
    Object* prototype = vm.newObject();
    Object* constructor = vm.newFunction(construct, prototype);
    package(vm, package(vm, vm.global(), "flash"), "display")
        ->defineOwn("BitmapData", Value::object(constructor), DontEnum);
    vm.method(constructor, "loadBitmap", loadBitmap);
    accessor(vm, prototype, "width", getWidth);
    accessor(vm, prototype, "height", getHeight);
    accessor(vm, prototype, "transparent", getTransparent);
    accessor(vm, prototype, "rectangle", getRectangle);
    const std::pair<const char*, NativeFunction> methods[] = {
        {"getPixel", getPixel},   {"getPixel32", getPixel32}, {"setPixel", setPixel}, {"setPixel32", setPixel32},
        {"fillRect", fillRect},   {"copyPixels", copyPixels}, {"dispose", dispose},   {"clone", clone},
        {"draw", draw},           {"scroll", scroll},         {"getColorBoundsRect", getColorBoundsRect},
    };
    for (const auto& [name, fn] : methods)
        vm.method(prototype, name, fn);
}

} // namespace engine::script
