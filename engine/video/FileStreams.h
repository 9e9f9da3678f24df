#pragma once

#include "FilePlayback.h"
#include "timeline/MediaStreams.h"

#include <QImage>

#include <map>
#include <memory>
#include <optional>

namespace engine::video {

// The video files a movie's scripts play, and which video objects show
// them. Owned beside the stage: scripts drive it through MediaStreams, the
// stage moves its clock, drawing asks it for the pictures of video objects.
class FileStreams final : public timeline::MediaStreams {
public:
    // 'sound' hears the files' sound and may be null (no sound).
    FileStreams(timeline::MediaSoundSink* sound, io::Diagnostics* diagnostics);
    ~FileStreams() override;

    // Outside time passed: every stream moves on and decodes what is due.
    void advance(double seconds);

    struct Picture {
        QImage image; // null: the object shows nothing
        bool smoothing = false;
    };
    // What a video object shows from its attached stream; none when no
    // stream is attached (it shows its own frames, if any).
    std::optional<Picture> pictureFor(std::uint32_t instanceSerial) const;
    // Whether any attached picture changed since the last call.
    bool takePicturesChanged();
    // Whether any stream is playing: its pictures come at their own rate,
    // whatever the movie's frame rate.
    bool anyRunning() const;

    timeline::MediaStreamId createStream() override;
    void play(timeline::MediaStreamId stream, const std::string& path) override;
    void pause(timeline::MediaStreamId stream, bool paused) override;
    bool isPaused(timeline::MediaStreamId stream) const override;
    void seek(timeline::MediaStreamId stream, double seconds) override;
    void close(timeline::MediaStreamId stream) override;
    double time(timeline::MediaStreamId stream) const override;
    std::uint64_t bytesLoaded(timeline::MediaStreamId stream) const override;
    std::uint64_t bytesTotal(timeline::MediaStreamId stream) const override;
    std::optional<timeline::MediaInfo> info(timeline::MediaStreamId stream) const override;
    std::vector<timeline::MediaEvent> takeEvents() override;

    void attachVideo(std::uint32_t instanceSerial, timeline::MediaStreamId stream) override;
    void clearVideo(std::uint32_t instanceSerial) override;
    QSize videoSize(std::uint32_t instanceSerial) const override;
    void setVideoSmoothing(std::uint32_t instanceSerial, bool smoothing) override;

private:
    struct Viewer {
        timeline::MediaStreamId stream = 0; // 0: none attached
        bool smoothing = false;
        // Cleared: shows nothing until the stream's picture number passes this.
        std::optional<std::uint64_t> clearedAt;
        std::uint64_t lastSeen = 0; // the picture number drawing last had
    };
    FilePlayback* find(timeline::MediaStreamId stream) const;
    const QImage* shownBy(const Viewer& viewer) const;

    timeline::MediaSoundSink* sound_;
    io::Diagnostics* diagnostics_;
    std::map<timeline::MediaStreamId, std::unique_ptr<FilePlayback>> streams_;
    std::map<std::uint32_t, Viewer> viewers_;
    std::vector<timeline::MediaEvent> events_;
    timeline::MediaStreamId nextId_ = 1;
    bool viewersChanged_ = false;
};

} // namespace engine::video
