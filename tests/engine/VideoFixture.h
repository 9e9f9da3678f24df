#pragma once

// Video fixtures: pictures encoded with the system's libavcodec encoders and
// movies that carry them in DefineVideoStream and VideoFrame tags.

#include "SwfWriter.h"
#include "VideoTags.h"
#include "io/TagCode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QImage>

#include <memory>
#include <stdexcept>
#include <vector>

namespace florvane::test {

struct EncodedPacket {
    std::vector<std::uint8_t> data;
    bool key = false; // as the encoder flagged it
};

// A picture of two halves, so that a flipped or shifted decode shows.
struct TwoToned {
    Color top;
    Color bottom;
};

inline QImage twoTonedImage(int width, int height, const TwoToned& colours)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const Color c = y < height / 2 ? colours.top : colours.bottom;
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(c.r, c.g, c.b));
    }
    return image;
}

// Encodes one picture per entry with libavcodec; a key frame every 'gop'.
// Throws when the library has no such encoder.
inline std::vector<EncodedPacket> encodePictures(AVCodecID codecId, int width, int height,
                                                 const std::vector<TwoToned>& pictures, int gop)
{
    const AVCodec* codec = avcodec_find_encoder(codecId);
    if (!codec)
        throw std::runtime_error("no encoder");
    auto freeContext = [](AVCodecContext* c) { avcodec_free_context(&c); };
    std::unique_ptr<AVCodecContext, decltype(freeContext)> context(avcodec_alloc_context3(codec), freeContext);
    const AVPixelFormat format = codecId == AV_CODEC_ID_FLV1 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGR24;
    context->width = width;
    context->height = height;
    context->pix_fmt = format;
    context->time_base = {1, 15};
    context->gop_size = gop;
    context->bit_rate = 2'000'000;
    context->max_b_frames = 0;
    // Every picture here is a "scene change"; key frames come from 'gop' only.
    av_opt_set_int(context.get(), "sc_threshold", 1'000'000'000, AV_OPT_SEARCH_CHILDREN);
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        throw std::runtime_error("encoder refused to open");

    auto freeFrame = [](AVFrame* f) { av_frame_free(&f); };
    std::unique_ptr<AVFrame, decltype(freeFrame)> frame(av_frame_alloc(), freeFrame);
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        throw std::runtime_error("no frame buffer");
    auto freeScaler = [](SwsContext* s) { sws_freeContext(s); };
    std::unique_ptr<SwsContext, decltype(freeScaler)> scaler(
        sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, format, SWS_POINT, nullptr, nullptr, nullptr),
        freeScaler);
    auto freePacket = [](AVPacket* p) { av_packet_free(&p); };
    std::unique_ptr<AVPacket, decltype(freePacket)> packet(av_packet_alloc(), freePacket);

    std::vector<EncodedPacket> out;
    auto drain = [&] {
        while (avcodec_receive_packet(context.get(), packet.get()) == 0) {
            out.push_back({std::vector<std::uint8_t>(packet->data, packet->data + packet->size),
                           (packet->flags & AV_PKT_FLAG_KEY) != 0});
            av_packet_unref(packet.get());
        }
    };
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const QImage source = twoTonedImage(width, height, pictures[i]).convertToFormat(QImage::Format_ARGB32);
        if (av_frame_make_writable(frame.get()) < 0)
            throw std::runtime_error("frame not writable");
        const std::uint8_t* sourcePlanes[4] = {source.constBits(), nullptr, nullptr, nullptr};
        const int sourceStrides[4] = {int(source.bytesPerLine()), 0, 0, 0};
        sws_scale(scaler.get(), sourcePlanes, sourceStrides, 0, height, frame->data, frame->linesize);
        frame->pts = std::int64_t(i);
        frame->pict_type = i % std::size_t(gop) == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (avcodec_send_frame(context.get(), frame.get()) < 0)
            throw std::runtime_error("encoder refused a frame");
        drain();
    }
    avcodec_send_frame(context.get(), nullptr);
    drain();
    return out;
}

