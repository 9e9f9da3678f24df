#pragma once

#include "timeline/MediaStreams.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct AVStream;

namespace engine::video {

// A video file read by the system's libavformat. The container is told by
// its content, never by the file's name (files named ".flv" are often MP4),
// and the library reads only through this object: it opens no other file
// and no network address on the file's behalf.
class MediaFile {
public:
    // Null when the file cannot be read or holds no stream this player
    // plays; 'problem' then says why.
    static std::unique_ptr<MediaFile> open(const std::string& path, std::string& problem);
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    // The chosen streams' indexes, -1 when absent.
    int videoIndex() const { return videoIndex_; }
    int audioIndex() const { return audioIndex_; }
    const AVStream* stream(int index) const;
    timeline::MediaInfo info() const { return info_; }

    enum class Read { Packet, End, Damaged };
    // The next packet in file order. A file cut short or damaged ends there.
    Read read(AVPacket& packet);
    // Moves reading to the key frame at or before 'seconds' (or the first
    // one after, when there is none before).
    bool seek(double seconds);
    // A time stamp of stream 'index' in seconds from the start of the file.
    double seconds(int index, std::int64_t timestamp) const;

    std::uint64_t size() const { return size_; }
    std::uint64_t furthestRead() const { return furthest_; }

private:
    MediaFile() = default;
    static int readBytes(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seekBytes(void* opaque, std::int64_t offset, int whence);

    struct Deleter {
        void operator()(AVFormatContext* p) const;
        void operator()(AVIOContext* p) const;
        void operator()(std::FILE* p) const;
    };
    std::unique_ptr<std::FILE, Deleter> file_;
    std::unique_ptr<AVIOContext, Deleter> io_;
    std::unique_ptr<AVFormatContext, Deleter> format_;
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    double startSeconds_ = 0; // the container's first time stamp
    timeline::MediaInfo info_;
    std::uint64_t size_ = 0;
    std::uint64_t furthest_ = 0;
};

} // namespace engine::video
