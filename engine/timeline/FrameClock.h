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
    // While a stream sound plays, its position leads instead: 'lead' is how
    // many frames the picture is ahead of the sound, counting the frame shown
    // (above 0: the sound is still inside that frame). The picture waits
    // while the sound is inside the frame shown and catches up once it has
    // left (several ticks at once, drawn once, up to 'maxCatchUp'). The time
    // grid moves on so that the clock takes over smoothly when the sound ends.
    int ticksDueFollowing(Clock::time_point now, double lead, int maxCatchUp = 8);
    // When the next tick falls due.
    Clock::time_point nextTick() const;

private:
    Clock::time_point tickTime(long long tick) const;

    double m_rate = 12.0;
    Clock::time_point m_origin{};
    long long m_ticks = 0; // ticks of m_next counted from m_origin
    Clock::time_point m_next{};
};

} // namespace engine::timeline
