// Dragging: the one clip that follows the pointer, what it was dropped on,
// and the methods and property scripts reach it by.

#include "Builtins.h"
#include "ClipGeometry.h"
#include "DisplayBinding.h"
#include "Vm.h"
#include "timeline/Instance.h"
#include "timeline/TimelineDriver.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine::script {

namespace {

constexpr double kTwipsPerPixel = 20.0;

} // namespace

// Composes the placement matrices from the clip up through its parents, so the result maps the
// clip's own coordinates to the stage. The walk ends successfully at a clip with no instance. It
// gives nothing when a clip can't be resolved, or after 1024 hops, so a loop in the parent links
// still ends.
std::optional<QTransform> DisplayBinding::toStage(Object* clip)
{
    QTransform m;
    for (int hops = 0; hops < 1024; ++hops) {
        std::optional<Clip> found = resolve(clip);
        if (!found)
            return std::nullopt;
        if (!found->instance)
            return m;
        m = m * found->instance->placement.matrix;
        clip = found->parent;
    }
    return std::nullopt;
}

// Names are gathered from the clip upward, so b inside a under the root gives "/a/b". Reaching a
// level gives a "_level" prefix. An unresolved clip, or one without an instance, stops the walk
// with the path built so far, and "/" if that path is empty.
std::string DisplayBinding::slashPath(Object* clip)
{
    std::string path;
    for (int hops = 0; hops < 1024; ++hops) {
        std::optional<Clip> found = resolve(clip);
        if (!found || !found->instance)
            break;
        if (const std::optional<int> level = levelOf(clip))
            return "_level" + std::to_string(*level) + path;
        path = "/" + found->instance->placement.name + path;
        clip = found->parent;
    }
    return path.empty() ? "/" : path;
}

void DisplayBinding::startDrag(Object* clip, bool lockCenter, std::optional<QRectF> limits)
{
    std::optional<Clip> found = resolve(clip);
    std::optional<QTransform> parentToStage = found ? toStage(found->parent) : std::nullopt;
    if (!found || !found->instance || !parentToStage)
        return;
    bool invertible = false;
    const QTransform back = parentToStage->inverted(&invertible);
    if (!invertible)
        return;
    const QTransform& m = found->instance->placement.matrix;
    // Without lockCenter, the gap between the clip's origin and the pointer, in parent
    // coordinates, is kept so the clip doesn't jump. With an origin at (100,40) and the pointer
    // mapping to (110,50), the offset is (-10,-10).
    const QPointF offset = lockCenter ? QPointF() : QPointF(m.dx(), m.dy()) - back.map(pointer_);
    // Normalized so that left never exceeds right, because std::clamp needs its lower bound no
    // greater than its upper.
    drag_ = Drag{clip, offset, limits ? std::optional(limits->normalized()) : std::nullopt};
    // Moves the clip at once rather than waiting for the pointer to move.
    followDrag();
}

void DisplayBinding::followDrag()
{
    if (!drag_)
        return;
    std::optional<Clip> found = resolve(drag_->clip);
    std::optional<QTransform> parentToStage = found ? toStage(found->parent) : std::nullopt;
    // A clip that can no longer be resolved or placed ends the drag.
    if (!found || !found->instance || !parentToStage) {
        drag_.reset();
        return;
    }
    bool invertible = false;
    const QTransform back = parentToStage->inverted(&invertible);
    // A parent that can't be inverted leaves the clip where it is, but the drag continues.
    if (!invertible)
        return;
    QPointF at = back.map(pointer_) + drag_->offset;
    if (const std::optional<QRectF>& box = drag_->limits) {
        at.setX(std::clamp(at.x(), box->left(), box->right()));
        at.setY(std::clamp(at.y(), box->top(), box->bottom()));
    }
    timeline::Instance& instance = *found->instance;
    // A dragged clip leaves its timeline's hands, as a moved one does.
    instance.runtime.scripted = true;
    QTransform& m = instance.placement.matrix;
    // Scale and rotation are kept; only the translation is replaced, rounded to whole units.
    m.setMatrix(m.m11(), m.m12(), 0, m.m21(), m.m22(), 0, std::round(at.x()), std::round(at.y()), 1);
}

