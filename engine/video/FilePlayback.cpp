#include "FilePlayback.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace engine::video {
namespace {

using timeline::MediaStatus;

// Video packets are read this far past the playhead, so that decoders that
// hold a few frames back (B-frames) always have what they need.
constexpr double VideoReadAhead = 0.5;
constexpr std::size_t MinQueuedVideoPackets = 8;
// A file whose streams lie far apart stops filling the queue here rather
// than fill memory.
constexpr std::size_t MaxQueuedVideoPackets = 600;
// Sound is handed over this far ahead of what has been played.
constexpr double SoundReadAhead = 1.0;
// Time stamps and the sums of tick times round differently; a picture this
// close to its time is due.
constexpr double DueTolerance = 0.001;
// A file whose packets end this much before its declared length was cut.
constexpr double MissingTimeTolerated = 1.0;
// How long the last picture of a stream without a frame rate lasts.
constexpr double FallbackFrameSeconds = 1.0 / 25;

} // namespace

void FilePlayback::Deleter::operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
void FilePlayback::Deleter::operator()(AVFrame* p) const { av_frame_free(&p); }
void FilePlayback::Deleter::operator()(AVPacket* p) const { av_packet_free(&p); }

FilePlayback::FilePlayback(timeline::MediaStreamId id, timeline::MediaSoundSink* sound,
                           io::Diagnostics* diagnostics)
    : id_(id), sound_(sound), diagnostics_(diagnostics), shown_(av_frame_alloc()), waiting_(av_frame_alloc())
{
}

FilePlayback::~FilePlayback()
{
    close();
}

void FilePlayback::report(const std::string& message)
{
    if (diagnostics_)
        diagnostics_->report("video", "video file " + name_ + ": " + message);
}

std::optional<timeline::MediaInfo> FilePlayback::info() const
{
    if (!file_)
        return std::nullopt;
    return file_->info();
}

void FilePlayback::reset()
{
    videoPackets_.clear();
    hasWaiting_ = false;
    if (waiting_)
        av_frame_unref(waiting_.get());
    fileEnded_ = decoderFlushed_ = decoderDone_ = false;
    bufferFull_ = false;
    lastQueued_ = 0;
    lastRead_ = 0;
}

void FilePlayback::close()
{
    if (soundStarted_ && sound_)
        sound_->mediaSoundStop(id_);
    soundStarted_ = false;
    reset();
    video_.reset();
    file_.reset();
    stopped_ = true;
}

void FilePlayback::play(const std::string& path, Events& events)
{
    close();
    name_ = std::filesystem::path(path).filename().string();
    if (path.empty()) {
        events.push_back({id_, MediaStatus::StreamNotFound});
        return;
    }
    std::string problem;
    file_ = MediaFile::open(path, problem);
    if (!file_) {
        report(problem);
        events.push_back({id_, std::filesystem::exists(path) ? MediaStatus::FileStructureInvalid
                                                              : MediaStatus::StreamNotFound});
        return;
    }
    if (file_->videoIndex() >= 0 && !openVideoDecoder() && file_->audioIndex() < 0) {
        file_.reset();
        events.push_back({id_, MediaStatus::FileStructureInvalid});
        return;
    }
    stopped_ = false;
    paused_ = false;
    time_ = 0;
    shownAt_ = 0;
    picture_ = {};
    pictureNumber_ = 0;
    startSound(0);
    events.push_back({id_, MediaStatus::PlayStart});
    events.push_back({id_, MediaStatus::MetaData});
}

