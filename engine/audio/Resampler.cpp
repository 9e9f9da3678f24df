/*
 * Wraps a libswresample context that is built on first use and rebuilt only when the input format,
 * channel count or rate changes. push converts one block into m_scratch, sized from
 * swr_get_out_samples, and append copies it onto the caller's vector as interleaved stereo float.
 * flush drains the samples the converter still holds. Both sides of the converter use the same
 * channel layout, so mono stays mono inside it and append doubles it.
 */
#include "Resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace engine::audio {

struct Resampler::Context {
    struct Free {
        // swr_free takes the address of the pointer, hence this deleter.
        void operator()(SwrContext* context) const { swr_free(&context); }
    };
    std::unique_ptr<SwrContext, Free> swr;
};

Resampler::Resampler(int outputRate) : m_context(std::make_unique<Context>()), m_outputRate(outputRate) {}

Resampler::~Resampler() = default;

bool Resampler::configure(int sampleFormat, int channels, int rate)
{
    // The same input with a live context keeps that context, so samples it holds carry on into the
    // next push.
    if (m_context->swr && sampleFormat == m_format && channels == m_channels && rate == m_rate)
        return true;
    m_context->swr.reset();
    // The new parameters are stored even when setup fails below; with no context left, the next
    // push tries again.
    m_format = sampleFormat;
    m_channels = channels;
    m_rate = rate;
    // Only mono or stereo between 1 kHz and 192 kHz is accepted. Anything else leaves no context,
    // and push returns false.
    if (channels < 1 || channels > 2 || rate < 1000 || rate > 192000)
        return false;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    SwrContext* swr = nullptr;
    // Output is packed float at m_outputRate with the same layout as the input.
    if (swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_FLT, m_outputRate, &layout,
                            static_cast<AVSampleFormat>(sampleFormat), rate, 0, nullptr) < 0)
        return false;
    // The context is owned before swr_init, so a failed init still frees it.
    m_context->swr.reset(swr);
    if (swr_init(swr) < 0) {
        m_context->swr.reset();
        return false;
    }
    return true;
}

bool Resampler::push(const std::uint8_t* const* planes, int sampleCount, int sampleFormat, int channels, int rate,
                     std::vector<float>& out)
{
    if (!configure(sampleFormat, channels, rate))
        return false;
    const int room = swr_get_out_samples(m_context->swr.get(), sampleCount);
    // A bound of zero or less means there is nothing to write, which is not a failure.
    if (room <= 0)
        return true;
    // Room frames times channels floats, because packed float interleaves the channels.
    m_scratch.resize(std::size_t(room) * std::size_t(m_channels));
    auto* target = reinterpret_cast<std::uint8_t*>(m_scratch.data());
    const int converted = swr_convert(m_context->swr.get(), &target, room, const_cast<const std::uint8_t**>(planes),
                                      sampleCount);
    if (converted < 0)
        return false;
    append(converted, out);
    return true;
}

void Resampler::flush(std::vector<float>& out)
{
    if (!m_context->swr)
        return;
    const int room = swr_get_out_samples(m_context->swr.get(), 0);
    if (room <= 0)
        return;
    m_scratch.resize(std::size_t(room) * std::size_t(m_channels));
    auto* target = reinterpret_cast<std::uint8_t*>(m_scratch.data());
    // Null input with a count of zero drains what the converter holds.
    const int converted = swr_convert(m_context->swr.get(), &target, room, nullptr, 0);
    if (converted > 0)
        append(converted, out);
}

void Resampler::append(int converted, std::vector<float>& out)
{
    if (m_channels == 2) {
        // Stereo output is already interleaved, so it is copied as it is.
        out.insert(out.end(), m_scratch.begin(), m_scratch.begin() + std::ptrdiff_t(converted) * 2);
        return;
    }
    out.reserve(out.size() + std::size_t(converted) * 2);
    // Mono samples go to both sides at full level, so a, b becomes a, a, b, b.
    for (int i = 0; i < converted; ++i) {
        out.push_back(m_scratch[std::size_t(i)]);
        out.push_back(m_scratch[std::size_t(i)]);
    }
}

} // namespace engine::audio
