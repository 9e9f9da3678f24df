#pragma once

// Ties NetStream objects to the streams of video files that play on the
// other side of timeline::MediaStreams, and hands their status changes to
// the scripts (onStatus, onMetaData) at the start of the next tick, never
// inside the call that caused them.

#include "timeline/MediaStreams.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace engine::script {

class Object;
class Vm;

class MediaBinding {
public:
    explicit MediaBinding(Vm& vm) : vm_(vm) {}

    void attach(timeline::MediaStreams& media) { media_ = &media; }
    // Null when the VM runs without a stage (no video files play).
    timeline::MediaStreams* media() const { return media_; }

    // A new NetStream object's stream; it stays alive (and reachable for
    // its status changes) as long as the VM.
    timeline::MediaStreamId addStream(Object* netStream);
    // The stream of a NetStream object, 0 for any other object.
    timeline::MediaStreamId streamOf(Object* netStream) const;

    // A status for 'target''s onStatus at the next tick (NetConnection).
    void queueStatus(Object* target, std::string code, std::string level);
    // Delivers what happened since the last call, in order.
    void deliver();

private:
    struct Status {
        Object* target;
        std::string code;
        std::string level;
    };
    void callStatus(Object* target, const std::string& code, const std::string& level);
    void callMetaData(Object* target, const timeline::MediaInfo& info);

    Vm& vm_;
    timeline::MediaStreams* media_ = nullptr;
    std::unordered_map<Object*, timeline::MediaStreamId> streams_;
    std::unordered_map<timeline::MediaStreamId, Object*> objects_;
    std::vector<Status> queued_;
};

} // namespace engine::script
