#include "FrameClock.h"

#include <algorithm>
#include <cmath>

namespace engine::timeline {

namespace {

double usableRate(double framesPerSecond)
{
    // The header stores 8.8 fixed point, so anything below 1/256 is damage.
    return std::isfinite(framesPerSecond) && framesPerSecond >= 1.0 / 256 ? framesPerSecond : 12.0;
}

} // namespace

FrameClock::FrameClock(double framesPerSecond)
{
    setFrameRate(framesPerSecond);
}

void FrameClock::setFrameRate(double framesPerSecond)
{
    m_rate = usableRate(framesPerSecond);
    // Ticks already scheduled keep their time; later ones follow the new rate.
    m_origin = m_next;
    m_ticks = 0;
}

double FrameClock::frameRate() const
{
    return m_rate;
}

void FrameClock::start(Clock::time_point now)
{
    m_origin = now;
    m_ticks = 1;
    m_next = tickTime(m_ticks);
}

FrameClock::Clock::time_point FrameClock::tickTime(long long tick) const
{
    // From the origin each time, so rounding never adds up into drift.
    return m_origin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(tick) / m_rate));
}

int FrameClock::ticksDue(Clock::time_point now)
{
    if (now < m_next)
        return 0;
    // One tick however late: the missed ones are dropped, and the next falls
    // on the original grid after 'now'.
    const double behind = std::chrono::duration<double>(now - m_next).count() * m_rate;
    m_ticks += static_cast<long long>(std::floor(behind)) + 1;
    m_next = tickTime(m_ticks);
    while (m_next <= now)
        m_next = tickTime(++m_ticks);
    return 1;
}

int FrameClock::ticksDueFollowing(Clock::time_point now, double lead, int maxCatchUp)
{
    ticksDue(now);
    if (!(lead <= 0.0))
        return 0;
    return int(std::min<double>(maxCatchUp, std::floor(-lead) + 1.0));
}

FrameClock::Clock::time_point FrameClock::nextTick() const
{
    return m_next;
}

} // namespace engine::timeline
