// How the packets of VideoFrame tags meet libavcodec's decoders.
//
// A VideoFrame tag carries only the codec's own bitstream: none of the
// per-packet frame-type/codec byte that a video file wraps around it. Checked
// against this library and real tracks, each codec takes the bytes as follows:
//
//  2  Sorenson H.263 -> AV_CODEC_ID_FLV1. The packet starts with the picture
//     start code; picture type (intra, inter, disposable inter) is in the
//     header right after the size fields. Fed unchanged.
//  3  Screen Video -> AV_CODEC_ID_FLASHSV. Header of block and image sizes,
//     then one zlib block after another, each with a 16-bit big-endian
//     length; a length of 0 leaves the block as the previous picture had it,
//     so a packet is a key frame only when every block is present. Fed
//     unchanged.
//  4  VP6 -> AV_CODEC_ID_VP6F. The packet is the VP6 frame itself (its first
//     byte has the inter-frame bit on top). Files of video wrap it with a byte
//     of horizontal/vertical crop in front; VideoFrame tags do not (the
//     stream's declared width and height do that job), so the packet is fed
//     unchanged and the picture cropped to the declared size. This flavour
//     of the decoder gives the picture upright (checked on a real track).
//  5  VP6 with alpha -> AV_CODEC_ID_VP6A: a 24-bit big-endian offset to the
//     alpha data, the colour frame, then a second VP6 frame whose luma is the
//     alpha plane. The decoder reads the offset itself, so this packet too
//     is fed unchanged; the picture comes out with an alpha plane.
//  6  Screen Video 2 -> AV_CODEC_ID_FLASHSV2: the Screen Video header with
//     a byte of flags (palette, I-frame image), the same block lengths, and
//     each present block opening with a flags byte counted in its length.
//     Besides empty blocks, a block flagged as patching some rows of the
//     previous one or as zlib-primed by it also makes an inter frame. Fed
//     unchanged.
//
// Each codec reads the coded size from its own key frames; the declared size
// only crops. All libavcodec input gets the zero padding the library reads
// past the end of a packet.
// Deblocking: flag 1 ("off") skips the loop filter; the stronger levels
// leave the codec's own choice, as libavcodec has no per-level setting.
#include "VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <cstring>
#include <mutex>
#include <optional>

