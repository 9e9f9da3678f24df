#pragma once

#include "VideoStream.h"
#include "io/ByteReader.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace engine::model {

class ProblemLog;

// DefineVideoStream, after which the stream has no packets yet.
std::shared_ptr<VideoStream> readVideoStream(io::ByteReader& in, ProblemLog& problems);

// Gathers VideoFrame tags into their streams while a movie loads. Streams are
// held here as writable until finish() puts their packets in order.
class VideoFrameCollector {
public:
    void addStream(std::shared_ptr<VideoStream> stream);
    // One VideoFrame tag body; 'owner' names the timeline it stands in.
    void addFrame(io::ByteReader& in, ProblemLog& problems, const std::string& owner);
    void finish();

private:
    std::unordered_map<std::uint16_t, std::shared_ptr<VideoStream>> streams_;
};

} // namespace engine::model
