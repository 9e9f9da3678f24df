#pragma once

// What scripts reach of video files played beside the movie (NetStream and
// Video objects): the files are opened, decoded and timed on the other side
// of this seam (engine/video), which the stage wires to the script host.

#include <QSize>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine::timeline {

// One script stream for its whole life; 0 is no stream.
using MediaStreamId = std::uint32_t;

// What the container says about a file, for onMetaData.
struct MediaInfo {
    double duration = 0; // seconds; 0 when unknown
    int width = 0;
    int height = 0;
    double frameRate = 0;
    bool hasVideo = false;
    bool hasAudio = false;
};

// The status changes a stream reports, in the order they happened.
enum class MediaStatus {
    PlayStart,
    MetaData,
    BufferFull,
    BufferFlush,
    BufferEmpty,
    PlayStop,
    SeekNotify,
    StreamNotFound,
    FileStructureInvalid,
    SeekInvalidTime,
};

struct MediaEvent {
    MediaStreamId stream = 0;
    MediaStatus status = MediaStatus::PlayStart;
};

class MediaStreams {
public:
    virtual ~MediaStreams() = default;

    virtual MediaStreamId createStream() = 0;
    // Plays the file at 'path' (already checked to lie beside the movie)
    // from its start; an empty path reports StreamNotFound, a file that is
    // not playable media FileStructureInvalid. Whatever the stream played before stops.
    virtual void play(MediaStreamId stream, const std::string& path) = 0;
    virtual void pause(MediaStreamId stream, bool paused) = 0;
    virtual bool isPaused(MediaStreamId stream) const = 0;
    virtual void seek(MediaStreamId stream, double seconds) = 0;
    // Stops playing and lets the file go; the stream may play again.
    virtual void close(MediaStreamId stream) = 0;
    // The playhead in seconds from the start of the file.
    virtual double time(MediaStreamId stream) const = 0;
    virtual std::uint64_t bytesLoaded(MediaStreamId stream) const = 0;
    virtual std::uint64_t bytesTotal(MediaStreamId stream) const = 0;
    virtual std::optional<MediaInfo> info(MediaStreamId stream) const = 0;
    // Every status change since the last call, oldest first.
    virtual std::vector<MediaEvent> takeEvents() = 0;

    // Video objects, by the serial of their instance: the attached stream's
    // picture replaces what the video character shows (0 detaches).
    virtual void attachVideo(std::uint32_t instanceSerial, MediaStreamId stream) = 0;
    // Drops the picture shown until the stream shows its next one.
    virtual void clearVideo(std::uint32_t instanceSerial) = 0;
    // The size of the decoded picture the object shows; empty without one.
    virtual QSize videoSize(std::uint32_t instanceSerial) const = 0;
    virtual void setVideoSmoothing(std::uint32_t instanceSerial, bool smoothing) = 0;
};

} // namespace engine::timeline
