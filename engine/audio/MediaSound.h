#pragma once

// The sound of a video file that a script plays: packets decoded as they
// are handed over, queued, and drained by the mixer. What has been played
// is the clock the file's pictures follow, so only samples really taken
// from the queue count: a queue that runs dry holds the pictures back.

#include "SoundDecoder.h"
#include "timeline/MediaSoundSink.h"

#include <cstdint>
#include <span>
#include <vector>

namespace engine::audio {

class MediaSound {
public:
    MediaSound(const timeline::MediaSoundFormat& format, int outputRate, io::Diagnostics& diagnostics);

    // False when the codec cannot be decoded here: the sound is silent and
    // does not lead the pictures.
    bool usable() const { return m_decoder.usable(); }
    void addPacket(std::span<const std::uint8_t> packet, double skipSeconds);
    void setPaused(bool paused) { m_paused = paused; }
    void mixInto(float* mix, std::size_t frames);

    double playedSeconds() const { return double(m_played) / m_outputRate; }
    double queuedSeconds() const { return double(queuedFrames()) / m_outputRate; }

private:
    std::size_t queuedFrames() const { return (m_queue.size() - m_read) / 2; }

    int m_outputRate;
    SoundDecoder m_decoder;
    std::vector<float> m_queue;
    std::vector<float> m_decoded; // one packet's samples
    std::size_t m_read = 0;
    std::uint64_t m_played = 0;
    bool m_paused = false;
};

} // namespace engine::audio