void DisplayBinding::stopDrag()
{
    if (!drag_)
        return;
    Object* clip = drag_->clip;
    drag_.reset();
    auto link = links_.find(clip);
    if (link == links_.end())
        return;
    Object* target = topmostUnder(pointer_, clip);
    // Stored by the clip's serial, with an empty string when nothing was hit, and read back by
    // dropTarget.
    dropTargets_[link->second.serial] = target ? slashPath(target) : std::string();
}

std::string DisplayBinding::dropTarget(Object* clip) const
{
    auto link = links_.find(clip);
    if (link == links_.end())
        return {};
    auto it = dropTargets_.find(link->second.serial);
    return it == dropTargets_.end() ? std::string() : it->second;
}

Object* DisplayBinding::topmostUnder(QPointF stagePoint, Object* except)
{
    // What the point hits first, topmost down: a clip is the target when
    // content of its own is hit; content of the root is no target at all.
    Object* target = nullptr;
    walkTopmostFirst([&](const WalkStep& at) {
        if (at.child.isSprite())
            return track(at.child.serial, at.parent, at.depth) == except ? WalkNext::Over : WalkNext::Into;
        const QRectF local = contentBounds(at.child);
        if (local.isNull() || !at.toStage.mapRect(local).contains(stagePoint))
            return WalkNext::Over;
        // Content that was hit belongs to its parent clip.
        target = at.parent == rootObject_ ? nullptr : at.parent;
        return WalkNext::Stop;
    });
    return target;
}

std::vector<Object*> DisplayBinding::objectsUnder(QPointF stagePoint)
{
    // The same walk as the drop target's, keeping the clips it passes
    // through and the field or button it stops at.
    std::vector<Object*> chain;
    walkTopmostFirst(
        [&](const WalkStep& at) {
            if (at.child.isSprite())
                return WalkNext::Into;
            const QRectF local = contentBounds(at.child);
            if (local.isNull() || !at.toStage.mapRect(local).contains(stagePoint))
                return WalkNext::Over;
            // Only buttons and fields with a class are recorded. Other hit content stops the walk
            // without adding anything, while the second callback keeps the clips the walk passes
            // through.
            if (at.child.isButton() || classOf(at.child))
                chain.push_back(track(at.child.serial, at.parent, at.depth, classOf(at.child)));
            return WalkNext::Stop;
        },
        [&](Object* clip) { chain.push_back(clip); });
    if (rootObject_)
        chain.push_back(rootObject_);
    return chain;
}

namespace {

Value startDrag(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    Object* clip = c.thisObject();
    // Only clip objects can be dragged.
    if (!display || !clip || clip->kind != ObjectKind::Clip)
        return {};
    std::optional<QRectF> limits;
    // Limits come as left, top, right and bottom in pixels after lockCenter and become twips, so
    // 10 becomes 200. With fewer than five arguments, or any non-finite edge, there are no limits.
    if (c.args.size() >= 5) {
        double edge[4];
        for (std::size_t i = 0; i < 4; ++i)
            edge[i] = c.vm.toNumber(c.arg(i + 1)) * kTwipsPerPixel;
        if (std::all_of(std::begin(edge), std::end(edge), [](double v) { return std::isfinite(v); }))
            limits = QRectF(QPointF(edge[0], edge[1]), QPointF(edge[2], edge[3]));
    }
    display->startDrag(clip, c.vm.toBoolean(c.arg(0)), limits);
    return {};
}

Value stopDrag(CallContext& c)
{
    if (DisplayBinding* display = c.vm.display())
        display->stopDrag();
    return {};
}

Value dropTarget(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    Object* clip = c.thisObject();
    // An unresolved clip reads undefined, and one never dropped reads an empty string.
    if (!display || !clip || !display->resolve(clip))
        return {};
    return c.vm.str(display->dropTarget(clip));
}

} // namespace

void installClipDragging(Vm& vm)
{
    Object* p = vm.clipPrototype();
    vm.method(p, "startDrag", startDrag);
    vm.method(p, "stopDrag", stopDrag);
    // Only a getter is set, so scripts can't write _droptarget.
    Property& prop = p->defineOwn("_droptarget", Value(), DontEnum);
    prop.getter = vm.newFunction(dropTarget);
}

} // namespace engine::script
