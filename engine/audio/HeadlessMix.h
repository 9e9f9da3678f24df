#pragma once

// A player and its mixer run together with no device: sound is pulled in any
// amounts, and frame ticks fall on whole output frames counted from the
// start, so picture and sound never drift apart. The WAV writer, tests and
// benchmarks hear a movie through this.

#include "SoundMixer.h"
#include "timeline/MoviePlayer.h"

#include <cstdint>
#include <span>

namespace engine::audio {

class HeadlessMix {
public:
    // The frame the player shows now is taken as shown at time 0.
    HeadlessMix(timeline::MoviePlayer& player, SoundMixer& mixer);

    // The next out.size() / 2 frames; the player advances at every tick
    // boundary inside them.
    void render(std::span<float> out);

    std::uint64_t framesRendered() const { return m_written; }
    long long ticks() const { return m_tick - 1; }

private:
    std::uint64_t boundary() const;

    timeline::MoviePlayer& m_player;
    SoundMixer& m_mixer;
    double m_framesPerTick;
    std::uint64_t m_written = 0;
    long long m_tick = 1; // the next tick to fall due
};

} // namespace engine::audio
