/*
 * Builds the tag bodies that sound tests feed to SwfWriter, the sample data inside them, and the
 * means to hear and measure the result. Samples start as 16-bit sines from tone() and become PCM
 * bytes through pcm16 or pcm8, ADPCM through adpcm(), or codec packets through encode().
 * defineSound and startSound then wrap them with a format byte and writeInfo's flags. Listener
 * loads the movie bytes into a SoundMixer at 44.1 kHz and a Stage, and listen() pulls interleaved
 * stereo floats from the mix. side, rms, frequency and onset then read one channel of that output,
 * with times in seconds at MixRate.
 */
#pragma once

// Sound fixtures: the bodies of the sound tags, test tones, tones encoded
// with libavcodec's encoders, and measurements of what comes out of the
// mixer (level, frequency by zero crossings, onset).

#include "SwfWriter.h"
#include "audio/HeadlessMix.h"
#include "audio/SoundMixer.h"
#include "model/MovieLoader.h"
#include "script/VmScriptHost.h"
#include "stage/Stage.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace florvane::test::sound {

// This is the mixer's output rate. Times in side() and onset() and the sample positions used by
// envelopes and in and out points are counted at this rate.
constexpr int MixRate = 44100;

// Format, rate index (0 = 5.5 kHz .. 3 = 44 kHz), size and channels.
inline std::uint8_t formatByte(int format, int rateIndex, bool sixteenBit, bool stereo)
{
    // The format goes in the high nibble, the rate index in bits 2 and 3, then the size and
    // channel bits, so formatByte(3, 3, true, false) is 0x30 | 0x0C | 0x02 = 0x3E.
    return std::uint8_t((format << 4) | (rateIndex << 2) | (sixteenBit ? 2 : 0) | (stereo ? 1 : 0));
}

// One envelope point holds a position in 44.1 kHz samples and a level for each side.
struct Envelope {
    std::uint32_t pos44;
    std::uint16_t left;
    std::uint16_t right;
};

// Each optional part of the sound info that is set adds both its flag bit and its field in
// writeInfo.
struct Info {
    bool syncStop = false;
    bool noMultiple = false;
    std::optional<std::uint32_t> inPoint;
    std::optional<std::uint32_t> outPoint;
    std::optional<std::uint16_t> loops;
    std::vector<Envelope> envelope;
};

inline void writeInfo(BitWriter& w, const Info& info)
{
    // The flag byte comes first. The fields follow in the fixed order in point, out point, loops,
    // envelope, each written only when its flag is set, so a default Info is the single byte 0.
    w.u8(std::uint8_t((info.syncStop ? 0x20 : 0) | (info.noMultiple ? 0x10 : 0) | (info.envelope.empty() ? 0 : 0x08)
                      | (info.loops ? 0x04 : 0) | (info.outPoint ? 0x02 : 0) | (info.inPoint ? 0x01 : 0)));
    if (info.inPoint)
        w.u32(*info.inPoint);
    if (info.outPoint)
        w.u32(*info.outPoint);
    if (info.loops)
        w.u16(*info.loops);
    if (!info.envelope.empty()) {
        // The point count takes one byte ahead of the points.
        w.u8(std::uint8_t(info.envelope.size()));
        for (const Envelope& e : info.envelope) {
            w.u32(e.pos44);
            w.u16(e.left);
            w.u16(e.right);
        }
    }
}

// The DefineSound body is the id, the format byte, the sample count in frames (per channel, as the
// stereo tests pass it), then the data unchanged.
inline std::vector<std::uint8_t> defineSound(std::uint16_t id, std::uint8_t format, std::uint32_t sampleCount,
                                             const std::vector<std::uint8_t>& data)
{
    BitWriter w;
    w.u16(id);
    w.u8(format);
    w.u32(sampleCount);
    w.bytes(data);
    return w.data();
}

inline std::vector<std::uint8_t> startSound(std::uint16_t id, const Info& info = {})
{
    BitWriter w;
    w.u16(id);
    writeInfo(w, info);
    return w.data();
}

