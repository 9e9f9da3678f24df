#pragma once

#include "render/VideoFrameSource.h"
#include "video/FileStreams.h"
#include "video/VideoPictures.h"

namespace engine {

// The stage's decoded video handed to drawing: engine/video decodes,
// engine/render draws, and neither includes the other. Video objects that
// scripts attached to a video file show the file's picture instead.
class VideoPicturesSource final : public render::VideoFrameSource {
public:
    VideoPicturesSource(io::Diagnostics* diagnostics, const video::FileStreams& files)
        : m_pictures(diagnostics), m_files(files)
    {
    }

    QImage pictureAt(const std::shared_ptr<const model::VideoStream>& stream, int frameNumber) override
    {
        return m_pictures.pictureAt(stream, frameNumber);
    }

    std::optional<Attached> attachedPicture(std::uint32_t instanceSerial) override
    {
        std::optional<video::FileStreams::Picture> shown = m_files.pictureFor(instanceSerial);
        if (!shown)
            return std::nullopt;
        return Attached{shown->image, shown->smoothing};
    }

    void releaseUnused() override { m_pictures.releaseUnused(); }

private:
    video::VideoPictures m_pictures;
    const video::FileStreams& m_files;
};

} // namespace engine
