#pragma once

#include "TimelineState.h"
#include "model/Timeline.h"

#include <vector>

namespace engine::timeline {

class TimelineDriver;

// Snapshots of the root timeline's own content (what replaying its tags from
// frame 0 gives, with every sprite fresh) every 'interval' frames, made as
// the playhead first needs them. A jump rebuilds from the nearest snapshot at
// or before its target, so it never replays more than 'interval' frames.
// Snapshots share their objects with the lists built from them.
class Checkpoints {
public:
    // An interval of 0 keeps frame 0 only: every rebuild replays from there.
    Checkpoints(const model::Timeline& timeline, int interval);

    int interval() const { return m_interval; }
    std::size_t snapshotCount() const { return m_snapshots.size(); }

    DisplayList rebuild(int frame, TimelineDriver& driver);

private:
    void extendTo(std::size_t index, TimelineDriver& driver);

    const model::Timeline& m_timeline;
    int m_interval;
    std::vector<DisplayList> m_snapshots; // frame k * interval at index k
    TimelineState m_scratch;              // where the snapshot replay stands
};

} // namespace engine::timeline
