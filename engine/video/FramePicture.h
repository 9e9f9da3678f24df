#pragma once

#include <QImage>

#include <memory>

struct AVFrame;
struct SwsContext;

namespace engine::video {

// libavcodec's decoded frames as premultiplied ARGB pictures: the one
// conversion both embedded streams and video files go through.
class FramePicture {
public:
    // libavcodec and swscale refuse larger pictures anyway; this keeps a
    // hostile stream from asking for a gigabyte of pixels.
    static constexpr int MaxSide = 4096;

    FramePicture();
    ~FramePicture();
    FramePicture(const FramePicture&) = delete;
    FramePicture& operator=(const FramePicture&) = delete;

    // The frame cropped to 'width' x 'height' at most (0: no crop); null
    // when the frame has no sensible size or the format cannot be converted.
    QImage convert(const AVFrame& frame, int width = 0, int height = 0);

private:
    struct Deleter {
        void operator()(SwsContext* p) const;
    };
    std::unique_ptr<SwsContext, Deleter> scaler_;
};

// libavcodec and libavformat log damaged input to standard error, which the
// engine leaves to its callers; damage shows as the last good picture
// instead. The setting is the library's own process-wide one.
void quietCodecLogs();

} // namespace engine::video
