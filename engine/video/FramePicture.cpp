/*
 * Turns a decoded libavcodec frame into a QImage through one swscale context that is kept and
 * reused between calls. Each conversion checks the frame's size, crops it, converts it to BGRA at
 * the same size with no scaling, and premultiplies only for the one format with alpha.
 * quietCodecLogs sets the library's log level once per process.
 */
#include "FramePicture.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <mutex>

namespace engine::video {

void quietCodecLogs()
{
    static std::once_flag quiet;
    // call_once makes repeated calls, from any thread, set the level only once.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}

void FramePicture::Deleter::operator()(SwsContext* p) const { sws_freeContext(p); }

FramePicture::FramePicture() = default;
FramePicture::~FramePicture() = default;

QImage FramePicture::convert(const AVFrame& frame, int cropWidth, int cropHeight)
{
    if (frame.width <= 0 || frame.height <= 0 || frame.width > MaxSide || frame.height > MaxSide)
        return {};
    // A declared size crops what codecs round up to whole blocks.
    const int width = cropWidth > 0 ? std::min(cropWidth, frame.width) : frame.width;
    const int height = cropHeight > 0 ? std::min(cropHeight, frame.height) : frame.height;
    const auto format = static_cast<AVPixelFormat>(frame.format);
    const bool hasAlpha = format == AV_PIX_FMT_YUVA420P;
    // The cached context is handed back when size and formats match and is otherwise replaced, so
    // release passes ownership in; since source and destination sizes are equal, SWS_POINT only
    // converts colour.
    scaler_.reset(sws_getCachedContext(scaler_.release(), width, height, format, width, height, AV_PIX_FMT_BGRA,
                                       SWS_POINT, nullptr, nullptr, nullptr));
    if (!scaler_)
        return {};
    // BGRA bytes are QImage's 32-bit ARGB on the little-endian machines Qt
    // and this player run on.
    QImage image(width, height, hasAlpha ? QImage::Format_ARGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    std::uint8_t* destination[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int destinationStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler_.get(), frame.data, frame.linesize, 0, height, destination, destinationStride);
    // Only YUVA420P carries alpha: it is written as straight ARGB and then premultiplied, so every
    // result ends in the same premultiplied format.
    if (hasAlpha)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

} // namespace engine::video