bool FilePlayback::openVideoDecoder()
{
    const AVCodecParameters& parameters = *file_->stream(file_->videoIndex())->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (!codec) {
        report(std::string("this system's libavcodec has no decoder for its video (")
               + avcodec_get_name(parameters.codec_id) + ")");
        return false;
    }
    video_.reset(avcodec_alloc_context3(codec));
    if (!video_ || avcodec_parameters_to_context(video_.get(), &parameters) < 0) {
        video_.reset();
        report("its video decoder cannot be set up");
        return false;
    }
    // One picture at a time on the caller's thread: frame threads would
    // only hold pictures back.
    video_->thread_count = 1;
    if (avcodec_open2(video_.get(), codec, nullptr) < 0) {
        video_.reset();
        report("libavcodec could not open its video decoder");
        return false;
    }
    return true;
}

void FilePlayback::startSound(double at)
{
    soundBase_ = at;
    soundStarted_ = false;
    if (!sound_ || !file_ || file_->audioIndex() < 0)
        return;
    const AVCodecParameters& parameters = *file_->stream(file_->audioIndex())->codecpar;
    timeline::MediaSoundFormat format;
    format.codecId = int(parameters.codec_id);
    format.sampleRate = parameters.sample_rate;
    format.channels = parameters.ch_layout.nb_channels;
    if (parameters.extradata && parameters.extradata_size > 0)
        format.extraData.assign(parameters.extradata, parameters.extradata + parameters.extradata_size);
    sound_->mediaSoundStart(id_, format);
    sound_->mediaSoundPaused(id_, paused_);
    soundStarted_ = true;
}

void FilePlayback::pause(bool paused)
{
    paused_ = paused;
    if (soundStarted_ && sound_)
        sound_->mediaSoundPaused(id_, paused);
}

void FilePlayback::seek(double seconds, Events& events)
{
    if (!file_)
        return;
    const double duration = file_->info().duration;
    seconds = std::max(0.0, duration > 0 ? std::min(seconds, duration) : seconds);
    if (!file_->seek(seconds)) {
        events.push_back({id_, MediaStatus::SeekInvalidTime});
        return;
    }
    if (video_)
        avcodec_flush_buffers(video_.get());
    reset();
    stopped_ = false;
    time_ = seconds;
    if (soundStarted_ && sound_)
        sound_->mediaSoundStop(id_);
    startSound(seconds);
    events.push_back({id_, MediaStatus::SeekNotify});
    // Where the seek lands is decoded now, so that a paused stream shows it.
    readAhead();
    decodeDue();
}

std::optional<double> FilePlayback::soundClock()
{
    if (!soundStarted_ || !sound_)
        return std::nullopt;
    // A sound that ran out before the pictures did, or that does not come
    // though the file was read well ahead (packets that do not decode), no
    // longer leads them.
    if (sound_->mediaSoundQueued(id_) <= 0 && (fileEnded_ || lastRead_ > time_ + SoundReadAhead))
        return std::nullopt;
    std::optional<double> played = sound_->mediaSoundPlayed(id_);
    if (!played)
        return std::nullopt;
    return soundBase_ + *played;
}

void FilePlayback::advance(double seconds, Events& events)
{
    if (!file_ || stopped_)
        return;
    if (!bufferFull_) {
        bufferFull_ = true;
        events.push_back({id_, MediaStatus::BufferFull});
    }
    if (!paused_) {
        if (std::optional<double> heard = soundClock())
            time_ = std::max(time_, *heard);
        else
            time_ += std::max(0.0, seconds);
    }
    readAhead();
    decodeDue();
    if (!paused_ && finished()) {
        const double duration = file_->info().duration;
        if (duration > 0)
            time_ = std::min(time_, duration);
        if (soundStarted_ && sound_)
            sound_->mediaSoundStop(id_);
        soundStarted_ = false;
        stopped_ = true;
        events.push_back({id_, MediaStatus::BufferFlush});
        events.push_back({id_, MediaStatus::PlayStop});
        events.push_back({id_, MediaStatus::BufferEmpty});
    }
}

