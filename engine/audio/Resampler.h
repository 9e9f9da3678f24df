#pragma once

// libswresample behind a small face: any sample format, one or two channels
// and any rate in; interleaved stereo float at the output rate out. Mono is
// copied to both sides at full level rather than mixed down by -3 dB.

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::audio {

class Resampler {
public:
    explicit Resampler(int outputRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    int outputRate() const { return m_outputRate; }

    // 'planes' as libavutil lays them out for 'sampleFormat' (an AVSampleFormat);
    // a change of format, channels or rate starts a new conversion.
    // Returns false when the input cannot be converted.
    bool push(const std::uint8_t* const* planes, int sampleCount, int sampleFormat, int channels, int rate,
              std::vector<float>& out);
    void flush(std::vector<float>& out);

private:
    bool configure(int sampleFormat, int channels, int rate);
    void append(int converted, std::vector<float>& out);

    struct Context;
    std::unique_ptr<Context> m_context;
    int m_outputRate;
    int m_format = -1;
    int m_channels = 0;
    int m_rate = 0;
    std::vector<float> m_scratch;
};

} // namespace engine::audio
