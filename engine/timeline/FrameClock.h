#pragma once

// Tells how many frame ticks are due, from elapsed time and the frame rate,
// without drift; when the caller falls behind it never asks for a burst.

#include <chrono>

namespace engine::timeline {

class FrameClock {
public:
    using Clock = std::chrono::steady_clock;

    explicit FrameClock(double framesPerSecond = 12.0);

    void setFrameRate(double framesPerSecond);
    double frameRate() const;

    void start(Clock::time_point now);
    // Ticks due at 'now' (0 or 1: lateness is dropped, not made up).
    int ticksDue(Clock::time_point now);
    // When the next tick falls due.
    Clock::time_point nextTick() const;

private:
    double m_rate;
    Clock::duration m_interval{};
    Clock::time_point m_next{};
};

} // namespace engine::timeline
