/*
 * Builds the root timeline's display list for any frame by replaying frame tags from the nearest
 * stored snapshot. Snapshots are added only when needed, by moving one scratch state forward. Each
 * replay runs inside the driver's rebuild scope. Its instance budget is limited to what remains
 * under the driver's cap.
 */
#include "Checkpoints.h"

#include "Instance.h"
#include "TimelineDriver.h"

#include <algorithm>

namespace engine::timeline {

namespace {

// Snapshot replays build their own objects, apart from the running step.
class BudgetScope {
public:
    explicit BudgetScope(TimelineDriver& driver, const DisplayList& scratch)
        : m_driver(driver), m_saved(driver.budget())
    {
        const std::size_t used = scratch.totalInstances();
        const std::size_t cap = driver.limits().maxInstances;
        // With a cap of 1000 and 940 instances already in the list, nested ones counted, the
        // budget is 60. At 1200 it is 0. The destructor restores the running step's budget.
        driver.setBudget(used < cap ? cap - used : 0);
    }
    ~BudgetScope() { m_driver.setBudget(m_saved); }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;

private:
    TimelineDriver& m_driver;
    std::size_t m_saved;
};

} // namespace

Checkpoints::Checkpoints(const model::Timeline& timeline, int interval)
    : m_timeline(timeline), m_interval(std::max(0, interval))
{
}

void Checkpoints::extendTo(std::size_t index, TimelineDriver& driver)
{
    TimelineDriver::RebuildScope rebuilding(driver);
    if (m_snapshots.empty()) {
        BudgetScope scope(driver, m_scratch.displayList);
        m_scratch = {};
        driver.applyFrameTags(m_scratch, m_timeline, 0, 0);
        m_snapshots.push_back(m_scratch.displayList);
    }
    while (m_snapshots.size() <= index) {
        const int target = int(m_snapshots.size()) * m_interval;
        // The scratch state only moves forward, so across all calls each frame is applied to it
        // once.
        for (int f = m_scratch.frame + 1; f <= target; ++f) {
            BudgetScope scope(driver, m_scratch.displayList);
            driver.applyFrameTags(m_scratch, m_timeline, f, 0);
        }
        m_scratch.frame = target;
        m_snapshots.push_back(m_scratch.displayList);
    }
}

DisplayList Checkpoints::rebuild(int frame, TimelineDriver& driver)
{
    const int last = TimelineDriver::frameCount(m_timeline) - 1;
    frame = std::clamp(frame, 0, last);
    // With interval 10, frame 37 uses snapshot 3 (frame 30) and replays frames 31 to 37. With
    // interval 0, every frame replays from frame 0.
    const std::size_t index = m_interval > 0 ? std::size_t(frame / m_interval) : 0;
    extendTo(index, driver);

    TimelineDriver::RebuildScope rebuilding(driver);
    TimelineState state;
    state.displayList = m_snapshots[index];
    for (int f = int(index) * m_interval + 1; f <= frame; ++f) {
        BudgetScope scope(driver, state.displayList);
        driver.applyFrameTags(state, m_timeline, f, 0);
    }
    return std::move(state.displayList);
}

} // namespace engine::timeline
