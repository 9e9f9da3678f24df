#pragma once

// One start of an event sound: the decoded sound, the part of it that plays
// (in and out points), how often, its envelope, the timeline it belongs to
// and, for starts that scripts follow, its voice.

#include "SoundGains.h"
#include "model/Sound.h"
#include "timeline/SoundControl.h"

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
    // A start by a frame or a button, as its sound info says.
    EventSound(timeline::SoundHandle sound, timeline::TimelineKey owner, std::shared_ptr<const DecodedSound> decoded,
               const model::SoundInfo& info, int outputRate);
    // A start by a script: from 'beginFrame' (output frames), 'loops' times.
    EventSound(timeline::SoundHandle sound, timeline::TimelineKey owner, std::shared_ptr<const DecodedSound> decoded,
               std::size_t beginFrame, int loops);

    timeline::SoundHandle sound() const { return m_handle; }
    timeline::TimelineKey owner() const { return m_owner; }
    timeline::SoundVoice voice() const { return m_voice; }
    void follow(timeline::SoundVoice voice) { m_voice = voice; }
    bool finished() const { return m_loopsLeft <= 0 || m_begin >= m_end; }
    // Output frames into the decoded sound; the end of the part that plays
    // once finished.
    std::size_t position() const { return finished() ? m_end : m_position; }
    // Adds the next frames of this sound into 'mix' (interleaved stereo).
    void mixInto(float* mix, std::size_t frames, const SoundGains& gains);

private:
    // Gain of each side at 'elapsed' output frames since the start.
    std::pair<float, float> envelopeAt(std::size_t elapsed) const;

    timeline::SoundHandle m_handle;
    timeline::TimelineKey m_owner;
    timeline::SoundVoice m_voice = 0;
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
