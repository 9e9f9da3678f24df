#include "MediaSound.h"

#include <algorithm>

namespace engine::audio {

namespace {

// The reader keeps about a second queued; more means nobody drains the
// queue (no device), and the oldest samples go rather than fill memory.
constexpr int maxQueuedSeconds = 10;

} // namespace

MediaSound::MediaSound(const timeline::MediaSoundFormat& format, int outputRate, io::Diagnostics& diagnostics)
    : m_outputRate(std::max(1, outputRate)), m_decoder(format, m_outputRate, diagnostics)
{
}

void MediaSound::addPacket(std::span<const std::uint8_t> packet, double skipSeconds)
{
    m_decoded.clear();
    m_decoder.decode(packet, m_decoded);
    const auto skip = std::min(m_decoded.size(), std::size_t(std::max(0.0, skipSeconds) * m_outputRate) * 2);
    m_queue.insert(m_queue.end(), m_decoded.begin() + std::ptrdiff_t(skip), m_decoded.end());
    const std::size_t limit = std::size_t(m_outputRate) * maxQueuedSeconds * 2;
    if (m_queue.size() - m_read > limit)
        m_read = m_queue.size() - limit;
}

void MediaSound::mixInto(float* mix, std::size_t frames)
{
    if (m_paused)
        return;
    const std::size_t n = std::min(frames, queuedFrames());
    const float* from = m_queue.data() + m_read;
    for (std::size_t i = 0; i < n * 2; ++i)
        mix[i] += from[i];
    m_read += n * 2;
    m_played += n;
    // Compact once the consumed part outweighs what is left.
    if (m_read > 0 && m_read >= m_queue.size() / 2) {
        m_queue.erase(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(m_read));
        m_read = 0;
    }
}

} // namespace engine::audio
