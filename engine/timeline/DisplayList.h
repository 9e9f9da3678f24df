#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace engine::timeline {

struct Instance;

// Where an object sits in its list, drawn from the lowest up. Timelines place
// objects at depths 1 to 65535; scripts reach far above that.
using Depth = std::int32_t;

// Objects by depth, drawn from the lowest depth up. Copies are cheap and
// share their instances: an instance is cloned only when a shared one is
// about to change, so checkpoints and the live list can hold the same
// objects safely.
class DisplayList {
public:
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    Depth depthAt(std::size_t index) const { return m_entries[index].first; }
    const Instance& instanceAt(std::size_t index) const { return *m_entries[index].second; }
    // Makes the instance at 'index' this list's own before handing it out.
    Instance& mutableInstanceAt(std::size_t index);

    const Instance* find(Depth depth) const;
    Instance* findMutable(Depth depth);

    // Puts an instance at a free depth; returns false (and keeps the list)
    // when the depth is taken.
    bool insert(Depth depth, Instance instance);
    bool insertShared(Depth depth, std::shared_ptr<Instance> instance);
    bool remove(Depth depth);
    // Removes the instance at 'depth' and hands it over (null when none), so
    // a caller still inside it can finish safely.
    std::shared_ptr<Instance> take(Depth depth);
    void clear() { m_entries.clear(); }

    // Objects in this list and in every nested sprite list below it.
    std::size_t totalInstances() const;

    // Whether the two lists hold the very same instance objects at the same
    // depths (no cloning happened between them).
    bool sharesAllWith(const DisplayList& other) const;

    // The list a goto lands on: 'rebuilt' as the timeline gives it, except
    // that objects which stayed (same depth, character and placing frame as
    // in 'previous') keep their running state, such as a sprite's playhead;
    // objects scripts created stay at their depths unless the timeline now
    // fills them.
    static DisplayList merged(const DisplayList& rebuilt, const DisplayList& previous);

    friend bool operator==(const DisplayList& a, const DisplayList& b);

private:
    using Entry = std::pair<Depth, std::shared_ptr<Instance>>;
    std::vector<Entry>::iterator lowerBound(Depth depth);
    std::vector<Entry>::const_iterator lowerBound(Depth depth) const;
    void own(Entry& entry);

    std::vector<Entry> m_entries; // sorted by depth, one per depth
};

} // namespace engine::timeline