inline std::vector<std::uint8_t> startSound2(const std::string& className, const Info& info = {})
{
    BitWriter w;
    w.string(className);
    writeInfo(w, info);
    return w.data();
}

inline std::vector<std::uint8_t> streamHead(std::uint8_t format, std::uint16_t samplesPerFrame,
                                            std::int16_t latencySeek = 0)
{
    BitWriter w;
    // The first byte keeps only the low nibble of 'format' and the second the whole byte. The
    // latency seek is added only when the high nibble is 2, the format the codec test prefixes
    // with a seek field.
    w.u8(format & 0x0F);
    w.u8(format);
    w.u16(samplesPerFrame);
    if ((format >> 4) == 2)
        w.u16(std::uint16_t(latencySeek));
    return w.data();
}

// Mono or stereo 16-bit samples of a sine; stereo carries it on both sides.
inline std::vector<std::int16_t> tone(double hz, int rate, int frames, int channels = 1, double level = 0.5)
{
    std::vector<std::int16_t> out;
    for (int i = 0; i < frames; ++i) {
        // The peak is level × 32767 rounded, so the default 0.5 gives 16384. Each frame's value is
        // repeated once per channel, making interleaved stereo.
        const auto v = std::int16_t(std::lround(std::sin(2 * std::numbers::pi * hz * i / rate) * level * 32767));
        for (int c = 0; c < channels; ++c)
            out.push_back(v);
    }
    return out;
}

inline std::vector<std::uint8_t> pcm16(const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> out;
    for (std::int16_t s : samples) {
        // Little-endian: the low byte comes first.
        out.push_back(std::uint8_t(s & 0xFF));
        out.push_back(std::uint8_t((s >> 8) & 0xFF));
    }
    return out;
}

// Unsigned, silence at 128.
inline std::vector<std::uint8_t> pcm8(const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> out;
    for (std::int16_t s : samples)
        out.push_back(std::uint8_t((s >> 8) + 128));
    return out;
}

// Mono ADPCM with 'bits' (2 to 5) per code, one packet of at most 4096
// samples: libavcodec's encoder writes 4-bit codes only, so the other sizes
// are encoded here, choosing each code the way the decoder will read it.
inline std::vector<std::uint8_t> adpcm(const std::vector<std::int16_t>& samples, int bits)
{
    // These are the step sizes, indexed by 'index', which the clamp below keeps within 0 to 88.
    static const int steps[89] = {
        7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97,
        107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
        876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871,
        5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623,
        27086, 29794, 32767};
    // There is one index-change table per code size from 2 to 5 bits. Each has one entry per value
    // of the magnitude bits, 2 to the power bits - 1.
    static const std::vector<int> indexTables[4] = {
        {-1, 2}, {-1, -1, 2, 4}, {-1, -1, -1, -1, 2, 4, 6, 8}, {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16}};
    const std::vector<int>& indexTable = indexTables[bits - 2];
    BitWriter w;
    // The header holds the code size minus 2 in two bits, then the first sample raw in 16 bits and
    // the starting index in 6 bits. Codes for the later samples follow.
    w.ub(std::uint32_t(bits - 2), 2);
    int sample = samples.empty() ? 0 : samples[0];
    int index = 20;
    w.sb(sample, 16);
    w.ub(std::uint32_t(index), 6);
    const int sign = 1 << (bits - 1);
    // The first sample sits in the header, so at most 4095 codes follow it.
    for (std::size_t i = 1; i < samples.size() && i < 4096; ++i) {
        const int step = steps[index];
        int magnitude = std::abs(samples[i] - sample);
        int code = samples[i] < sample ? sign : 0;
        // The top code bit is the sign, and the lower bits test, from the top down, whether step,
        // step / 2 and so on fit what is left. For 4-bit codes and step 16 the units are 16, 8 and
        // 4 and diff starts at 2, so a difference of 27 sets bits 2 and 1, giving code 6 and diff
        // 26.
        int diff = step >> (bits - 1);
        for (int k = bits - 2; k >= 0; --k) {
            const int unit = step >> (bits - 2 - k);
            if (magnitude >= unit) {
                code |= 1 << k;
                magnitude -= unit;
                diff += unit;
            }
        }
        // The encoder tracks the decoded sample, not the input, so each next difference is taken
        // from what the decoder will hold. The clamp keeps it in 16-bit range.
        sample = std::clamp(code & sign ? sample - diff : sample + diff, -32768, 32767);
        // The index moves by the table entry for the magnitude bits, with the sign dropped.
        index = std::clamp(index + indexTable[std::size_t(code & (sign - 1))], 0, 88);
        w.ub(std::uint32_t(code), bits);
    }
    return w.data();
}

