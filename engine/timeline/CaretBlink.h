#pragma once

// The caret of the field being typed into blinks: shown for half a period,
// hidden for the other half, and shown solid again from every key, typed
// text or click. Time comes from the caller, so headless runs decide it.

#include <chrono>
#include <optional>
#include <utility>

namespace engine::timeline {

class CaretBlink {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds HalfPeriod{500};

    // The viewer did something: the caret shows from now on, a full half
    // period before it hides. Returns whether it was hidden.
    bool restart()
    {
        m_since.reset();
        return !std::exchange(m_shown, true);
    }

    // The time is 'now' and a caret is there to blink ('present'); returns
    // whether the caret's look changed.
    bool update(Clock::time_point now, bool present)
    {
        if (!present) {
            m_since.reset();
            m_shown = true; // shown at once when a caret comes back
            return false;
        }
        if (!m_since)
            m_since = now;
        const bool shown = halvesSince(now) % 2 == 0;
        return std::exchange(m_shown, shown) != shown;
    }

    bool shown() const { return m_shown; }

    // When the look changes next, for a caret present since the last update.
    std::optional<Clock::time_point> nextChange(Clock::time_point now) const
    {
        if (!m_since)
            return std::nullopt;
        return *m_since + HalfPeriod * (halvesSince(now) + 1);
    }

private:
    long long halvesSince(Clock::time_point now) const
    {
        return now < *m_since ? 0 : (now - *m_since) / HalfPeriod;
    }

    std::optional<Clock::time_point> m_since; // when the caret last showed solid
    bool m_shown = true;
};

} // namespace engine::timeline
