#pragma once

#include "FramePicture.h"
#include "MediaFile.h"
#include "io/Diagnostics.h"
#include "timeline/MediaSoundSink.h"
#include "timeline/MediaStreams.h"

#include <QImage>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace engine::video {

// One script stream playing a video file: the file read ahead, its pictures
// decoded when their time comes, its sound handed to the sound sink, and
// the status changes a script hears.
//
// The clock: while the sink plays the file's sound, the playhead is where
// the sound is; otherwise (no sound, no device, a headless run) it moves by
// the time each advance() is given. Pictures decode on the caller's thread,
// one packet after another, and only the last picture due at an advance is
// converted for drawing.
class FilePlayback {
public:
    FilePlayback(timeline::MediaStreamId id, timeline::MediaSoundSink* sound, io::Diagnostics* diagnostics);
    ~FilePlayback();
    FilePlayback(const FilePlayback&) = delete;
    FilePlayback& operator=(const FilePlayback&) = delete;

    using Events = std::vector<timeline::MediaEvent>;

    void play(const std::string& path, Events& events);
    void close();
    void pause(bool paused);
    bool isPaused() const { return paused_; }
    void seek(double seconds, Events& events);
    // Moves the playhead ('seconds' of outside time passed) and decodes the
    // picture due there.
    void advance(double seconds, Events& events);

    double time() const { return time_; }
    // Whether pictures are coming: a file open, neither paused nor at its end.
    bool isRunning() const { return file_ && !stopped_ && !paused_; }
    std::uint64_t bytesLoaded() const { return file_ ? file_->furthestRead() : 0; }
    std::uint64_t bytesTotal() const { return file_ ? file_->size() : 0; }
    std::optional<timeline::MediaInfo> info() const;

    // The picture shown now; null before the first one.
    const QImage& picture() const { return picture_; }
    // Counts the pictures shown, so viewers can tell a new one.
    std::uint64_t pictureNumber() const { return pictureNumber_; }

private:
    struct Deleter {
        void operator()(AVCodecContext* p) const;
        void operator()(AVFrame* p) const;
        void operator()(AVPacket* p) const;
    };
    using PacketPointer = std::unique_ptr<AVPacket, Deleter>;

    bool openVideoDecoder();
    void startSound(double at);
    std::optional<double> soundClock();
    void readAhead();
    void reportEnd(MediaFile::Read read);
    void decodeDue();
    bool finished();
    void report(const std::string& message);
    void reset();

    timeline::MediaStreamId id_;
    timeline::MediaSoundSink* sound_;
    io::Diagnostics* diagnostics_;
    std::string name_; // the file's name, for diagnostics

    std::unique_ptr<MediaFile> file_;
    std::unique_ptr<AVCodecContext, Deleter> video_;
    std::unique_ptr<AVFrame, Deleter> shown_;   // the last frame due
    std::unique_ptr<AVFrame, Deleter> waiting_; // decoded, not yet due
    bool hasWaiting_ = false;
    std::deque<PacketPointer> videoPackets_;
    double lastQueued_ = 0; // the time of the newest queued video packet
    double lastRead_ = 0;   // the latest packet time read so far
    FramePicture converter_;
    QImage picture_;
    std::uint64_t pictureNumber_ = 0;
    double shownAt_ = 0; // the shown picture's time

    bool stopped_ = true;  // nothing plays: never started, closed or at the end
    bool paused_ = false;
    bool fileEnded_ = false;
    bool decoderFlushed_ = false;
    bool decoderDone_ = false;
    bool bufferFull_ = false;
    bool soundStarted_ = false;
    double soundBase_ = 0; // where the sound started, in file time
    double time_ = 0;
};

} // namespace engine::video