namespace engine::video {
namespace {

constexpr int MaxSide = FramePicture::MaxSide;

std::optional<AVCodecID> libraryCodec(std::uint8_t codec)
{
    switch (static_cast<model::VideoCodec>(codec)) {
    case model::VideoCodec::SorensonH263:
        return AV_CODEC_ID_FLV1;
    case model::VideoCodec::ScreenVideo:
        return AV_CODEC_ID_FLASHSV;
    case model::VideoCodec::Vp6:
        return AV_CODEC_ID_VP6F;
    case model::VideoCodec::Vp6Alpha:
        return AV_CODEC_ID_VP6A;
    case model::VideoCodec::ScreenVideo2:
        return AV_CODEC_ID_FLASHSV2;
    }
    return std::nullopt;
}

// Reads big-endian bit fields; past the end it yields zeros and remembers.
class Bits {
public:
    explicit Bits(std::span<const std::uint8_t> data) : data_(data) {}
    std::uint32_t read(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++position_) {
            const std::size_t byte = position_ / 8;
            if (byte >= data_.size()) {
                overrun_ = true;
                value <<= 1;
                continue;
            }
            value = (value << 1) | ((data_[byte] >> (7 - position_ % 8)) & 1);
        }
        return value;
    }
    void skipBytes(std::size_t count) { position_ += count * 8; }
    bool overrun() const { return overrun_ || position_ > data_.size() * 8; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t position_ = 0;
    bool overrun_ = false;
};

bool isH263KeyFrame(std::span<const std::uint8_t> packet)
{
    Bits bits(packet);
    if (bits.read(17) != 1)
        return false;
    bits.read(5); // version
    bits.read(8); // temporal reference
    switch (bits.read(3)) {
    case 0:
        bits.read(16);
        break;
    case 1:
        bits.read(32);
        break;
    default:
        break;
    }
    const std::uint32_t pictureType = bits.read(2);
    return !bits.overrun() && pictureType == 0;
}

constexpr std::uint32_t DiffBlocksFlag = 0x04;
constexpr std::uint32_t PrimedByPreviousFlag = 0x01;

// Both screen video versions: every block must be present.
bool isScreenVideoKeyFrame(std::span<const std::uint8_t> packet, bool version2)
{
    Bits bits(packet);
    const int blockWidth = (int(bits.read(4)) + 1) * 16;
    const int imageWidth = int(bits.read(12));
    const int blockHeight = (int(bits.read(4)) + 1) * 16;
    const int imageHeight = int(bits.read(12));
    if (bits.overrun() || imageWidth == 0 || imageHeight == 0)
        return false;
    if (version2) {
        bits.read(6);
        bits.read(1); // an I-frame image follows the header
        if (bits.read(1))
            return false; // palettes are rare enough to seek to the first frame
    }
    const int blocks = ((imageWidth + blockWidth - 1) / blockWidth) * ((imageHeight + blockHeight - 1) / blockHeight);
    for (int i = 0; i < blocks; ++i) {
        const std::uint32_t size = bits.read(16);
        if (bits.overrun() || size == 0)
            return false;
        // Version 2 blocks open with a flags byte; a block that patches rows
        // of the previous one or primes zlib with it needs that block.
        if (version2 && (bits.read(8) & (DiffBlocksFlag | PrimedByPreviousFlag)))
            return false;
        bits.skipBytes(version2 ? size - 1 : size);
    }
    return !bits.overrun();
}

} // namespace

bool isKeyFrame(std::uint8_t codec, std::span<const std::uint8_t> packet)
{
    switch (static_cast<model::VideoCodec>(codec)) {
    case model::VideoCodec::SorensonH263:
        return isH263KeyFrame(packet);
    case model::VideoCodec::ScreenVideo:
        return isScreenVideoKeyFrame(packet, false);
    case model::VideoCodec::ScreenVideo2:
        return isScreenVideoKeyFrame(packet, true);
    case model::VideoCodec::Vp6:
        return !packet.empty() && (packet[0] & 0x80) == 0;
    case model::VideoCodec::Vp6Alpha:
        return packet.size() > 3 && (packet[3] & 0x80) == 0;
    }
    return false;
}

void VideoDecoder::Deleter::operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
void VideoDecoder::Deleter::operator()(AVFrame* p) const { av_frame_free(&p); }
void VideoDecoder::Deleter::operator()(AVPacket* p) const { av_packet_free(&p); }

VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::create(const model::VideoStream& stream, std::string& problem)
{
    quietCodecLogs();
    const std::optional<AVCodecID> id = libraryCodec(stream.codec);
    if (!id) {
        problem = "video codec " + std::to_string(stream.codec) + " is unknown";
        return nullptr;
    }
    const AVCodec* codec = avcodec_find_decoder(*id);
    if (!codec) {
        problem = "this system's libavcodec has no decoder for video codec " + std::to_string(stream.codec);
        return nullptr;
    }
    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder);
    decoder->context_.reset(avcodec_alloc_context3(codec));
    decoder->frame_.reset(av_frame_alloc());
    decoder->packet_.reset(av_packet_alloc());
    if (!decoder->context_ || !decoder->frame_ || !decoder->packet_) {
        problem = "out of memory for a video decoder";
        return nullptr;
    }
    AVCodecContext& context = *decoder->context_;
    if (stream.width > 0 && stream.height > 0 && stream.width <= MaxSide && stream.height <= MaxSide) {
        context.width = decoder->width_ = stream.width;
        context.height = decoder->height_ = stream.height;
    }
    // The player draws on one thread and decodes a frame at a time; threads
    // would only add a frame of delay.
    context.thread_count = 1;
    if (stream.deblocking == 1)
        context.skip_loop_filter = AVDISCARD_ALL;
    if (avcodec_open2(&context, codec, nullptr) < 0) {
        problem = "libavcodec could not open its decoder for video codec " + std::to_string(stream.codec);
        return nullptr;
    }
    return decoder;
}

void VideoDecoder::reset()
{
    avcodec_flush_buffers(context_.get());
}

bool VideoDecoder::decode(std::span<const std::uint8_t> packet, QImage* picture)
{
    // An empty packet would mean "end of stream" to libavcodec.
    if (packet.empty() || packet.size() > std::size_t(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE))
        return false;
    av_packet_unref(packet_.get());
    if (av_new_packet(packet_.get(), int(packet.size())) < 0)
        return false;
    std::memcpy(packet_->data, packet.data(), packet.size());
    if (avcodec_send_packet(context_.get(), packet_.get()) < 0) {
        // A decoder that refused a packet may still hold a frame it made.
        while (avcodec_receive_frame(context_.get(), frame_.get()) == 0) {
        }
        return false;
    }
    // These decoders give one picture per packet without delay; anything
    // more is drained so that the next packet is not refused.
    bool got = false;
    while (avcodec_receive_frame(context_.get(), frame_.get()) == 0) {
        got = true;
        if (picture)
            *picture = picture_.convert(*frame_, width_, height_);
    }
    if (!got)
        return false;
    return !picture || !picture->isNull();
}

} // namespace engine::video
