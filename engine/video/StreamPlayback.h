#pragma once

#include "VideoDecoder.h"
#include "model/VideoStream.h"

#include <QImage>

#include <memory>
#include <vector>

namespace engine::video {

class PictureCache;

// Render-side state of one video stream: its decoder, where that decoder
// stands, and where decoding may start. Pictures go to a cache shared by all
// streams.
//
// Showing packet t: a cached picture is used as it is. Otherwise, when the
// decoder stands before t with no key frame in between, it goes on from
// there (so playing forward decodes each packet once); else it restarts at
// the last key frame at or before t. Every picture decoded on the way is
// cached, so stepping back through what was just decoded costs nothing.
class StreamPlayback {
public:
    explicit StreamPlayback(std::shared_ptr<const model::VideoStream> stream);

    // The picture of the packet at 'packetIndex' (see
    // VideoStream::packetIndexAt); null when nothing decodes up to there.
    QImage pictureAt(int packetIndex, PictureCache& cache);

    // Frees the decoder; the next picture not in the cache makes a new one.
    void dropDecoder();
    bool hasDecoder() const { return decoder_ != nullptr; }
    const model::VideoStream& stream() const { return *stream_; }
    // Whether anything besides this playback keeps the stream alive.
    bool streamHeldElsewhere() const { return stream_.use_count() > 1; }
    // Set when the decoder could not be made; the stream then shows nothing.
    const std::string& problem() const { return problem_; }
    // Packets given to a decoder so far, for the player's statistics.
    std::size_t packetsDecoded() const { return packetsDecoded_; }

private:
    std::shared_ptr<const model::VideoStream> stream_;
    std::vector<bool> keyFrames_; // by packet index
    std::unique_ptr<VideoDecoder> decoder_;
    std::string problem_;
    int decodedIndex_ = -1; // the last packet the decoder took
    QImage lastGood_;       // the picture after that packet
    std::size_t packetsDecoded_ = 0;
};

} // namespace engine::video
