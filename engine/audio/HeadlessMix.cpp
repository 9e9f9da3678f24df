/*
 * Drives a player from pulled audio. render hands the mixer chunks that never cross a tick
 * boundary, and advances the player after each chunk that ends exactly on one. Each boundary is
 * rounded from tick times frames per tick, so rounding errors do not add up.
 */
#include "HeadlessMix.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

HeadlessMix::HeadlessMix(timeline::MoviePlayer& player, SoundMixer& mixer)
    : m_player(player), m_mixer(mixer), m_framesPerTick(mixer.outputRate() / player.movie().frameRate)
{
}

std::uint64_t HeadlessMix::boundary() const
{
    // For example, 44100 / 25 gives 1764, so tick 1 falls at frame 1764 and tick 2 at 3528.
    return std::uint64_t(std::llround(double(m_tick) * m_framesPerTick));
}

void HeadlessMix::render(std::span<float> out)
{
    std::size_t done = 0;
    const std::size_t frames = out.size() / 2;
    while (done < frames) {
        const std::uint64_t untilTick = boundary() - m_written;
        // The chunk is whichever is smaller: the frames until the next boundary or the frames
        // still to fill.
        const std::size_t chunk = std::size_t(std::min<std::uint64_t>(untilTick, frames - done));
        m_mixer.render(out.subspan(done * 2, chunk * 2));
        done += chunk;
        m_written += chunk;
        if (m_written == boundary()) {
            m_player.advance();
            ++m_tick;
        }
    }
}

} // namespace engine::audio
