#pragma once

#include "model/VideoStream.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>

namespace engine::render {

// Where drawing gets the pictures of video streams. The decoders behind it
// live beside the stage (engine/video); drawing only asks.
class VideoFrameSource {
public:
    virtual ~VideoFrameSource() = default;
    // The picture 'stream' shows at one of its frame numbers (a placement's
    // ratio); null when it shows nothing.
    virtual QImage pictureAt(const std::shared_ptr<const model::VideoStream>& stream, int frameNumber) = 0;

    // What a script attached to one video object (a video file's stream)
    // shows in place of the character's own frames; none while nothing is
    // attached. A null picture shows nothing.
    struct Attached {
        QImage picture;
        bool smoothing = false;
    };
    virtual std::optional<Attached> attachedPicture(std::uint32_t instanceSerial)
    {
        (void)instanceSerial;
        return std::nullopt;
    }
    // The player let go of movies: what is kept for their streams goes.
    virtual void releaseUnused() {}
};

} // namespace engine::render
