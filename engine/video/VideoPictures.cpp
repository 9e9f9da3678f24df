/*
 * Keeps one StreamPlayback per stream, made the first time the stream is drawn and keyed by the
 * stream's address, and turns a frame number into a packet index and then into a picture through
 * the cache that all streams share. After each picture, a playback that holds a decoder moves to
 * the front of recentlyDecoded_, and the one at the back loses its decoder once the list grows
 * past maxDecoders_. releaseUnused() drops the playbacks and cached pictures of streams that no
 * one else still holds.
 */
#include "VideoPictures.h"

#include <algorithm>
#include <string>

namespace engine::video {

// A maxDecoders of 0 is raised to 1, so the stream drawn last always keeps its decoder.
VideoPictures::VideoPictures(io::Diagnostics* diagnostics, std::size_t pictureBudgetBytes, std::size_t maxDecoders)
    : diagnostics_(diagnostics), cache_(pictureBudgetBytes), maxDecoders_(std::max<std::size_t>(1, maxDecoders))
{
}

StreamPlayback& VideoPictures::playbackOf(const std::shared_ptr<const model::VideoStream>& stream)
{
    // operator[] inserts a null entry for a new stream. The raw key stays valid because the
    // playback holds the stream's shared_ptr.
    auto& playback = playbacks_[stream.get()];
    if (!playback)
        playback = std::make_unique<StreamPlayback>(stream);
    return *playback;
}

QImage VideoPictures::pictureAt(const std::shared_ptr<const model::VideoStream>& stream, int frameNumber)
{
    if (!stream)
        return {};
    const int packetIndex = stream->packetIndexAt(frameNumber);
    if (packetIndex < 0)
        return {};
    StreamPlayback& playback = playbackOf(stream);
    QImage picture = playback.pictureAt(packetIndex, cache_);

    if (!playback.problem().empty()) {
        // Reports are kept per codec number, not per stream, so a second stream with the same
        // failing codec gets no report.
        if (reportedCodecs_.insert(stream->codec).second && diagnostics_)
            diagnostics_->report("video", "video stream " + std::to_string(stream->id) + ": " + playback.problem());
        return {};
    }
    if (playback.hasDecoder()) {
        recentlyDecoded_.remove(&playback);
        recentlyDecoded_.push_front(&playback);
        // With 8 decoders allowed, drawing a ninth stream makes the list 9 long, and the least
        // recently drawn stream drops its decoder. Its cached pictures stay, so it decodes again
        // only on a cache miss.
        while (recentlyDecoded_.size() > maxDecoders_) {
            recentlyDecoded_.back()->dropDecoder();
            recentlyDecoded_.pop_back();
        }
    }
    return picture;
}

void VideoPictures::releaseUnused()
{
    for (auto it = playbacks_.begin(); it != playbacks_.end();) {
        if (it->second->streamHeldElsewhere()) {
            ++it;
            continue;
        }
        // Forgetting the cache entries and removing the list entry must come before erase, because
        // erase frees the playback and may drop the last reference to the stream that the key
        // points to.
        cache_.forget(it->first);
        recentlyDecoded_.remove(it->second.get());
        it = playbacks_.erase(it);
    }
}

std::size_t VideoPictures::packetsDecoded() const
{
    std::size_t total = 0;
    for (const auto& [stream, playback] : playbacks_)
        total += playback->packetsDecoded();
    return total;
}

} // namespace engine::video
