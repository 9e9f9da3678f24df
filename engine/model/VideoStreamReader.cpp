/*
 * Reads DefineVideoStream heads and gathers VideoFrame packets into their streams. A stream must
 * be added to the collector before the frames that name it. Each frame's body is appended to its
 * stream, and finish then sorts each stream's packets, keeps the first of each frame number and
 * empties the collector's map.
 */
#include "VideoStreamReader.h"

#include "ProblemLog.h"

#include <algorithm>

namespace engine::model {

std::shared_ptr<VideoStream> readVideoStream(io::ByteReader& in, ProblemLog& problems)
{
    auto stream = std::make_shared<VideoStream>(in.u16());
    stream->declaredFrameCount = in.u16();
    stream->width = in.u16();
    stream->height = in.u16();
    const std::uint8_t flags = in.u8();
    // Bits 1 to 3 are the deblocking level and bit 0 is smoothing; flags 0x05 give deblocking 2
    // with smoothing.
    stream->deblocking = (flags >> 1) & 0x07;
    stream->smoothing = flags & 0x01;
    stream->codec = in.u8();
    if (in.overrun()) {
        problems.add("video stream " + std::to_string(stream->id) + " is cut short; it shows nothing");
        // Codec 0 is no VideoCodec value, so the stream counts as unusable.
        stream->codec = 0;
    }
    return stream;
}

void VideoFrameCollector::addStream(std::shared_ptr<VideoStream> stream)
{
    const auto id = stream->id;
    // emplace keeps an existing entry, so a second stream with the same id receives no frames.
    streams_.emplace(id, std::move(stream));
}

void VideoFrameCollector::addFrame(io::ByteReader& in, ProblemLog& problems, const std::string& owner)
{
    const std::uint16_t streamId = in.u16();
    const std::uint16_t frameNumber = in.u16();
    if (in.overrun()) {
        problems.add("a VideoFrame tag in " + owner + " is too short to use");
        return;
    }
    const auto it = streams_.find(streamId);
    if (it == streams_.end()) {
        problems.add("a VideoFrame tag in " + owner + " belongs to no video stream");
        return;
    }
    const auto data = in.rest();
    it->second->packets.push_back(
        {frameNumber, std::make_shared<const std::vector<std::uint8_t>>(data.begin(), data.end())});
}

void VideoFrameCollector::finish()
{
    for (auto& [id, stream] : streams_) {
        auto& packets = stream->packets;
        // The stable sort keeps file order among equal numbers, so unique then keeps the first tag
        // of each number.
        std::stable_sort(packets.begin(), packets.end(),
                         [](const VideoPacket& a, const VideoPacket& b) { return a.frameNumber < b.frameNumber; });
        packets.erase(std::unique(packets.begin(), packets.end(),
                                  [](const VideoPacket& a, const VideoPacket& b) {
                                      return a.frameNumber == b.frameNumber;
                                  }),
                      packets.end());
        packets.shrink_to_fit();
    }
    // Frames added after this find no stream and are reported.
    streams_.clear();
}

} // namespace engine::model
