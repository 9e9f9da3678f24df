// The display side of a movie clip: its transform and display properties,
// its place in the tree, and the methods that make, remove and move clips.
// Every member reads and writes the clip's instance on the player's display
// tree; a clip whose instance is gone reads undefined and ignores writes.

#include "Builtins.h"
#include "ClipGeometry.h"
#include "DisplayBinding.h"
#include "MovieLoads.h"
#include "TextFields.h"
#include "Vm.h"
#include "io/Diagnostics.h"
#include "model/Movie.h"
#include "timeline/Instance.h"
#include "timeline/TimelineDriver.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

namespace engine::script {

namespace {

// 1 pixel is 20 twips. Clip matrices and bounds are in twips, while script values are in pixels.
constexpr double kTwipsPerPixel = 20.0;
// What getBounds gives for a clip without content: 0x7FFFFFF twips.
constexpr double kEmptyBoundsPixels = 6710886.35;

using Clip = DisplayBinding::Clip;

// None unless a display binding exists and o is a Clip object. A resolved Clip may still have no
// instance once its display object is gone.
std::optional<Clip> clipOf(CallContext& c, Object* o)
{
    DisplayBinding* display = c.vm.display();
    if (!display || !o || o->kind != ObjectKind::Clip)
        return std::nullopt;
    return display->resolve(o);
}

std::optional<Clip> thisClip(CallContext& c)
{
    return clipOf(c, c.thisObject());
}

// The number a setter was given, unless it is no number at all.
std::optional<double> numberArg(CallContext& c)
{
    // NaN means no number, so _x = "abc" makes the setters below leave the clip unchanged.
    const double v = c.vm.toNumber(c.arg(0));
    if (std::isnan(v))
        return std::nullopt;
    return v;
}

// The matrix as scales, axis angles (radians) and back. Scales are kept
// positive here; a mirrored matrix shows as a negative y scale.
struct Decomposed {
    // sx and sy are the lengths of the matrix rows, and rx and ry are the angles of the x and y
    // axes; all angles are 0 for an unrotated matrix.
    double sx, sy, rx, ry;

