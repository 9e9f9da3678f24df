/*
 * Decodes the pictures of an embedded stream on demand by packet index, starting at the nearest
 * key frame at or before the target, or going on from the last decoded packet when moving forward
 * within the same run. Each decoded picture, or the last good one when a packet fails, goes into
 * the shared PictureCache. Once the decoder cannot be created, problem_ is set and every later
 * call returns a null picture.
 */
#include "StreamPlayback.h"

#include "PictureCache.h"

namespace engine::video {

StreamPlayback::StreamPlayback(std::shared_ptr<const model::VideoStream> stream) : stream_(std::move(stream))
{
    // One flag per packet; a packet without data never counts as a key frame.
    keyFrames_.reserve(stream_->packets.size());
    for (const model::VideoPacket& packet : stream_->packets)
        keyFrames_.push_back(packet.data && isKeyFrame(stream_->codec, *packet.data));
}

void StreamPlayback::dropDecoder()
{
    decoder_.reset();
    decodedIndex_ = -1;
    lastGood_ = {};
}

QImage StreamPlayback::pictureAt(int packetIndex, PictureCache& cache)
{
    if (packetIndex < 0 || packetIndex >= int(stream_->packets.size()) || !problem_.empty())
        return {};
    if (const QImage* cached = cache.find(stream_.get(), packetIndex))
        return *cached;
    if (!decoder_) {
        decoder_ = VideoDecoder::create(*stream_, problem_);
        if (!decoder_)
            return {};
        decodedIndex_ = -1;
    }

    int key = packetIndex;
    // Packet 0 is always a starting point, key frame or not; with keys at 0 and 10, a request for
    // 14 starts at 10.
    while (key > 0 && !keyFrames_[std::size_t(key)])
        --key;
    int start = key;
    // With key 10 and packet 12 already decoded, a request for 14 resumes at 13; a request for 11,
    // or one past a later key, resets and starts at the key.
    if (decodedIndex_ >= key && decodedIndex_ < packetIndex) {
        start = decodedIndex_ + 1;
    } else {
        decoder_->reset();
        lastGood_ = {};
    }
    for (int i = start; i <= packetIndex; ++i) {
        const auto& data = stream_->packets[std::size_t(i)].data;
        QImage picture;
        ++packetsDecoded_;
        // A missing or failed packet repeats lastGood_, which is cached under this index as well.
        if (data && decoder_->decode(*data, &picture))
            lastGood_ = std::move(picture);
        decodedIndex_ = i;
        if (!lastGood_.isNull())
            cache.insert(stream_.get(), i, lastGood_);
    }
    return lastGood_;
}

} // namespace engine::video
