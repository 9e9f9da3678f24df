#pragma once

// The stream sound of one timeline: its blocks decoded back to back into a
// queue that the mixer drains at the output rate.

#include "SoundDecoder.h"
#include "SoundGains.h"
#include "model/Sound.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine::audio {

class StreamSound {
public:
    // Starts at a block: for MP3 the block's SeekSamples are skipped, since
    // they belong to the frames before it.
    StreamSound(const model::SoundStreamHead& head, int outputRate, io::Diagnostics& diagnostics);

    void addBlock(std::span<const std::uint8_t> block);
    // Adds the next frames of the stream into 'mix'; a queue that runs dry
    // leaves silence and waits for the next block.
    void mixInto(float* mix, std::size_t frames, const SoundGains& gains);
    // Output frames decoded and not yet mixed.
    std::size_t queuedFrames() const { return (m_queue.size() - m_read) / 2; }
    // Output frames mixed since the stream started.
    std::uint64_t playedFrames() const { return m_played; }
    // Timeline frames shown since the stream started, its first included.
    void frameShown() { ++m_framesShown; }
    long long framesShown() const { return m_framesShown; }

private:
    model::SoundStreamHead m_head;
    int m_outputRate;
    SoundDecoder m_decoder;
    bool m_started = false;
    std::size_t m_skip = 0; // output frames still to drop
    std::vector<float> m_queue;
    std::size_t m_read = 0;
    std::uint64_t m_played = 0;
    long long m_framesShown = 1;
};

} // namespace engine::audio
