/*
 * Works out the device rectangle an instance may paint into by walking sprites and buttons
 * recursively. Each child's matrix is put in front of its parent's device transform, and the
 * children's rectangles are united. The result is grown by the filter reach of every instance on
 * the way. A leaf takes its bounds by character kind, some of them through the render cache, and
 * is padded by two device pixels on each side. Nesting past a fixed depth counts as painting
 * nothing.
 */
#include "InstanceBounds.h"

#include "BitmapFill.h"
#include "FilterEffect.h"
#include "RenderCache.h"
#include "VideoPainter.h"
#include "model/Bitmap.h"
#include "model/EditText.h"
#include "model/MorphShape.h"
#include "model/Shape.h"
#include "model/Text.h"

namespace engine::render {

namespace {

// Deeper instances give empty bounds, so that very deep nesting cannot recurse without end.
constexpr int MaxLevels = 128;

// Untransformed bounds of a leaf in its own space. Morph shapes go through the cache at the
// placement's ratio, since their outline depends on it. Unknown kinds give a null rect, which
// boundsAt reads as nothing painted.
QRectF ownBounds(const timeline::Instance& instance, RenderCache& cache)
{
    switch (instance.character->kind) {
    case model::CharacterKind::Shape: return static_cast<const model::Shape&>(*instance.character).bounds;
    case model::CharacterKind::MorphShape:
        return cache.morphShape(static_cast<const model::MorphShape&>(*instance.character), instance.placement.ratio)
            ->bounds;
    case model::CharacterKind::Bitmap:
        return placedBitmapRect(static_cast<const model::Bitmap&>(*instance.character), cache);
    case model::CharacterKind::Text: return static_cast<const model::Text&>(*instance.character).bounds;
    case model::CharacterKind::EditText: return timeline::fieldLook(instance)->bounds;
    case model::CharacterKind::Video: return videoRect(static_cast<const model::VideoStream&>(*instance.character));
    default: return {};
    }
}

QRectF boundsAt(const timeline::Instance& instance, const QTransform& toDevice, RenderCache& cache,
                double filterScale, int level);

QRectF withReach(const QRectF& bounds, const timeline::Instance& instance, double filterScale)
{
    // Empty bounds stay empty instead of turning into a rect made only of filter margins. A zero
    // filterScale, the default, means no reach is wanted.
    if (bounds.isEmpty() || filterScale <= 0 || !instance.placement.hasFilters())
        return bounds;
    return bounds.marginsAdded(QMarginsF(filterListReach(*instance.placement.filters, filterScale)));
}

QRectF boundsAt(const timeline::Instance& instance, const QTransform& toDevice, RenderCache& cache,
                double filterScale, int level)
{
    if (!instance.character || level > MaxLevels)
        return {};
    if (instance.isSprite() || instance.isButton()) {
        QRectF united;
        // The sprite's own vector drawing, if it has any, counts along with its children.
        if (const auto& drawing = instance.runtime.drawing; drawing && !drawing->empty())
            united = toDevice.mapRect(drawing->shape()->bounds).adjusted(-2, -2, 2, 2);
        const timeline::DisplayList& list = instance.nested.displayList;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const timeline::Instance& child = list.instanceAt(i);
            if (child.placement.clipDepth != 0)
                continue; // a mask only takes away
            // Qt applies the left matrix first, so the child's own matrix comes before the
            // parent's device transform.
            united |= boundsAt(child, child.placement.matrix * toDevice, cache, filterScale, level + 1);
        }
        // Reach is added once, after the union, because the sprite's filters work on all its
        // children together. The children's own reach is already inside 'united'.
        return withReach(united, instance, filterScale);
    }
    const QRectF own = ownBounds(instance, cache);
    return own.isNull() ? QRectF() : withReach(toDevice.mapRect(own).adjusted(-2, -2, 2, 2), instance, filterScale);
}

} // namespace

QRectF instanceBounds(const timeline::Instance& instance, const QTransform& instanceToDevice, RenderCache& cache,
                      double filterScale)
{
    return boundsAt(instance, instanceToDevice, cache, filterScale, 0);
}

} // namespace engine::render
