#pragma once

#include "FramePicture.h"
#include "model/VideoStream.h"

#include <QImage>

#include <memory>
#include <span>
#include <string>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace engine::video {

// One stream's packets turned into pictures by the system's libavcodec. The
// decoder keeps the state between packets that inter frames build on; after
// reset() the next packet should be a key frame.
class VideoDecoder {
public:
    // Null when the codec number is unknown or the library lacks the codec;
    // 'problem' then says why.
    static std::unique_ptr<VideoDecoder> create(const model::VideoStream& stream, std::string& problem);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Feeds one packet. On success and with 'picture' given, that receives
    // the picture after this packet as premultiplied ARGB (the stream's
    // declared size at most); without it the packet only advances the
    // decoder, which spares the colour conversion. False when the packet
    // could not be decoded: the caller keeps the last good picture.
    bool decode(std::span<const std::uint8_t> packet, QImage* picture);
    void reset();

private:
    VideoDecoder() = default;

    struct Deleter {
        void operator()(AVCodecContext* p) const;
        void operator()(AVFrame* p) const;
        void operator()(AVPacket* p) const;
    };
    std::unique_ptr<AVCodecContext, Deleter> context_;
    std::unique_ptr<AVFrame, Deleter> frame_;
    std::unique_ptr<AVPacket, Deleter> packet_;
    FramePicture picture_;
    int width_ = 0;  // the stream's declared size; 0 takes the coded size
    int height_ = 0;
};

// Whether decoding can start at this packet, read from the codec's own frame
// header without decoding. A packet too short to tell is not a key frame.
bool isKeyFrame(std::uint8_t codec, std::span<const std::uint8_t> packet);

} // namespace engine::video
