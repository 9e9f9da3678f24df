// Sound: what decoding and mixing a 44.1 kHz stereo MP3 stream costs as a
// fraction of one core (goal: under 1 %), how long a StartSound takes from
// its frame being shown to its first sample leaving the mixer (goal: under
// one frame), and how far picture and sound are apart after 10 simulated
// minutes of a stream-sound movie whose sound device runs 0.1 % fast
// (goal: under one frame).
#include "audio/SoundMixer.h"
#include "audio/StreamSound.h"
#include "timeline/FrameClock.h"
#include "timeline/MoviePlayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr double Fps = 24.0;
constexpr int MixChunk = 1024; // frames a device typically pulls at once

// 'seconds' of a stereo chord as MP3 frames, 128 kbit/s; empty without an encoder.
std::vector<std::vector<std::uint8_t>> mp3Stereo(double seconds)
{
    std::vector<std::vector<std::uint8_t>> packets;
    const AVCodec* codec = avcodec_find_encoder_by_name("libmp3lame");
    if (!codec)
        return packets;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = Rate;
    ctx->bit_rate = 128000;
    ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&ctx->ch_layout, 2);
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return packets;
    }
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    const int total = int(seconds * Rate);
    for (int start = 0; start <= total; start += ctx->frame_size) {
        const bool last = start + ctx->frame_size > total;
        if (!last) {
            frame->nb_samples = ctx->frame_size;
            frame->format = ctx->sample_fmt;
            frame->sample_rate = Rate;
            av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
            av_frame_get_buffer(frame, 0);
            for (int c = 0; c < 2; ++c) {
                auto* out = reinterpret_cast<float*>(frame->data[c]);
                for (int i = 0; i < ctx->frame_size; ++i) {
                    const double t = double(start + i) / Rate;
                    out[i] = float(0.3 * std::sin(2 * std::numbers::pi * (c ? 440 : 330) * t)
                                   + 0.2 * std::sin(2 * std::numbers::pi * 554 * t));
                }
            }
        }
        avcodec_send_frame(ctx, last ? nullptr : frame);
        av_frame_unref(frame);
        while (avcodec_receive_packet(ctx, packet) == 0) {
            packets.emplace_back(packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return packets;
}

engine::model::SoundStreamHead streamHead(engine::model::SoundFormat format, bool stereo)
{
    engine::model::SoundStreamHead head;
    head.encoding.format = format;
    head.encoding.rate = Rate;
    head.encoding.stereo = stereo;
    head.samplesPerFrame = std::uint16_t(Rate / Fps);
    return head;
}

// SoundStreamBlock bodies: SampleCount, SeekSamples, then whole MP3 frames.
std::vector<std::vector<std::uint8_t>> mp3Blocks(const std::vector<std::vector<std::uint8_t>>& packets)
{
    std::vector<std::vector<std::uint8_t>> blocks;
    const double perFrame = Rate / Fps;
    std::size_t next = 0;
    for (int f = 0; next < packets.size(); ++f) {
        std::vector<std::uint8_t> block{0, 0, 0, 0};
        int samples = 0;
        while (next < packets.size() && double(next) * 1152 < (f + 1) * perFrame) {
            block.insert(block.end(), packets[next].begin(), packets[next].end());
            samples += 1152;
            ++next;
        }
        block[0] = std::uint8_t(samples & 0xFF);
        block[1] = std::uint8_t(samples >> 8);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

void BM_Mp3StreamDecodeAndMix(benchmark::State& state)
{
    const auto blocks = mp3Blocks(mp3Stereo(10.0));
    if (blocks.empty()) {
        state.SkipWithError("no MP3 encoder in this libavcodec");
        return;
    }
    engine::io::SilentDiagnostics diagnostics;
    std::vector<float> mix(std::size_t(Rate / Fps) * 2);
    double audioSeconds = 0;
    for (auto _ : state) {
        engine::audio::StreamSound stream(streamHead(engine::model::SoundFormat::Mp3, true), Rate, diagnostics);
        for (const auto& block : blocks) {
            stream.addBlock(block);
            std::fill(mix.begin(), mix.end(), 0.0f);
            stream.mixInto(mix.data(), mix.size() / 2, {});
            benchmark::DoNotOptimize(mix.data());
        }
        audioSeconds += double(blocks.size()) / Fps;
    }
    // CPU seconds per second of sound: the share of one core it takes.
    // CPU seconds per second of sound, in percent: the share of one core.
    state.counters["core_percent"] = benchmark::Counter(audioSeconds / 100.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["audio_seconds"] = audioSeconds / double(state.iterations());
}
BENCHMARK(BM_Mp3StreamDecodeAndMix)->Unit(benchmark::kMillisecond);

// A movie whose frame 1 starts a one-second MP3 event sound: the time from
// the frame being shown (the sink hears it) to its first sample coming out
// of the mixer, first decoding included. Sample-wise the sound starts at the
// very first frame the mixer renders after the tick.
void BM_StartSoundToFirstSample(benchmark::State& state)
{
    const auto packets = mp3Stereo(1.0);
    if (packets.empty()) {
        state.SkipWithError("no MP3 encoder in this libavcodec");
        return;
    }
    auto movie = std::make_shared<engine::model::Movie>();
    movie->frameRate = Fps;
    auto sound = std::make_shared<engine::model::Sound>(1);
    sound->encoding = streamHead(engine::model::SoundFormat::Mp3, true).encoding;
    std::vector<std::uint8_t> data{0, 0};
    for (const auto& p : packets)
        data.insert(data.end(), p.begin(), p.end());
    sound->data = std::make_shared<const std::vector<std::uint8_t>>(std::move(data));
    movie->characters.emplace(1, sound);
    movie->root.frames.resize(2);
    auto start = std::make_shared<engine::model::StartSound>();
    start->soundId = 1;
    movie->root.frames[1].tags.emplace_back(std::in_place_type<std::shared_ptr<const engine::model::StartSound>>,
                                            std::move(start));
    engine::io::SilentDiagnostics diagnostics;
    std::vector<float> mix(std::size_t(MixChunk) * 2);
    long long firstSampleFrames = 0;
    for (auto _ : state) {
        engine::audio::SoundMixer mixer(movie, Rate, diagnostics);
        mixer.frameEntered(engine::timeline::RootTimelineKey, *movie, movie->root, 1);
        mixer.render(mix);
        std::size_t first = 0;
        while (first < mix.size() && mix[first] == 0.0f)
            ++first;
        firstSampleFrames = (long long)(first / 2);
        benchmark::DoNotOptimize(mix.data());
    }
    state.counters["frame_ms"] = 1000.0 / Fps;
    state.counters["silent_frames_before_first_sample"] = double(firstSampleFrames);
}
BENCHMARK(BM_StartSoundToFirstSample)->Unit(benchmark::kMillisecond);

// Ten minutes of a 24 fps movie with a PCM stream, simulated: a frame timer
// on the system clock, and a sound device whose own clock runs 0.1 % fast,
// pulling 1024 frames at a time. Picture and sound drift apart by the
// device's error unless the stream leads the clock.
void BM_PictureSoundDriftAfterTenMinutes(benchmark::State& state)
{
    const bool following = state.range(0) != 0;
    constexpr double seconds = 600.0;
    constexpr double deviceSpeed = 1.001;
    const int frames = int(seconds * Fps) + 200;
    auto movie = std::make_shared<engine::model::Movie>();
    movie->frameRate = Fps;
    auto& head = movie->root.streamHead;
    head = streamHead(engine::model::SoundFormat::LittleEndianPcm, false);
    auto block = std::make_shared<const std::vector<std::uint8_t>>(std::size_t(Rate / Fps) * 2, std::uint8_t(0x10));
    engine::model::Frame frame;
    frame.tags.emplace_back(std::in_place_type<engine::model::SoundStreamBlock>, block);
    movie->root.frames.assign(std::size_t(frames), frame);
    engine::io::SilentDiagnostics diagnostics;
    double drift = 0;
    for (auto _ : state) {
        engine::audio::SoundMixer mixer(movie, Rate, diagnostics);
        engine::timeline::MoviePlayer player(movie, engine::timeline::PlayerHosts{nullptr, &mixer, nullptr});
        engine::timeline::FrameClock clock(Fps);
        using Clock = engine::timeline::FrameClock::Clock;
        const Clock::time_point origin{};
        clock.start(origin);
        std::vector<float> mix(std::size_t(MixChunk) * 2);
        const double pullEvery = MixChunk / (Rate * deviceSpeed);
        double nextPull = 0;
        long long pulled = 0;
        while (true) {
            const double nextTick = std::chrono::duration<double>(clock.nextTick() - origin).count();
            if (std::min(nextPull, nextTick) > seconds)
                break;
            if (nextPull <= nextTick) {
                mixer.render(mix);
                pulled += MixChunk;
                nextPull += pullEvery;
                continue;
            }
            const auto now = clock.nextTick();
            const auto lead = mixer.streamLead(Fps);
            const int ticks = following && lead ? clock.ticksDueFollowing(now, *lead) : clock.ticksDue(now);
            for (int i = 0; i < ticks; ++i)
                player.advance();
        }
        // The frame shown against the frame whose sound the device is playing.
        drift = double(player.currentFrame()) - double(pulled) / Rate * Fps;
    }
    state.counters["drift_frames"] = drift;
}
BENCHMARK(BM_PictureSoundDriftAfterTenMinutes)->Arg(1)->Arg(0)->ArgNames({"stream_leads"})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