    // Example: a 90° rotation (m11 0, m12 1, m21 -1, m22 0) gives sx = sy = 1 and rx = ry = π/2. A
    // vertical flip (m22 -1) gives ry = π, with sy still 1.
    explicit Decomposed(const QTransform& m)
        : sx(std::hypot(m.m11(), m.m12())), sy(std::hypot(m.m21(), m.m22())), rx(std::atan2(m.m12(), m.m11())),
          ry(std::atan2(-m.m21(), m.m22()))
    {
    }
    // A negative determinant means one axis is flipped.
    bool mirrored(const QTransform& m) const { return m.m11() * m.m22() - m.m12() * m.m21() < 0; }
    QTransform rebuilt(const QTransform& m) const
    {
        // The inverse of the constructor: feeding back the same values reproduces m11, m12, m21
        // and m22, and the translation is kept.
        return QTransform(sx * std::cos(rx), sx * std::sin(rx), -sy * std::sin(ry), sy * std::cos(ry), m.dx(), m.dy());
    }
};

double degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

// Takes the object away from its timeline: Move tags no longer change it.
model::Placement& scriptedPlacement(timeline::Instance& instance)
{
    // The transform and alpha setters go through here; setName writes the name without setting
    // this mark.
    instance.runtime.scripted = true;
    return instance.placement;
}

QRectF boundsInParent(const timeline::Instance& instance)
{
    const QRectF local = contentBounds(instance);
    // Content bounds mapped through the clip's own matrix. An empty clip gives a null rectangle,
    // which reads as 0 width and height.
    return local.isNull() ? QRectF() : instance.placement.matrix.mapRect(local);
}

// ---- properties

template <typename Read>
Value getter(CallContext& c, Read read)
{
    // Undefined when 'this' is no clip or its instance is gone.
    std::optional<Clip> clip = thisClip(c);
    if (!clip || !clip->instance)
        return {};
    return read(*clip->instance);
}

template <typename Write>
Value setter(CallContext& c, Write write)
{
    std::optional<Clip> clip = thisClip(c);
    std::optional<double> v = numberArg(c);
    // The write is skipped when the clip, its instance or a number is missing.
    if (clip && clip->instance && v)
        write(*clip->instance, *v);
    return {};
}

Value getX(CallContext& c)
{
    return getter(c, [](const timeline::Instance& i) { return Value::number(i.placement.matrix.dx() / kTwipsPerPixel); });
}
Value getY(CallContext& c)
{
    return getter(c, [](const timeline::Instance& i) { return Value::number(i.placement.matrix.dy() / kTwipsPerPixel); });
}
Value setX(CallContext& c)
{
    return setter(c, [](timeline::Instance& i, double v) {
        QTransform& m = scriptedPlacement(i).matrix;
        // Rounded to whole twips: 10.03 px is 200.6 twips, stored as 201, and reads back as 10.05.
        m.setMatrix(m.m11(), m.m12(), 0, m.m21(), m.m22(), 0, std::round(v * kTwipsPerPixel), m.dy(), 1);
    });
}
Value setY(CallContext& c)
{
    return setter(c, [](timeline::Instance& i, double v) {
        QTransform& m = scriptedPlacement(i).matrix;
        m.setMatrix(m.m11(), m.m12(), 0, m.m21(), m.m22(), 0, m.dx(), std::round(v * kTwipsPerPixel), 1);
    });
}
Value getXScale(CallContext& c)
{
    // Reported as a percentage, so a row length of 1 reads 100; the x scale never reads negative.
    return getter(c, [](const timeline::Instance& i) { return Value::number(Decomposed(i.placement.matrix).sx * 100); });
}
Value getYScale(CallContext& c)
{
    return getter(c, [](const timeline::Instance& i) {
        const Decomposed d(i.placement.matrix);
        // A mirrored matrix reports a negative y scale, so a vertical flip reads -100.
        return Value::number((d.mirrored(i.placement.matrix) ? -d.sy : d.sy) * 100);
    });
}
Value setXScale(CallContext& c)
{
    return setter(c, [](timeline::Instance& i, double v) {
        QTransform& m = scriptedPlacement(i).matrix;
        Decomposed d(m);
        // Rotation and skew are kept; only the length of the x axis changes.
        d.sx = v / 100;
        m = d.rebuilt(m);
    });
}
Value setYScale(CallContext& c)
{
    return setter(c, [](timeline::Instance& i, double v) {
        QTransform& m = scriptedPlacement(i).matrix;
        Decomposed d(m);
        // The mirror lives in the y axis angle; a scale of the other sign
        // undoes it.
        d.sy = (d.mirrored(m) ? -v : v) / 100;
        m = d.rebuilt(m);
    });
}
Value getRotation(CallContext& c)
{
    return getter(c, [](const timeline::Instance& i) {
        return Value::number(degrees(Decomposed(i.placement.matrix).rx));
    });
}
Value setRotation(CallContext& c)
{
    return setter(c, [](timeline::Instance& i, double v) {
        // Normalised into (-180, 180]: 270 gives -90, -450 gives -90, 180 stays 180 and -180
        // becomes 180.
        double turned = std::fmod(v, 360.0);
        if (turned > 180)
            turned -= 360;
        else if (turned <= -180)
            turned += 360;
        QTransform& m = scriptedPlacement(i).matrix;
        Decomposed d(m);
        // Both axes turn by the same delta, so any skew between them survives.
        const double delta = turned * std::numbers::pi / 180.0 - d.rx;
        d.rx += delta;
        d.ry += delta;
        m = d.rebuilt(m);
    });
}

Value extent(CallContext& c, bool width)
{
    return getter(c, [width](const timeline::Instance& i) {
        const QRectF r = boundsInParent(i);
        // Size in the parent's space, in pixels; a clip without content reads 0.
        return Value::number((width ? r.width() : r.height()) / kTwipsPerPixel);
    });
}
Value getWidth(CallContext& c) { return extent(c, true); }
Value getHeight(CallContext& c) { return extent(c, false); }

// A text field's box takes the new size in its own space; its text keeps
// its size and lays itself out again.
void resizeField(CallContext& c, timeline::Instance& field, bool width, double pixels)
{
    const Decomposed d(field.placement.matrix);
    // The box lives in the field's own space, so the requested pixels are divided by the field's
    // scale. Example: 200 px at an x scale of 2 gives 200 × 20 / 2 = 2000 twips.
    const double scale = std::abs(width ? d.sx : d.sy);
    // A zero scale, a negative or NaN size, or a missing display binding leaves the field as it
    // is.
    if (scale == 0 || !(pixels >= 0) || !c.vm.display())
        return;
    QRectF& bounds = TextFields::editLook(field).bounds;
    if (width)
        bounds.setWidth(pixels * kTwipsPerPixel / scale);
    else
        bounds.setHeight(pixels * kTwipsPerPixel / scale);
    c.vm.display()->fields().settle(field);
}

Value setExtent(CallContext& c, bool width)
{
    return setter(c, [&c, width](timeline::Instance& i, double v) {
        // Text fields resize their box instead of being scaled.
        if (timeline::fieldLook(i)) {
            resizeField(c, i, width, v);
            return;
        }
        const QRectF r = boundsInParent(i);
        const double old = (width ? r.width() : r.height()) / kTwipsPerPixel;
        // A size of zero can't be scaled to anything else, so clips without content ignore the
        // write.
        if (old == 0)
            return;
        QTransform& m = scriptedPlacement(i).matrix;
        Decomposed d(m);
        (width ? d.sx : d.sy) *= v / old;
        m = d.rebuilt(m);
    });
}
Value setWidth(CallContext& c) { return setExtent(c, true); }
Value setHeight(CallContext& c) { return setExtent(c, false); }

Value getAlpha(CallContext& c)
{
    return getter(c, [](const timeline::Instance& i) {
        // alphaMultiply uses 256 for full opacity, so 256 reads 100 and 128 reads 50.
        return Value::number(i.placement.colorTransform.alphaMultiply * 100.0 / 256.0);
    });
}
Value setAlpha(CallContext& c)
{
    return setter(c, [](timeline::Instance& i, double v) {
        // 50 becomes 128. The value is clamped to the 16-bit range before truncating to an int.
        scriptedPlacement(i).colorTransform.alphaMultiply = int(std::clamp(v * 2.56, -32768.0, 32767.0));
    });
}

Value getVisible(CallContext& c)
{
    return getter(c, [](const timeline::Instance& i) { return Value::boolean(!i.runtime.hidden); });
}
Value setVisible(CallContext& c)
{
    std::optional<Clip> clip = thisClip(c);
    if (clip && clip->instance)
        clip->instance->runtime.hidden = !c.vm.toBoolean(c.arg(0));
    return {};
}

Value getName(CallContext& c)
{
    // A clip whose instance is gone reads an empty name instead of undefined.
    if (std::optional<Clip> clip = thisClip(c); clip && !clip->instance)
        return c.vm.str("");
    return getter(c, [&](const timeline::Instance& i) { return c.vm.str(i.placement.name); });
}
Value setName(CallContext& c)
{
    std::optional<Clip> clip = thisClip(c);
    // Writes the placement's name without marking the instance scripted.
    if (clip && clip->instance)
        clip->instance->placement.name = c.vm.toString(c.arg(0));
    return {};
}

Value getParent(CallContext& c)
{
    std::optional<Clip> clip = thisClip(c);
    // A level's root has no parent, though its clip hangs under the root.
    if (!clip || !clip->parent || c.vm.display()->levelOf(c.thisObject()))
        return {};
    return Value::object(clip->parent);
}

Value getTarget(CallContext& c)
{
    if (!thisClip(c))
        return {};
    // The clip's slash path as the display binding builds it.
    return c.vm.str(c.vm.display()->slashPath(c.thisObject()));
}

// ---- the tree

int scriptDepthOf(const Clip& clip)
{
    // Script depths are placement depths shifted down by kScriptDepthOffset, so timeline-placed
    // clips can read negative.
    return int(clip.depth) - kScriptDepthOffset;
}

std::optional<timeline::Depth> placementDepth(double scriptDepth)
{
    if (std::isnan(scriptDepth))
        return std::nullopt;
    // Fractions truncate toward zero, so 3.7 and 3.2 both map to 3 plus the offset. Results below
    // 0 or past kMaxMadeDepth plus the offset give none.
    const double depth = std::trunc(scriptDepth) + kScriptDepthOffset;
    if (depth < 0 || depth > kMaxMadeDepth + kScriptDepthOffset)
        return std::nullopt;
    return timeline::Depth(depth);
}

Value getDepth(CallContext& c)
{
    std::optional<Clip> clip = thisClip(c);
    return clip && clip->instance ? Value::number(scriptDepthOf(*clip)) : Value();
}

Value getNextHighestDepth(CallContext& c)
{
    std::optional<Clip> clip = thisClip(c);
    if (!clip || !clip->state)
        return {};
    const timeline::DisplayList& list = clip->state->displayList;
    // Levels hang at the top of the root's list but are none of its children.
    std::size_t end = list.size();
    // Only a level's root (a clip without an instance) skips the entries above kFirstLevelDepth.
    // The depth of the last remaining entry is then taken as the highest.
    while (!clip->instance && end > 0 && list.depthAt(end - 1) > kFirstLevelDepth)
        --end;
    const int highest = end == 0 ? -1 : int(list.depthAt(end - 1)) - kScriptDepthOffset;
    // Never below 0, so an empty list (highest -1) or one holding only negative script depths
    // gives 0.
    return Value::number(std::max(0, highest + 1));
}

Value getInstanceAtDepth(CallContext& c)
{
    std::optional<Clip> clip = thisClip(c);
    std::optional<timeline::Depth> depth = placementDepth(c.vm.toNumber(c.arg(0)));
    // The depth must be present in the list before childAt is asked for its object.
    if (!clip || !clip->state || !depth || !clip->state->displayList.find(*depth))
        return {};
    Object* child = c.vm.display()->childAt(c.thisObject(), *depth);
    return child ? Value::object(child) : Value();
}

// Copies an init object's enumerable members onto a new clip.
void initialise(CallContext& c, Object* clip, Value init)
{
    Object* from = init.asObject();
    if (!from || !clip)
        return;
    // Only enumerable names are copied, each read with the init value as receiver.
    for (const std::string& name : c.vm.enumerableNames(from))
        c.vm.setProperty(clip, name, c.vm.getProperty(from, name, init));
}

// Makes a character (or an empty clip) at a script depth of 'parent'.
Value makeChild(CallContext& c, Object* parent, std::uint16_t characterId,
                std::shared_ptr<const model::Character> character, const std::string& name, Value depthValue,
                Value init, const model::Placement* like = nullptr)
{
    DisplayBinding* display = c.vm.display();
    std::optional<Clip> where = clipOf(c, parent);
    std::optional<timeline::Depth> depth = placementDepth(c.vm.toNumber(depthValue));
    // Invalid or out-of-range depths, non-clip parents and missing display state return undefined
    // and make nothing.
    if (!display || !where || !where->state || !depth)
        return {};
    // Duplicates start from the original's placement and new clips from a default one. The name is
    // always the script's, and clipDepth is always reset to 0.
    model::Placement placement = like ? *like : model::Placement{};
    placement.name = name;
    placement.clipDepth = 0;
    std::optional<timeline::Instance> made =
        display->driver()->instantiate(characterId, where->level, placement, std::move(character));
    if (!made)
        return {};
    Object* clip = display->insert(parent, *depth, std::move(*made));
    // The class's prototype first, then the init object's members; the
    // constructor runs once the first frame is built.
    if (std::optional<Clip> placed = display->resolve(clip); placed && placed->instance)
        display->giveClass(clip, *placed->instance);
    initialise(c, clip, init);
    display->showFirstFrame(clip);
    // Undefined when insert gave no object.
    return clip ? Value::object(clip) : Value();
}

Value attachMovie(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    if (!display || !display->attached())
        return {};
    // A clip inside a loaded movie attaches that movie's symbols.
    const model::Movie& movie = display->movieOf(c.thisObject());
    // The export name is looked up first, and its character id then picks the symbol. The
    // remaining arguments are the name, depth and init object.
    auto it = movie.exports.find(c.vm.toString(c.arg(0)));
    if (it == movie.exports.end())
        return {};
    auto symbol = movie.characters.find(it->second);
    if (symbol == movie.characters.end() || !symbol->second)
        return {};
    return makeChild(c, c.thisObject(), it->second, symbol->second, c.vm.toString(c.arg(1)), c.arg(2), c.arg(3));
}

Value createEmptyMovieClip(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    if (!display || !display->attached())
        return {};
    // Uses character id 0 with the binding's empty-clip character. The depth is the second
    // argument, and no init object is passed.
    return makeChild(c, c.thisObject(), 0, display->emptyClip(), c.vm.toString(c.arg(0)), c.arg(1), Value());
}

// attachBitmap(bitmapData, depth, pixelSnapping, smoothing): shows a
// BitmapData in the clip, smoothed only when asked.
Value attachBitmap(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    Object* bitmap = c.arg(0).asObject();
    std::optional<timeline::Depth> depth = placementDepth(c.vm.toNumber(c.arg(1)));
    if (display && display->attached() && bitmap && bitmap->pixels && depth)
        display->attachBitmap(c.thisObject(), *depth, bitmap->pixels, c.vm.toBoolean(c.arg(3)));
    return {};
}

Value duplicateMovieClip(CallContext& c)
{
    std::optional<Clip> clip = thisClip(c);
    if (!clip || !clip->instance || !clip->parent)
        return {};
    const timeline::Instance& source = *clip->instance;
    const model::Placement placement = source.placement;
    // The placement and drawing are copied before makeChild inserts into the display list.
    const std::shared_ptr<const timeline::Drawing> drawing = source.runtime.drawing;
    // With id 0, as for empty clips, the character itself is passed. Otherwise nullptr is passed
    // and the id alone names the character.
    Value made = makeChild(c, clip->parent, source.characterId, source.characterId ? nullptr : source.character,
                           c.vm.toString(c.arg(0)), c.arg(1), c.arg(2), &placement);
    // The copy shows what was drawn into the original.
    if (std::optional<Clip> copy = clipOf(c, made.asObject()); copy && copy->instance)
        copy->instance->runtime.drawing = drawing;
    return made;
}

Value removeMovieClip(CallContext& c)
{
    std::optional<Clip> clip = thisClip(c);
    if (!clip || !clip->instance)
        return {};
    const int depth = scriptDepthOf(*clip);
    // Only clips at script depths 0 to kMaxScriptDepth can be removed; timeline-placed ones stay.
    if (depth >= 0 && depth <= kMaxScriptDepth)
        c.vm.display()->remove(c.thisObject());
    return {};
}

Value swapDepths(CallContext& c)
{
    std::optional<Clip> clip = thisClip(c);
    if (!clip || !clip->instance)
        return {};
    std::optional<timeline::Depth> depth;
    if (Object* other = c.arg(0).asObject(); other && other->kind == ObjectKind::Clip) {
        std::optional<Clip> target = clipOf(c, other);
        // A clip argument must share this clip's parent, and its depth becomes the destination.
        if (!target || !target->instance || target->parent != clip->parent)
            return {};
        depth = target->depth;
    } else {
        // Any other argument is read as a script depth; an invalid one moves nothing.
        depth = placementDepth(c.vm.toNumber(c.arg(0)));
    }
    if (depth)
        c.vm.display()->moveToDepth(c.thisObject(), *depth);
    return {};
}

// ---- geometry

// From the clip's space to the stage's, twips.
std::optional<QTransform> toStage(CallContext& c, Object* o)
{
    DisplayBinding* display = c.vm.display();
    return display ? display->toStage(o) : std::nullopt;
}

Value convertPoint(CallContext& c, bool toGlobal)
{
    Object* point = c.arg(0).asObject();
    std::optional<QTransform> m = toStage(c, c.thisObject());
    if (!point || !m)
        return {};
    bool invertible = true;
    // globalToLocal maps through the inverse. A clip scaled to 0 has no inverse and leaves the
    // point untouched.
    const QTransform map = toGlobal ? *m : m->inverted(&invertible);
    if (!invertible)
        return {};
    const QPointF in(c.vm.toNumber(c.vm.getProperty(point, "x", c.arg(0))) * kTwipsPerPixel,
                     c.vm.toNumber(c.vm.getProperty(point, "y", c.arg(0))) * kTwipsPerPixel);
    const QPointF out = map.map(in);
    // The point object is changed in place; the call itself returns undefined.
    c.vm.setProperty(point, "x", Value::number(out.x() / kTwipsPerPixel));
    c.vm.setProperty(point, "y", Value::number(out.y() / kTwipsPerPixel));
    return {};
}
Value localToGlobal(CallContext& c) { return convertPoint(c, true); }
Value globalToLocal(CallContext& c) { return convertPoint(c, false); }

// The clip's content on the stage, twips; empty when it has none.
QRectF stageBounds(CallContext& c, Object* o)
{
    std::optional<Clip> clip = clipOf(c, o);
    std::optional<QTransform> m = toStage(c, o);
    if (!clip || !m || !clip->instance)
        return {};
    const QRectF local = contentBounds(*clip->instance);
    return local.isNull() ? QRectF() : m->mapRect(local);
}

Value getBounds(CallContext& c)
{
    std::optional<Clip> clip = thisClip(c);
    std::optional<QTransform> own = toStage(c, c.thisObject());
    if (!clip || !own)
        return {};
    // A clip whose instance is gone is treated as empty.
    QRectF local = clip->instance ? contentBounds(*clip->instance) : QRectF();
    Object* result = c.vm.newObject();
    auto put = [&](const char* name, double twips) { result->defineOwn(name, Value::number(twips / kTwipsPerPixel)); };
    if (local.isNull()) {
        // Empty content sets all four fields to the same value, whatever the target space.
        for (const char* name : {"xMin", "xMax", "yMin", "yMax"})
            result->defineOwn(name, Value::number(kEmptyBoundsPixels));
        return Value::object(result);
    }
    QTransform space = *own;
    if (Object* other = c.arg(0).asObject()) {
        std::optional<QTransform> target = toStage(c, other);
        bool invertible = false;
        // A target that doesn't resolve, or can't be inverted, gives undefined.
        const QTransform back = target ? target->inverted(&invertible) : QTransform();
        if (!invertible)
            return {};
        // Maps from local space to the stage, then from the stage into the target's space, so
        // passing the parent gives bounds in the parent's coordinates.
        space = space * back;
    } else {
        // Without a target object the bounds stay in the clip's own space.
        space = QTransform();
    }
    const QRectF r = space.mapRect(local);
    put("xMin", r.left());
    put("xMax", r.right());
    put("yMin", r.top());
    put("yMax", r.bottom());
    return Value::object(result);
}

Value hitTest(CallContext& c)
{
    const QRectF mine = stageBounds(c, c.thisObject());
    if (c.args.size() >= 2) {
        // Two or more numbers make a stage point in pixels, tested against the clip's stage
        // bounding box rather than its shapes; a third argument is ignored.
        const QPointF p(c.vm.toNumber(c.arg(0)) * kTwipsPerPixel, c.vm.toNumber(c.arg(1)) * kTwipsPerPixel);
        return Value::boolean(!mine.isNull() && mine.contains(p));
    }
    Object* other = c.arg(0).asObject();
    // A string argument is not looked up as a path and always gives false.
    if (!other && c.arg(0).isString())
        return Value::boolean(false);
    const QRectF theirs = stageBounds(c, other);
    // Both clips need content, and their stage bounding boxes must overlap.
    return Value::boolean(!mine.isNull() && !theirs.isNull() && mine.intersects(theirs));
}

Value getUrl(CallContext& c)
{
    return thisClip(c) ? c.vm.str(c.vm.display()->urlOf(c.thisObject())) : Value();
}

// ---- loading other movies into the clip

Value loadMovie(CallContext& c)
{
    if (!thisClip(c))
        return {};
    const std::string url = c.vm.toString(c.arg(0));
    if (url.empty()) {
        c.vm.diagnostics().report("script", "loadMovie: no address given");
        return {};
    }
    // "GET" or "POST" would send the clip's variables with the request.
    if (!c.arg(1).isUndefined()) {
        const std::string method = c.vm.toString(c.arg(1));
        // The method name matches regardless of case.
        if (sameNameIgnoringCase(method, "GET") || sameNameIgnoringCase(method, "POST"))
            c.vm.display()->loads().leaveVariablesBehind(c.thisObject(), url);
    }
    // The request names this clip; unloadMovie sends the same request with an empty address.
    c.vm.display()->loads().request({c.thisObject(), 0}, url);
    return {};
}

Value unloadMovie(CallContext& c)
{
    if (thisClip(c))
        c.vm.display()->loads().request({c.thisObject(), 0}, {});
    return {};
}

Value setMask(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    if (!display || !thisClip(c))
        return {};
    // A string is looked up as a clip path, and anything that isn't a clip clears the mask.
    Object* mask = c.arg(0).isString() ? display->clipAtPath(c.arg(0).asString()) : c.arg(0).asObject();
    display->setMask(c.thisObject(), mask && mask->kind == ObjectKind::Clip ? mask : nullptr);
    return {};
}

Value constructClip(CallContext&)
{
    return {};
}

// The pointer in the clip's own space, pixels.
Value pointerAxis(CallContext& c, bool horizontal)
{
    DisplayBinding* display = c.vm.display();
    // The pointer position is in stage twips, so mapping it back through the inverse gives local
    // coordinates.
    std::optional<QTransform> m = display ? toStage(c, c.thisObject()) : std::nullopt;
    bool invertible = false;
    const QTransform back = m ? m->inverted(&invertible) : QTransform();
    // No display binding, no clip, or a matrix that can't be inverted gives undefined.
    if (!invertible)
        return {};
    const QPointF local = back.map(display->pointer());
    return Value::number((horizontal ? local.x() : local.y()) / kTwipsPerPixel);
}
Value getXMouse(CallContext& c) { return pointerAxis(c, true); }
Value getYMouse(CallContext& c) { return pointerAxis(c, false); }

} // namespace

void installMovieClipLibrary(Vm& vm)
{
    Object* p = vm.clipPrototype();
    defineClass(vm, "MovieClip", p, constructClip);
    // getRect shares its implementation with getBounds.
    const std::pair<const char*, NativeFunction> methods[] = {
        {"getDepth", getDepth},
        {"getNextHighestDepth", getNextHighestDepth},
        {"getInstanceAtDepth", getInstanceAtDepth},
        {"attachMovie", attachMovie},
        {"attachBitmap", attachBitmap},
        {"createEmptyMovieClip", createEmptyMovieClip},
        {"duplicateMovieClip", duplicateMovieClip},
        {"removeMovieClip", removeMovieClip},
        {"swapDepths", swapDepths},
        {"localToGlobal", localToGlobal},
        {"globalToLocal", globalToLocal},
        {"getBounds", getBounds},
        {"getRect", getBounds},
        {"hitTest", hitTest},
        {"setMask", setMask},
        {"loadMovie", loadMovie},
        {"unloadMovie", unloadMovie},
    };
    for (auto [name, fn] : methods)
        vm.method(p, name, fn);
    accessor(vm, p, "_x", getX, setX);
    accessor(vm, p, "_y", getY, setY);
    accessor(vm, p, "_xscale", getXScale, setXScale);
    accessor(vm, p, "_yscale", getYScale, setYScale);
    accessor(vm, p, "_rotation", getRotation, setRotation);
    accessor(vm, p, "_width", getWidth, setWidth);
    accessor(vm, p, "_height", getHeight, setHeight);
    accessor(vm, p, "_alpha", getAlpha, setAlpha);
    accessor(vm, p, "_visible", getVisible, setVisible);
    accessor(vm, p, "_name", getName, setName);
    // _parent, _target, _url and the two mouse axes have no setter.
    accessor(vm, p, "_parent", getParent);
    accessor(vm, p, "_target", getTarget);
    accessor(vm, p, "_url", getUrl);
    accessor(vm, p, "_xmouse", getXMouse);
    accessor(vm, p, "_ymouse", getYMouse);
}

} // namespace engine::script
