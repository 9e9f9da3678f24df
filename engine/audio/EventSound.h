#pragma once

// One start of an event sound: the decoded sound, the part of it that plays
// (in and out points), how often, and its envelope.

#include "model/Sound.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine::audio {

// A sound decoded once at the mixer's rate: interleaved stereo.
struct DecodedSound {
    std::vector<float> samples;
    int sourceRate = 44100; // of the data, to place in and out points
    std::size_t frames() const { return samples.size() / 2; }
};

class EventSound {
public:
    EventSound(std::uint16_t soundId, std::shared_ptr<const DecodedSound> sound, const model::SoundInfo& info,
               int outputRate);

    std::uint16_t soundId() const { return m_soundId; }
    bool finished() const { return m_loopsLeft <= 0 || m_begin >= m_end; }
    // Adds the next frames of this sound into 'mix' (interleaved stereo).
    void mixInto(float* mix, std::size_t frames);

private:
    // Gain of each side at 'elapsed' output frames since the start.
    std::pair<float, float> envelopeAt(std::size_t elapsed) const;

    std::uint16_t m_soundId;
    std::shared_ptr<const DecodedSound> m_sound;
    std::size_t m_begin = 0; // output frames into the decoded sound
    std::size_t m_end = 0;
    std::size_t m_position = 0;
    int m_loopsLeft = 1;
    std::size_t m_elapsed = 0;
    struct Point {
        double at; // output frames since the start
        float left;
        float right;
    };
    std::vector<Point> m_envelope;
};

} // namespace engine::audio
