/*
 * Plays one start of an event sound into a stereo mix. Each constructor turns its inputs into a
 * window of output frames in the shared decoded sound, from m_begin up to but not including m_end,
 * plus a loop count and, for starts by a frame or button, an envelope placed in output frames.
 * mixInto walks m_position through that window one frame at a time, weights each side by
 * envelopeAt of the frames elapsed since the start, and rewinds to m_begin at the end of each
 * loop. finished() ends mixing once the loops are spent or the window is empty.
 */
#include "EventSound.h"

#include <algorithm>

namespace engine::audio {

namespace {

// Sixteen-bit envelope levels divide by this, so a level of 32768 gives a gain of 1.0.
constexpr float fullLevel = 32768.0f;
// Envelope positions count frames at 44.1 kHz, whatever the sound's own rate.
constexpr double envelopeRate = 44100.0;

} // namespace

EventSound::EventSound(timeline::SoundHandle sound, timeline::TimelineKey owner,
                       std::shared_ptr<const DecodedSound> decoded, const model::SoundInfo& info, int outputRate)
    : m_handle(sound), m_owner(owner), m_sound(std::move(decoded))
{
    // In and out points count samples of the sound's own rate.
    const double scale = double(outputRate) / double(std::max(1, m_sound->sourceRate));
    const std::size_t frames = m_sound->frames();
    // Both points are clamped to the data. An in point at or past the out point leaves an empty
    // window, which finished() reports as done at once.
    m_begin = info.inPoint ? std::min(frames, std::size_t(double(*info.inPoint) * scale)) : 0;
    m_end = info.outPoint ? std::min(frames, std::size_t(double(*info.outPoint) * scale)) : frames;
    m_position = m_begin;
    // A loop count of zero or less still plays once.
    m_loopsLeft = std::max<int>(1, info.loopCount);
    const double envelopeScale = double(outputRate) / envelopeRate;
    for (const model::SoundEnvelopePoint& point : info.envelope)
        m_envelope.push_back({double(point.pos44) * envelopeScale, float(point.left) / fullLevel,
                              float(point.right) / fullLevel});
}

EventSound::EventSound(timeline::SoundHandle sound, timeline::TimelineKey owner,
                       std::shared_ptr<const DecodedSound> decoded, std::size_t beginFrame, int loops)
    : m_handle(sound), m_owner(owner), m_sound(std::move(decoded))
{
    m_end = m_sound->frames();
    // A begin past the data clamps to m_end, so the sound is finished at once.
    m_begin = std::min(beginFrame, m_end);
    m_position = m_begin;
    m_loopsLeft = std::max(1, loops);
}

std::pair<float, float> EventSound::envelopeAt(std::size_t elapsed) const
{
    if (m_envelope.empty())
        return {1.0f, 1.0f};
    const double at = double(elapsed);
    // Before the first point the first point's levels hold, and after the last point the last
    // point's levels hold.
    if (at <= m_envelope.front().at)
        return {m_envelope.front().left, m_envelope.front().right};
    for (std::size_t i = 1; i < m_envelope.size(); ++i) {
        const Point& a = m_envelope[i - 1];
        const Point& b = m_envelope[i];
        if (at <= b.at) {
            // Linear between neighbours. For example, points at 0 (left 0) and 100 (left 1) give
            // 0.25 at frame 25. Two points at the same place take the later one.
            const float t = b.at > a.at ? float((at - a.at) / (b.at - a.at)) : 1.0f;
            return {a.left + (b.left - a.left) * t, a.right + (b.right - a.right) * t};
        }
    }
    return {m_envelope.back().left, m_envelope.back().right};
}

void EventSound::mixInto(float* mix, std::size_t frames, const SoundGains& gains)
{
    const float* samples = m_sound->samples.data();
    // This stops as soon as the sound finishes, and the remaining frames of 'mix' get nothing from
    // it.
    for (std::size_t i = 0; i < frames && !finished(); ++i) {
        // m_elapsed keeps counting across loops, so the envelope runs once over the whole play and
        // does not restart with each loop.
        const auto [left, right] = envelopeAt(m_elapsed);
        gains.add(samples[2 * m_position] * left, samples[2 * m_position + 1] * right, mix + 2 * i);
        ++m_elapsed;
        if (++m_position >= m_end) {
            --m_loopsLeft;
            m_position = m_begin;
        }
    }
}

} // namespace engine::audio
