#include "Damage.h"

#include "InstanceBounds.h"
#include "timeline/Instance.h"

#include <cmath>

namespace engine::render {

namespace {

// Deeper than the timeline ever builds; a guard.
constexpr int MaxLevels = 128;

// 'filterScale' (device pixels per stage pixel) grows each object by the
// reach of its filters: a glow repaints with its object.
void addBounds(const timeline::Instance& instance, const QTransform& toDevice, RenderCache& cache,
               double filterScale, QRegion& damage)
{
    const QRectF bounds = instanceBounds(instance, instance.placement.matrix * toDevice, cache, filterScale);
    if (!bounds.isEmpty())
        damage += bounds.toAlignedRect();
}

// Whether two states of one object look the same apart from what their own
// nested lists hold.
bool sameOwnLook(const timeline::Instance& a, const timeline::Instance& b)
{
    return a.character == b.character && a.placement == b.placement && a.buttonState == b.buttonState
        && a.runtime == b.runtime;
}

void addListDamage(const timeline::DisplayList& before, const timeline::DisplayList& after,
                   const QTransform& toDevice, RenderCache& cache, double filterScale, QRegion& damage, int level)
{
    if (level > MaxLevels || before.sharesAllWith(after))
        return;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < before.size() || j < after.size()) {
        const bool takeBefore = j == after.size() || (i < before.size() && before.depthAt(i) < after.depthAt(j));
        const bool takeAfter = i == before.size() || (j < after.size() && after.depthAt(j) < before.depthAt(i));
        if (takeBefore) {
            addBounds(before.instanceAt(i++), toDevice, cache, filterScale, damage);
            continue;
        }
        if (takeAfter) {
            addBounds(after.instanceAt(j++), toDevice, cache, filterScale, damage);
            continue;
        }
        const timeline::Instance& old = before.instanceAt(i++);
        const timeline::Instance& now = after.instanceAt(j++);
        if (&old == &now)
            continue;
        // Under filters a change inside spreads over the whole filtered
        // picture, so such objects are repainted whole.
        if (!sameOwnLook(old, now) || now.placement.hasFilters()) {
            // A mask that moved changes only what it reveals or hides: its
            // old and new areas cover that.
            addBounds(old, toDevice, cache, filterScale, damage);
            addBounds(now, toDevice, cache, filterScale, damage);
        } else {
            addListDamage(old.nested.displayList, now.nested.displayList, now.placement.matrix * toDevice, cache,
                          filterScale, damage, level + 1);
        }
    }
}

} // namespace

void addDamage(const timeline::DisplayList& before, const timeline::DisplayList& after, const QTransform& toDevice,
               RenderCache& cache, QRegion& damage)
{
    // The same device pixels per stage pixel the frame is drawn with.
    const double filterScale = std::sqrt(std::abs(toDevice.determinant())) * 20.0;
    addListDamage(before, after, toDevice, cache, filterScale, damage, 0);
}

} // namespace engine::render
