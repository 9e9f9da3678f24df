#pragma once

#include "model/VideoStream.h"

#include <QImage>

#include <memory>

namespace engine::render {

// Where drawing gets the pictures of video streams. The decoders behind it
// live beside the stage (engine/video); drawing only asks.
class VideoFrameSource {
public:
    virtual ~VideoFrameSource() = default;
    // The picture 'stream' shows at one of its frame numbers (a placement's
    // ratio); null when it shows nothing.
    virtual QImage pictureAt(const std::shared_ptr<const model::VideoStream>& stream, int frameNumber) = 0;
};

} // namespace engine::render
