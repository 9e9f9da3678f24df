#include "EventSound.h"

#include <algorithm>

namespace engine::audio {

namespace {

constexpr float fullLevel = 32768.0f;
constexpr double envelopeRate = 44100.0;

} // namespace

EventSound::EventSound(std::uint16_t soundId, std::shared_ptr<const DecodedSound> sound, const model::SoundInfo& info,
                       int outputRate)
    : m_soundId(soundId), m_sound(std::move(sound))
{
    // In and out points count samples of the sound's own rate.
    const double scale = double(outputRate) / double(std::max(1, m_sound->sourceRate));
    const std::size_t frames = m_sound->frames();
    m_begin = info.inPoint ? std::min(frames, std::size_t(double(*info.inPoint) * scale)) : 0;
    m_end = info.outPoint ? std::min(frames, std::size_t(double(*info.outPoint) * scale)) : frames;
    m_position = m_begin;
    m_loopsLeft = std::max<int>(1, info.loopCount);
    const double envelopeScale = double(outputRate) / envelopeRate;
    for (const model::SoundEnvelopePoint& point : info.envelope)
        m_envelope.push_back({double(point.pos44) * envelopeScale, float(point.left) / fullLevel,
                              float(point.right) / fullLevel});
}

std::pair<float, float> EventSound::envelopeAt(std::size_t elapsed) const
{
    if (m_envelope.empty())
        return {1.0f, 1.0f};
    const double at = double(elapsed);
    if (at <= m_envelope.front().at)
        return {m_envelope.front().left, m_envelope.front().right};
    for (std::size_t i = 1; i < m_envelope.size(); ++i) {
        const Point& a = m_envelope[i - 1];
        const Point& b = m_envelope[i];
        if (at <= b.at) {
            const float t = b.at > a.at ? float((at - a.at) / (b.at - a.at)) : 1.0f;
            return {a.left + (b.left - a.left) * t, a.right + (b.right - a.right) * t};
        }
    }
    return {m_envelope.back().left, m_envelope.back().right};
}

void EventSound::mixInto(float* mix, std::size_t frames)
{
    const float* samples = m_sound->samples.data();
    for (std::size_t i = 0; i < frames && !finished(); ++i) {
        const auto [left, right] = envelopeAt(m_elapsed);
        mix[2 * i] += samples[2 * m_position] * left;
        mix[2 * i + 1] += samples[2 * m_position + 1] * right;
        ++m_elapsed;
        if (++m_position >= m_end) {
            --m_loopsLeft;
            m_position = m_begin;
        }
    }
}

} // namespace engine::audio
