/*
 * Opens a file with stdio, wraps it in a custom libavformat I/O context whose read and seek
 * callbacks go through that FILE, and probes the container from its content alone. open fills in
 * the stream indexes, the start offset and MediaInfo once. read, seek and seconds then work on the
 * open format context, with times counted from the container's first time stamp so the file starts
 * at 0. The read callback records the furthest byte offset reached, for load progress.
 */
#include "MediaFile.h"

#include "FramePicture.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cmath>

namespace engine::video {
namespace {

constexpr int IoBufferSize = 64 * 1024;

double toSeconds(std::int64_t timestamp, AVRational base)
{
    // A missing time stamp reads as 0 seconds; a pts of 90000 in base 1/90000 gives 1.0.
    return timestamp == AV_NOPTS_VALUE ? 0.0 : double(timestamp) * av_q2d(base);
}

} // namespace

void MediaFile::Deleter::operator()(AVFormatContext* p) const { avformat_close_input(&p); }
void MediaFile::Deleter::operator()(AVIOContext* p) const
{
    // The buffer is freed through the context, not through the pointer open allocated, because the
    // library may replace it while reading.
    av_freep(&p->buffer);
    avio_context_free(&p);
}
void MediaFile::Deleter::operator()(std::FILE* p) const { std::fclose(p); }

MediaFile::~MediaFile()
{
    // The format context reads through the I/O context: it goes first.
    format_.reset();
    io_.reset();
}

int MediaFile::readBytes(void* opaque, std::uint8_t* buffer, int size)
{
    auto* self = static_cast<MediaFile*>(opaque);
    // A negative size reads nothing, and zero bytes read, at the end or on an error, both report
    // end of file to the library.
    const std::size_t got = std::fread(buffer, 1, std::size_t(std::max(size, 0)), self->file_.get());
    if (got == 0)
        return AVERROR_EOF;
    // furthest_ only grows: reading 64 KiB from offset 0 and then seeking back to 0 still leaves
    // 65536.
    const auto position = std::uint64_t(ftello(self->file_.get()));
    self->furthest_ = std::max(self->furthest_, position);
    return int(got);
}

std::int64_t MediaFile::seekBytes(void* opaque, std::int64_t offset, int whence)
{
    auto* self = static_cast<MediaFile*>(opaque);
    // A size query gets the size measured at open, which is 0 when it could not be measured.
    if (whence & AVSEEK_SIZE)
        return std::int64_t(self->size_);
    whence &= ~AVSEEK_FORCE;
    if (fseeko(self->file_.get(), off_t(offset), whence) != 0)
        return -1;
    return ftello(self->file_.get());
}

std::unique_ptr<MediaFile> MediaFile::open(const std::string& path, std::string& problem)
{
    quietCodecLogs();
    std::unique_ptr<MediaFile> media(new MediaFile);
    media->file_.reset(std::fopen(path.c_str(), "rb"));
    if (!media->file_) {
        problem = "the file cannot be opened";
        return nullptr;
    }
    // The size comes from seeking to the end; if that fails it stays 0 and bytesTotal reports 0.
    if (fseeko(media->file_.get(), 0, SEEK_END) == 0) {
        media->size_ = std::uint64_t(std::max<off_t>(0, ftello(media->file_.get())));
        fseeko(media->file_.get(), 0, SEEK_SET);
    }
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(IoBufferSize));
    if (!buffer) {
        problem = "out of memory";
        return nullptr;
    }
    media->io_.reset(avio_alloc_context(buffer, IoBufferSize, 0, media.get(), &MediaFile::readBytes, nullptr,
                                        &MediaFile::seekBytes));
    if (!media->io_) {
        // Until io_ holds the buffer it belongs to this function; after that the Deleter frees it.
        av_free(buffer);
        problem = "out of memory";
        return nullptr;
    }
    AVFormatContext* format = avformat_alloc_context();
    if (!format) {
        problem = "out of memory";
        return nullptr;
    }
    format->pb = media->io_.get();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Playlists and references inside a file would make the library open
    // more files or addresses: none is allowed.
    format->protocol_whitelist = av_strdup("none");
    // No name goes in: the container is told by its content alone.
    if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) {
        problem = "not a video file this player can read";
        return nullptr; // the library freed 'format'
    }
    media->format_.reset(format);
    // From here on format_ owns the context, so each failing return closes it before io_, as the
    // destructor orders.
    if (avformat_find_stream_info(format, nullptr) < 0) {
        problem = "the file's streams cannot be read";
        return nullptr;
    }
    media->videoIndex_ = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    media->audioIndex_ = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // A missing stream comes back as a negative error code, and this clamps every such code to -1.
    media->videoIndex_ = std::max(media->videoIndex_, -1);
    media->audioIndex_ = std::max(media->audioIndex_, -1);
    if (media->videoIndex_ < 0 && media->audioIndex_ < 0) {
        problem = "the file holds neither video nor sound";
        return nullptr;
    }
    // startSeconds_ is subtracted in seconds() and added in seek(): a container starting at 1.4 s
    // reports its first packet at 0, and seek(0) aims at 1.4 s.
    if (format->start_time != AV_NOPTS_VALUE)
        media->startSeconds_ = double(format->start_time) / AV_TIME_BASE;

    timeline::MediaInfo& info = media->info_;
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        info.duration = double(format->duration) / AV_TIME_BASE;
    if (media->videoIndex_ >= 0) {
        const AVStream* video = format->streams[media->videoIndex_];
        info.hasVideo = true;
        info.width = video->codecpar->width;
        info.height = video->codecpar->height;
        // Prefers the average rate and falls back to r_frame_rate; a rate with a zero part leaves
        // frameRate unset.
        const AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
        if (rate.num > 0 && rate.den > 0)
            info.frameRate = av_q2d(rate);
    }
    info.hasAudio = media->audioIndex_ >= 0;
    return media;
}

const AVStream* MediaFile::stream(int index) const
{
    if (index < 0 || unsigned(index) >= format_->nb_streams)
        return nullptr;
    return format_->streams[index];
}

MediaFile::Read MediaFile::read(AVPacket& packet)
{
    const int result = av_read_frame(format_.get(), &packet);
    if (result == AVERROR_EOF)
        return Read::End;
    // Any other negative result, a file cut short included, is Damaged; only Read::Packet means
    // the packet was filled.
    return result < 0 ? Read::Damaged : Read::Packet;
}

bool MediaFile::seek(double seconds)
{
    AVFormatContext* format = format_.get();
    // Seeking to 2.5 s with a start of 1.4 s gives a target of 3,900,000 in AV_TIME_BASE units.
    const auto target = std::int64_t(std::llround((seconds + startSeconds_) * AV_TIME_BASE));
    // The key frame at or before the time; else the first one after it (a
    // file whose first key frame comes a little after its start); else, for
    // the start, back to the first byte.
    if (avformat_seek_file(format, -1, INT64_MIN, target, target, 0) >= 0
        || avformat_seek_file(format, -1, INT64_MIN, target, INT64_MAX, 0) >= 0)
        return true;
    // The byte fallback is tried only for times at or before the start; a later time with no key
    // frame fails.
    return seconds <= 0 && avformat_seek_file(format, -1, 0, 0, 0, AVSEEK_FLAG_BYTE) >= 0;
}

double MediaFile::seconds(int index, std::int64_t timestamp) const
{
    const AVStream* s = stream(index);
    if (!s)
        return 0;
    return toSeconds(timestamp, s->time_base) - startSeconds_;
}

} // namespace engine::video