// Screen video packets (version 1) with every block that repeats the same
// block of the packet before emptied, as an encoder that sends only changes
// does, and flagged as key frames only when no block is empty (libavcodec's
// encoder empties unchanged blocks itself but flags every packet as key).
// The first packet of each group of 'gop' stays whole.
inline std::vector<EncodedPacket> screenVideoChangesOnly(const std::vector<EncodedPacket>& packets, int gop)
{
    auto blocksOf = [](const std::vector<std::uint8_t>& p) {
        std::vector<std::vector<std::uint8_t>> blocks;
        const int blockWidth = ((p[0] >> 4) + 1) * 16;
        const int width = ((p[0] & 0x0f) << 8) | p[1];
        const int blockHeight = ((p[2] >> 4) + 1) * 16;
        const int height = ((p[2] & 0x0f) << 8) | p[3];
        const int count = ((width + blockWidth - 1) / blockWidth) * ((height + blockHeight - 1) / blockHeight);
        std::size_t at = 4;
        for (int i = 0; i < count; ++i) {
            const std::size_t size = std::size_t(p.at(at) << 8 | p.at(at + 1));
            blocks.emplace_back(p.begin() + long(at + 2), p.begin() + long(at + 2 + size));
            at += 2 + size;
        }
        return blocks;
    };
    std::vector<EncodedPacket> out;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const auto& packet = packets[i].data;
        if (i % std::size_t(gop) == 0) {
            out.push_back({packet, true});
            continue;
        }
        const auto blocks = blocksOf(packet);
        const auto before = blocksOf(packets[i - 1].data);
        EncodedPacket changes{{packet.begin(), packet.begin() + 4}, true};
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const bool same = b < before.size() && blocks[b] == before[b];
            const auto& kept = same ? std::vector<std::uint8_t>{} : blocks[b];
            changes.data.push_back(std::uint8_t(kept.size() >> 8));
            changes.data.push_back(std::uint8_t(kept.size()));
            changes.data.insert(changes.data.end(), kept.begin(), kept.end());
            changes.key = changes.key && !kept.empty();
        }
        out.push_back(std::move(changes));
    }
    return out;
}

struct VideoMovieOptions {
    int codec = 2;
    int width = 160; // declared, pixels
    int height = 128;
    bool smoothing = false;
    QTransform matrix; // of the placement, twips
    bool inSprite = false; // the stream's tags in a sprite placed on the one frame of the movie
};

// One video stream (id 1) at depth 1, a frame of the movie (or of the
// sprite) per packet with a VideoFrame tag and a ratio move to its number.
// The stage is the declared video size.
inline QByteArray videoMovie(const std::vector<std::vector<std::uint8_t>>& packets, const VideoMovieOptions& o)
{
    SwfWriter movie(8, o.width, o.height, 15);
    movie.rawTag(engine::io::code(engine::io::TagCode::DefineVideoStream),
                 defineVideoStreamBody(1, int(packets.size()), o.width, o.height, 0, o.smoothing, o.codec));
    TagList frames;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        frames.rawTag(engine::io::code(engine::io::TagCode::VideoFrame), videoFrameBody(1, int(i), packets[i]),
                      true);
        Placement p;
        p.depth = 1;
        p.ratio = std::uint16_t(i);
        if (i == 0) {
            p.character = 1;
            p.matrix = o.matrix;
        } else {
            p.move = true;
        }
        frames.place(p);
        frames.showFrame();
    }
    frames.end();
    if (o.inSprite) {
        movie.defineSprite(2, frames);
        Placement p;
        p.character = 2;
        movie.place(p);
        movie.showFrame();
        movie.end();
    } else {
        movie.rawBytes(frames.bytes());
        movie.setDeclaredFrameCount(int(packets.size()));
    }
    return movie.toBytes();
}

inline std::vector<std::vector<std::uint8_t>> packetBytes(const std::vector<EncodedPacket>& packets)
{
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& p : packets)
        out.push_back(p.data);
    return out;
}

} // namespace florvane::test