void FilePlayback::readAhead()
{
    PacketPointer packet(av_packet_alloc());
    if (!packet)
        return;
    while (!fileEnded_ && videoPackets_.size() < MaxQueuedVideoPackets) {
        const bool wantVideo = video_
            && (videoPackets_.size() < MinQueuedVideoPackets || lastQueued_ <= time_ + VideoReadAhead);
        const bool wantSound = soundStarted_ && sound_->mediaSoundQueued(id_) < SoundReadAhead;
        if (!wantVideo && !wantSound)
            break;
        const MediaFile::Read read = file_->read(*packet);
        if (read != MediaFile::Read::Packet) {
            fileEnded_ = true;
            reportEnd(read);
            break;
        }
        const std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        const double at = file_->seconds(packet->stream_index, stamp);
        lastRead_ = std::max(lastRead_, at);
        if (packet->stream_index == file_->videoIndex() && video_) {
            lastQueued_ = at;
            videoPackets_.push_back(std::move(packet));
            packet.reset(av_packet_alloc());
            if (!packet)
                return;
        } else if (packet->stream_index == file_->audioIndex() && soundStarted_) {
            sound_->mediaSoundPacket(id_, std::span<const std::uint8_t>(packet->data, std::size_t(packet->size)),
                                     std::max(0.0, soundBase_ - at));
        }
        av_packet_unref(packet.get());
    }
}

void FilePlayback::reportEnd(MediaFile::Read read)
{
    // Containers that declare their length (FLV's metadata, MP4's header)
    // tell a file that was cut short from one that ends where it should.
    const double declared = file_->info().duration;
    if (read == MediaFile::Read::Damaged)
        report("damaged after byte " + std::to_string(file_->furthestRead()) + "; it plays up to there");
    else if (declared > 0 && lastRead_ < declared - MissingTimeTolerated)
        report("cut short: it ends after " + std::to_string(int(lastRead_)) + " s of the "
               + std::to_string(int(std::lround(declared))) + " s it declares");
}

void FilePlayback::decodeDue()
{
    if (!video_)
        return;
    bool changed = false;
    for (;;) {
        if (hasWaiting_) {
            const double at = file_->seconds(file_->videoIndex(), waiting_->best_effort_timestamp);
            // The first picture shows at once, whatever its time stamp says.
            if (at > time_ + DueTolerance && (pictureNumber_ > 0 || changed))
                break;
            std::swap(shown_, waiting_);
            av_frame_unref(waiting_.get());
            hasWaiting_ = false;
            shownAt_ = at;
            changed = true;
            continue;
        }
        const int received = avcodec_receive_frame(video_.get(), waiting_.get());
        if (received == 0) {
            hasWaiting_ = true;
            continue;
        }
        if (received == AVERROR_EOF) {
            decoderDone_ = true;
            break;
        }
        if (received != AVERROR(EAGAIN))
            break;
        if (!videoPackets_.empty()) {
            PacketPointer next = std::move(videoPackets_.front());
            videoPackets_.pop_front();
            // A packet the decoder refuses is damage: the next ones go on.
            avcodec_send_packet(video_.get(), next.get());
            continue;
        }
        if (fileEnded_ && !decoderFlushed_) {
            decoderFlushed_ = true;
            avcodec_send_packet(video_.get(), nullptr);
            continue;
        }
        break;
    }
    if (changed) {
        QImage picture = converter_.convert(*shown_);
        if (!picture.isNull()) {
            picture_ = std::move(picture);
            ++pictureNumber_;
        }
    }
}

bool FilePlayback::finished()
{
    if (!fileEnded_)
        return false;
    if (video_ && (!decoderDone_ || hasWaiting_))
        return false;
    if (soundStarted_ && sound_->mediaSoundQueued(id_) > 0 && sound_->mediaSoundPlayed(id_))
        return false;
    if (video_) {
        const double frameRate = file_->info().frameRate;
        return time_ >= shownAt_ + (frameRate > 0 ? 1.0 / frameRate : FallbackFrameSeconds);
    }
    // Sound alone, unheard: its length in time.
    return time_ >= file_->info().duration;
}

} // namespace engine::video
