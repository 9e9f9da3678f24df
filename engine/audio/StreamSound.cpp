#include "StreamSound.h"

#include "io/ByteReader.h"

#include <algorithm>

namespace engine::audio {

namespace {

// A picture that runs ahead of the sound (no output draining the queue)
// must not make it grow without end: older audio than this is dropped.
constexpr int maxQueuedSeconds = 2;

} // namespace

StreamSound::StreamSound(const model::SoundStreamHead& head, int outputRate, io::Diagnostics& diagnostics)
    : m_head(head), m_outputRate(outputRate), m_decoder(head.encoding, outputRate, diagnostics)
{
}

void StreamSound::addBlock(std::span<const std::uint8_t> block)
{
    if (m_head.encoding.format == model::SoundFormat::Mp3) {
        // SampleCount, then SeekSamples, then MP3 frames.
        io::ByteReader in(block);
        in.u16();
        const std::int16_t seek = in.s16();
        if (in.overrun())
            return;
        if (!m_started && seek > 0) {
            const double scale = double(m_outputRate) / double(std::max(1, m_head.encoding.rate));
            m_skip = std::size_t(double(seek) * scale);
        }
        block = in.rest();
    }
    m_started = true;
    m_decoder.decode(block, m_queue);
    const std::size_t limit = std::size_t(m_outputRate) * maxQueuedSeconds * 2;
    if (m_queue.size() - m_read > limit)
        m_read = m_queue.size() - limit;
}

void StreamSound::mixInto(float* mix, std::size_t frames, const SoundGains& gains)
{
    if (m_skip) {
        const std::size_t dropped = std::min(m_skip, queuedFrames());
        m_read += dropped * 2;
        m_skip -= dropped;
    }
    const std::size_t n = std::min(frames, queuedFrames());
    const float* from = m_queue.data() + m_read;
    for (std::size_t i = 0; i < n; ++i)
        gains.add(from[2 * i], from[2 * i + 1], mix + 2 * i);
    m_read += n * 2;
    m_played += frames;
    // Compact once the consumed part outweighs what is left.
    if (m_read > 0 && m_read >= m_queue.size() / 2) {
        m_queue.erase(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(m_read));
        m_read = 0;
    }
}

} // namespace engine::audio
