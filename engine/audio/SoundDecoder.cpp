#include "SoundDecoder.h"

#include "Resampler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <string>

namespace engine::audio {
namespace {

using model::SoundFormat;

struct FreeCodecContext {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FreeParser {
    void operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
};
struct FreePacket {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FreeFrame {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Nellymoser codes 256 samples in each 64-byte block.
constexpr std::size_t nellymoserBlock = 64;

bool isPcm(SoundFormat format)
{
    return format == SoundFormat::NativePcm || format == SoundFormat::LittleEndianPcm;
}

AVCodecID codecFor(SoundFormat format)
{
    switch (format) {
    case SoundFormat::Adpcm: return AV_CODEC_ID_ADPCM_SWF;
    case SoundFormat::Mp3: return AV_CODEC_ID_MP3;
    case SoundFormat::Nellymoser16k:
    case SoundFormat::Nellymoser8k:
    case SoundFormat::Nellymoser: return AV_CODEC_ID_NELLYMOSER;
    case SoundFormat::Speex: return AV_CODEC_ID_SPEEX;
    default: return AV_CODEC_ID_NONE;
    }
}

// The rate and channels a codec is opened with; the codecs that know better
// (MP3) report their own in every frame.
std::pair<int, int> codecInput(const model::SoundEncoding& encoding)
{
    switch (encoding.format) {
    case SoundFormat::Nellymoser16k: return {16000, 1};
    case SoundFormat::Nellymoser8k: return {8000, 1};
    case SoundFormat::Nellymoser: return {encoding.rate, 1};
    case SoundFormat::Speex: return {16000, 1};
    default: return {encoding.rate, encoding.channels()};
    }
}

std::string formatName(SoundFormat format)
{
    switch (format) {
    case SoundFormat::Adpcm: return "ADPCM";
    case SoundFormat::Mp3: return "MP3";
    case SoundFormat::Nellymoser16k:
    case SoundFormat::Nellymoser8k:
    case SoundFormat::Nellymoser: return "Nellymoser";
    case SoundFormat::Speex: return "Speex";
    default: return "format " + std::to_string(int(format));
    }
}

} // namespace

struct SoundDecoder::Codec {
    model::SoundEncoding encoding;
    Resampler resampler;
    int inputRate = 0;
    bool usable = false;
    bool wholePackets = false; // a video file's packets, not a movie's sound data
    std::unique_ptr<AVCodecContext, FreeCodecContext> context;
    std::unique_ptr<AVCodecParserContext, FreeParser> parser;
    std::unique_ptr<AVPacket, FreePacket> packet;
    std::unique_ptr<AVFrame, FreeFrame> frame;
    std::vector<std::uint8_t> pending; // Nellymoser bytes short of a block
    std::vector<std::uint8_t> parserInput; // the block being parsed, padded
    std::vector<std::uint8_t> packetBytes; // the packet being decoded, padded
    std::vector<float> pcm;

    Codec(const model::SoundEncoding& e, int outputRate) : encoding(e), resampler(outputRate) {}

    // Opens 'codec' for sound of 'rate' and 'channels', with its set-up
    // bytes if it has any; false when the library cannot.
    bool open(const AVCodec* codec, int rate, int channels, std::span<const std::uint8_t> setup)
    {
        context.reset(avcodec_alloc_context3(codec));
        packet.reset(av_packet_alloc());
        frame.reset(av_frame_alloc());
        if (!context || !packet || !frame)
            return false;
        context->sample_rate = rate;
        av_channel_layout_default(&context->ch_layout, channels);
        if (!setup.empty()) {
            // libavcodec reads set-up bytes with zeroed padding after them.
            context->extradata = static_cast<std::uint8_t*>(av_mallocz(setup.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!context->extradata)
                return false;
            std::copy(setup.begin(), setup.end(), context->extradata);
            context->extradata_size = int(setup.size());
        }
        return avcodec_open2(context.get(), codec, nullptr) >= 0;
    }

    void decodePcm(std::span<const std::uint8_t> data, std::vector<float>& out)
    {
        const int channels = encoding.channels();
        const std::size_t bytesPerSample = encoding.sixteenBit ? 2 : 1;
        const std::size_t samples = data.size() / bytesPerSample / std::size_t(channels) * std::size_t(channels);
        pcm.resize(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            if (encoding.sixteenBit) {
                const auto value = std::int16_t(data[2 * i] | (data[2 * i + 1] << 8));
                pcm[i] = float(value) / 32768.0f;
            } else {
                // Eight-bit samples are unsigned, silence at 128, as in WAV files.
                pcm[i] = (float(data[i]) - 128.0f) / 128.0f;
            }
        }
        const auto* planes = reinterpret_cast<const std::uint8_t*>(pcm.data());
        resampler.push(&planes, int(samples) / channels, AV_SAMPLE_FMT_FLT, channels, encoding.rate, out);
    }

    // libavcodec's readers may look a little past the end of what they are
    // given: every buffer handed to them ends in zeroed padding.
    static void copyPadded(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& to)
    {
        to.assign(data, data + size);
        to.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    }

    void sendPacket(const std::uint8_t* data, std::size_t size, std::vector<float>& out)
    {
        copyPadded(data, size, packetBytes);
        packet->data = packetBytes.data();
        packet->size = int(size);
        // A packet the codec refuses is damage: it is passed over.
        if (avcodec_send_packet(context.get(), size ? packet.get() : nullptr) < 0)
            return;
        receive(out);
    }

    void receive(std::vector<float>& out)
    {
        while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
            inputRate = frame->sample_rate;
            resampler.push(frame->extended_data, frame->nb_samples, frame->format, frame->ch_layout.nb_channels,
                           frame->sample_rate, out);
            av_frame_unref(frame.get());
        }
    }

