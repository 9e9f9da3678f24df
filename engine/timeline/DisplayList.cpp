/*
 * A depth-sorted list of (depth, shared instance) entries with at most one entry per depth. Copies
 * of a list share instances, and every mutable access goes through own, which clones an instance
 * held elsewhere before it is changed. merged combines a list rebuilt from the timeline with the
 * running one, keeping the live objects that still match.
 */
#include "DisplayList.h"

#include "Instance.h"

#include <algorithm>

namespace engine::timeline {

std::vector<DisplayList::Entry>::iterator DisplayList::lowerBound(Depth depth)
{
    return std::lower_bound(m_entries.begin(), m_entries.end(), depth,
                            [](const Entry& e, Depth d) { return e.first < d; });
}

std::vector<DisplayList::Entry>::const_iterator DisplayList::lowerBound(Depth depth) const
{
    return std::lower_bound(m_entries.begin(), m_entries.end(), depth,
                            [](const Entry& e, Depth d) { return e.first < d; });
}

void DisplayList::own(Entry& entry)
{
    // When a snapshot and a live list both hold the instance at depth 3, the count is 2. The live
    // list gets its own copy, and the snapshot's original is left untouched.
    if (entry.second.use_count() > 1)
        entry.second = std::make_shared<Instance>(*entry.second);
}

Instance& DisplayList::mutableInstanceAt(std::size_t index)
{
    own(m_entries[index]);
    return *m_entries[index].second;
}

const Instance* DisplayList::find(Depth depth) const
{
    auto it = lowerBound(depth);
    return it != m_entries.end() && it->first == depth ? it->second.get() : nullptr;
}

Instance* DisplayList::findMutable(Depth depth)
{
    auto it = lowerBound(depth);
    if (it == m_entries.end() || it->first != depth)
        return nullptr;
    own(*it);
    return it->second.get();
}

bool DisplayList::insert(Depth depth, Instance instance)
{
    return insertShared(depth, std::make_shared<Instance>(std::move(instance)));
}

bool DisplayList::insertShared(Depth depth, std::shared_ptr<Instance> instance)
{
    auto it = lowerBound(depth);
    // A depth already taken refuses the insert and keeps the existing instance.
    if (it != m_entries.end() && it->first == depth)
        return false;
    m_entries.emplace(it, depth, std::move(instance));
    return true;
}

bool DisplayList::remove(Depth depth)
{
    auto it = lowerBound(depth);
    if (it == m_entries.end() || it->first != depth)
        return false;
    m_entries.erase(it);
    return true;
}

std::shared_ptr<Instance> DisplayList::take(Depth depth)
{
    auto it = lowerBound(depth);
    if (it == m_entries.end() || it->first != depth)
        return nullptr;
    // The shared pointer is handed over, not copied, so other lists still holding it keep the same
    // object.
    std::shared_ptr<Instance> taken = std::move(it->second);
    m_entries.erase(it);
    return taken;
}

std::size_t DisplayList::totalInstances() const
{
    // Counts nested instances recursively. Two entries, one a sprite with three children, give 5.
    std::size_t total = m_entries.size();
    for (const auto& entry : m_entries)
        total += entry.second->nested.displayList.totalInstances();
    return total;
}

bool DisplayList::sharesAllWith(const DisplayList& other) const
{
    // Compares pointers, not contents. This is true only when both lists hold the very same
    // objects at the same depths.
    return m_entries == other.m_entries;
}

DisplayList DisplayList::merged(const DisplayList& rebuilt, const DisplayList& previous)
{
    DisplayList result;
    result.m_entries.reserve(rebuilt.m_entries.size());
    for (const Entry& entry : rebuilt.m_entries) {
        auto it = previous.lowerBound(entry.first);
        // An object survives a rebuild only with the same depth, character and placement frame.
        // Otherwise the rebuilt entry is used as it is, fresh.
        const bool stays = it != previous.m_entries.end() && it->first == entry.first
            && it->second->characterId == entry.second->characterId
            && it->second->placedFrame == entry.second->placedFrame;
        if (!stays) {
            result.m_entries.push_back(entry);
            continue;
        }
        Entry kept = *it;
        const Instance& want = *entry.second;
        const Instance& have = *kept.second;
        // An object no script has moved takes the timeline's placement whole.
        if (!(have.placement == want.placement) && !have.runtime.scripted) {
            result.own(kept);
            kept.second->placement = want.placement;
        } else if (!(have.placement == want.placement)) {
            // A script owns where the object is and how it is coloured; the
            // rest still follows the timeline.
            result.own(kept);
            model::Placement placement = want.placement;
            placement.matrix = have.placement.matrix;
            placement.colorTransform = have.placement.colorTransform;
            kept.second->placement = std::move(placement);
        }
        result.m_entries.push_back(std::move(kept));
    }
    bool added = false;
    for (const Entry& entry : previous.m_entries) {
        // Script-created objects are kept unless the rebuilt list has something at their depth, in
        // which case the timeline's object takes it.
        if (!entry.second->runtime.scriptCreated)
            continue;
        auto it = rebuilt.lowerBound(entry.first);
        if (it != rebuilt.m_entries.end() && it->first == entry.first)
            continue;
        result.m_entries.push_back(entry);
        added = true;
    }
    // Appended entries may be out of depth order, so the list is sorted only when some were added.
    if (added)
        std::sort(result.m_entries.begin(), result.m_entries.end(),
                  [](const Entry& a, const Entry& b) { return a.first < b.first; });
    return result;
}

bool operator==(const DisplayList& a, const DisplayList& b)
{
    return std::equal(a.m_entries.begin(), a.m_entries.end(), b.m_entries.begin(), b.m_entries.end(),
                      [](const DisplayList::Entry& x, const DisplayList::Entry& y) {
                          // The same pointer skips the deep compare, and shared entries always
                          // match.
                          return x.first == y.first && (x.second == y.second || *x.second == *y.second);
                      });
}

} // namespace engine::timeline
