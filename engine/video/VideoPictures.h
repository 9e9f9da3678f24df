#pragma once

#include "PictureCache.h"
#include "StreamPlayback.h"
#include "io/Diagnostics.h"
#include "model/VideoStream.h"

#include <QImage>

#include <cstddef>
#include <list>
#include <memory>
#include <set>
#include <unordered_map>

namespace engine::video {

// The pictures of a movie's video streams, decoded on demand for drawing.
// Render-side state: the movie stays immutable and shared, each view of it
// owns one of these.
//
// Memory is bounded twice: decoded pictures share one least-recently-used
// cache of 'pictureBudgetBytes' (64 MiB by default: about 50 pictures of
// 640x480, 170 of 368x272), and at most 'maxDecoders' streams keep a decoder
// alive (the least recently drawn gives its up).
class VideoPictures {
public:
    static constexpr std::size_t DefaultPictureBudget = std::size_t(64) << 20;
    static constexpr std::size_t DefaultMaxDecoders = 8;

    explicit VideoPictures(io::Diagnostics* diagnostics = nullptr,
                           std::size_t pictureBudgetBytes = DefaultPictureBudget,
                           std::size_t maxDecoders = DefaultMaxDecoders);

    // The picture a stream shows at one of its frame numbers (a placement's
    // ratio); null when it shows nothing. A codec the library lacks is
    // reported once per codec.
    QImage pictureAt(const std::shared_ptr<const model::VideoStream>& stream, int frameNumber);

    const PictureCache& cache() const { return cache_; }
    // Lets go of the decoders and pictures of streams that only this keeps
    // (their movie was let go): they would hold its video to the end.
    void releaseUnused();
    std::size_t playbackCount() const { return playbacks_.size(); }
    // Packets decoded so far over all streams: a measure of the work seeking
    // and playing cost.
    std::size_t packetsDecoded() const;

private:
    StreamPlayback& playbackOf(const std::shared_ptr<const model::VideoStream>& stream);

    io::Diagnostics* diagnostics_;
    PictureCache cache_;
    std::size_t maxDecoders_;
    std::unordered_map<const model::VideoStream*, std::unique_ptr<StreamPlayback>> playbacks_;
    std::list<StreamPlayback*> recentlyDecoded_; // most recent first, those holding a decoder
    std::set<int> reportedCodecs_;
};

} // namespace engine::video