// Encodes 16-bit samples with one of libavcodec's encoders; the packets as
// the encoder gives them, or empty when this build has no such encoder.
// 'options' are the encoder's own, as "key=value:key=value".
inline std::vector<std::vector<std::uint8_t>> encode(const char* encoder, int rate, int channels,
                                                     const std::vector<std::int16_t>& samples, int bitRate = 0,
                                                     const char* options = nullptr)
{
    std::vector<std::vector<std::uint8_t>> packets;
    // The encoder is looked up by name, and one missing from this build gives no packets.
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (!codec)
        return packets;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = rate;
    av_channel_layout_default(&ctx->ch_layout, channels);
    // The encoder's first supported sample format is used. The switch below fills the frame for
    // the formats it handles.
    ctx->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    if (bitRate)
        ctx->bit_rate = bitRate;
    AVDictionary* settings = nullptr;
    if (options)
        av_dict_parse_string(&settings, options, "=", ":", 0);
    const int opened = avcodec_open2(ctx, codec, &settings);
    av_dict_free(&settings);
    if (opened < 0) {
        avcodec_free_context(&ctx);
        return packets;
    }
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // Encoders with a fixed frame size get exactly that many samples per frame, the last frame
    // possibly fewer. Those reporting 0 get chunks of 1024.
    const int perFrame = ctx->frame_size > 0 ? ctx->frame_size : 1024;
    const int total = int(samples.size()) / channels;
    auto drain = [&] {
        // This pulls every packet the encoder has ready, and any nonzero result ends the loop.
        while (avcodec_receive_packet(ctx, packet) == 0) {
            packets.emplace_back(packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    };
    for (int start = 0; start < total; start += perFrame) {
        const int n = std::min(perFrame, total - start);
        frame->nb_samples = n;
        frame->format = ctx->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
        frame->sample_rate = rate;
        av_frame_get_buffer(frame, 0);
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c) {
                const std::int16_t s = samples[std::size_t((start + i) * channels + c)];
                // Interleaved formats take index i × channels + c in plane 0, and planar ones take
                // index i in plane c. Floats are scaled by 1/32768 and 32-bit samples by 65536,
                // keeping full scale.
                switch (ctx->sample_fmt) {
                case AV_SAMPLE_FMT_S16: reinterpret_cast<std::int16_t*>(frame->data[0])[i * channels + c] = s; break;
                case AV_SAMPLE_FMT_S16P: reinterpret_cast<std::int16_t*>(frame->data[c])[i] = s; break;
                case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(frame->data[0])[i * channels + c] = s / 32768.0f; break;
                case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(frame->data[c])[i] = s / 32768.0f; break;
                case AV_SAMPLE_FMT_S32P: reinterpret_cast<std::int32_t*>(frame->data[c])[i] = s * 65536; break;
                default: break;
                }
            }
        }
        avcodec_send_frame(ctx, frame);
        av_frame_unref(frame);
        drain();
    }
    // A null frame flushes the encoder, so delayed packets come out in the last drain.
    avcodec_send_frame(ctx, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return packets;
}

// Concatenates the packets in order, for codecs whose tag data is the whole packet stream.
inline std::vector<std::uint8_t> joined(const std::vector<std::vector<std::uint8_t>>& packets)
{
    std::vector<std::uint8_t> out;
    for (const auto& p : packets)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A movie heard through the mixer, as florvane-tool audio hears it; with
// 'scripts', its ActionScript runs there.
class Listener {
public:
    // Members are built in declaration order: diagnostics, then movie, the mixer using both, the
    // stage sending events to that mixer, the player from the stage, and the headless mix reading
    // player and mixer. Reordering the fields would hand an unbuilt object to a constructor.
    explicit Listener(const QByteArray& swf, engine::script::VmHost* scripts = nullptr)
        : movie(engine::model::loadMovie(swf)), mixer(movie, MixRate, diagnostics),
          stage(std::make_unique<engine::Stage>(movie, options(mixer, scripts, diagnostics))),
          player(&stage->player()), headless(*player, mixer)
    {
    }

    // It is static so that it can run in the initializer list before 'stage' exists. The mixer
    // receives the stage's events, and a script host is added only when 'scripts' is given.
    static engine::StageOptions options(engine::audio::SoundMixer& mixer, engine::script::VmHost* scripts,
                                        engine::io::Diagnostics& diagnostics)
    {
        engine::StageOptions o;
        o.events = &mixer;
        if (scripts)
            o.scripts = std::make_unique<engine::script::VmScriptHost>(*scripts, diagnostics);
        return o;
    }

    // The next 'seconds' of the mix, interleaved stereo.
    std::vector<float> listen(double seconds)
    {
        // There are two floats per sample frame, so 0.7 s is 30870 frames, or 61740 floats. Each
        // call renders what follows the previous call, so the tests' successive calls continue one
        // mix.
        std::vector<float> out(std::size_t(std::lround(seconds * MixRate)) * 2);
        headless.render(out);
        return out;
    }

    engine::io::SilentDiagnostics diagnostics;
    std::shared_ptr<const engine::model::Movie> movie;
    engine::audio::SoundMixer mixer;
    std::unique_ptr<engine::Stage> stage;
    engine::timeline::MoviePlayer* player;
    engine::audio::HeadlessMix headless;
};

// One side (0 left, 1 right) of a stretch of interleaved stereo.
inline std::vector<float> side(const std::vector<float>& stereo, int channel, double fromSeconds = 0,
                               double toSeconds = 1e9)
{
    std::vector<float> out;
    // Seconds become frame indices at MixRate. 'to' is clamped to the frames present, so the
    // default end reads to the end, and a start at or past it gives an empty result.
    const std::size_t from = std::size_t(fromSeconds * MixRate);
    const std::size_t to = std::min(stereo.size() / 2, std::size_t(toSeconds * MixRate));
    for (std::size_t i = from; i < to; ++i)
        out.push_back(stereo[2 * i + std::size_t(channel)]);
    return out;
}

inline double rms(const std::vector<float>& samples)
{
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    // An empty stretch reads as 0, and a sine of peak A gives A / √2.
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

// Frequency from rising zero crossings over the whole stretch.
inline double frequency(const std::vector<float>& samples)
{
    int first = -1;
    int last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (first < 0)
                first = int(i);
            last = int(i);
            ++crossings;
        }
    }
    // crossings - 1 whole periods lie between the first and last rising crossing, so 177 crossings
    // spanning 17640 samples give 176 × 44100 / 17640 = 440 Hz. Fewer than two crossings give 0.
    return crossings < 2 ? 0.0 : double(crossings - 1) * MixRate / double(last - first);
}

// Seconds until the first sample louder than 'threshold', if any.
inline std::optional<double> onset(const std::vector<float>& samples, float threshold = 0.02f)
{
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The index is converted to seconds at MixRate, so sample 4410 reads as 0.1 s.
        if (std::fabs(samples[i]) > threshold)
            return double(i) / MixRate;
    }
    return std::nullopt;
}

} // namespace florvane::test::sound
