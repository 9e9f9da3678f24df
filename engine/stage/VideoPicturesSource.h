#pragma once

#include "render/VideoFrameSource.h"
#include "video/VideoPictures.h"

namespace engine {

// The stage's decoded video handed to drawing: engine/video decodes,
// engine/render draws, and neither includes the other.
class VideoPicturesSource final : public render::VideoFrameSource {
public:
    explicit VideoPicturesSource(io::Diagnostics* diagnostics) : m_pictures(diagnostics) {}

    QImage pictureAt(const std::shared_ptr<const model::VideoStream>& stream, int frameNumber) override
    {
        return m_pictures.pictureAt(stream, frameNumber);
    }

private:
    video::VideoPictures m_pictures;
};

} // namespace engine