    void decodeCodec(std::span<const std::uint8_t> data, std::vector<float>& out)
    {
        if (parser) {
            // MP3 frames are found by their headers; the parser keeps a frame
            // cut by the end of a block until the next block completes it.
            copyPadded(data.data(), data.size(), parserInput);
            const std::uint8_t* cursor = parserInput.data();
            std::size_t left = data.size();
            while (left > 0) {
                std::uint8_t* frameData = nullptr;
                int frameSize = 0;
                const int used = av_parser_parse2(parser.get(), context.get(), &frameData, &frameSize, cursor,
                                                  int(left), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
                if (used < 0)
                    return;
                cursor += used;
                left -= std::size_t(used);
                if (frameSize > 0)
                    sendPacket(frameData, std::size_t(frameSize), out);
                else if (used == 0)
                    return;
            }
            return;
        }
        if (codecFor(encoding.format) == AV_CODEC_ID_NELLYMOSER) {
            pending.insert(pending.end(), data.begin(), data.end());
            std::size_t offset = 0;
            for (; offset + nellymoserBlock <= pending.size(); offset += nellymoserBlock)
                sendPacket(pending.data() + offset, nellymoserBlock, out);
            pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(offset));
            return;
        }
        if (!data.empty())
            sendPacket(data.data(), data.size(), out);
    }
};

SoundDecoder::SoundDecoder(const model::SoundEncoding& encoding, int outputRate, io::Diagnostics& diagnostics)
    : m_codec(std::make_unique<Codec>(encoding, outputRate))
{
    // libavcodec would print its complaints about damaged data to standard
    // error; the engine speaks only through its diagnostics.
    av_log_set_level(AV_LOG_QUIET);
    Codec& c = *m_codec;
    const auto [rate, channels] = codecInput(encoding);
    c.inputRate = rate;
    if (isPcm(encoding.format)) {
        c.usable = true;
        return;
    }
    const AVCodecID id = codecFor(encoding.format);
    const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
    // A Speex block packs all the codec frames of its SWF frame into one bit
    // stream; libspeex's decoder reads on through them, the built-in one
    // stops after the first.
    if (id == AV_CODEC_ID_SPEEX) {
        if (const AVCodec* speex = avcodec_find_decoder_by_name("libspeex"))
            codec = speex;
    }
    if (!codec) {
        diagnostics.report("sound", formatName(encoding.format) + " sound cannot be decoded here; it stays silent");
        return;
    }
    if (!c.open(codec, rate, channels, {})) {
        diagnostics.report("sound", formatName(encoding.format) + " decoder failed to open; the sound stays silent");
        return;
    }
    if (id == AV_CODEC_ID_MP3)
        c.parser.reset(av_parser_init(id));
    c.usable = true;
}

SoundDecoder::SoundDecoder(const timeline::MediaSoundFormat& format, int outputRate, io::Diagnostics& diagnostics)
    : m_codec(std::make_unique<Codec>(model::SoundEncoding{}, outputRate))
{
    av_log_set_level(AV_LOG_QUIET);
    Codec& c = *m_codec;
    c.wholePackets = true;
    c.inputRate = format.sampleRate;
    const auto id = static_cast<AVCodecID>(format.codecId);
    const AVCodec* codec = avcodec_find_decoder(id);
    const std::string name = avcodec_get_name(id);
    if (!codec || format.channels <= 0) {
        diagnostics.report("sound", "a video file's " + name + " sound cannot be decoded here; it stays silent");
        return;
    }
    if (!c.open(codec, format.sampleRate, format.channels, format.extraData)) {
        diagnostics.report("sound", "a video file's " + name + " decoder failed to open; the sound stays silent");
        return;
    }
    c.usable = true;
}

SoundDecoder::~SoundDecoder() = default;

bool SoundDecoder::usable() const
{
    return m_codec->usable;
}

int SoundDecoder::inputRate() const
{
    return m_codec->inputRate;
}

void SoundDecoder::decode(std::span<const std::uint8_t> data, std::vector<float>& out)
{
    if (!m_codec->usable)
        return;
    if (m_codec->wholePackets) {
        if (!data.empty())
            m_codec->sendPacket(data.data(), data.size(), out);
        return;
    }
    if (isPcm(m_codec->encoding.format))
        m_codec->decodePcm(data, out);
    else
        m_codec->decodeCodec(data, out);
}

void SoundDecoder::flush(std::vector<float>& out)
{
    Codec& c = *m_codec;
    if (!c.usable)
        return;
    if (c.context) {
        if (c.parser) {
            // Whatever frame the parser still holds comes out on an empty call.
            std::uint8_t* frameData = nullptr;
            int frameSize = 0;
            av_parser_parse2(c.parser.get(), c.context.get(), &frameData, &frameSize, nullptr, 0, AV_NOPTS_VALUE,
                             AV_NOPTS_VALUE, 0);
            if (frameSize > 0)
                c.sendPacket(frameData, std::size_t(frameSize), out);
        }
        c.sendPacket(nullptr, 0, out);
    }
    c.resampler.flush(out);
}

} // namespace engine::audio
