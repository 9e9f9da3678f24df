/*
 * Links NetStream script objects to media stream ids in both directions and turns media events and
 * queued statuses into onStatus and onMetaData calls. addStream records each pair in streams_ and
 * objects_ and pins the object. queueStatus pins its target until deliver runs. deliver first runs
 * the statuses queued before it was called. It then drains the events the media side collected,
 * mapping each stream id back to its object.
 */
#include "MediaBinding.h"

#include "Vm.h"

#include <utility>

namespace engine::script {

namespace {

using timeline::MediaStatus;

struct StatusText {
    const char* code;
    const char* level;
};

// Maps a status to the code and level scripts receive. MetaData has no text because deliver routes
// it to onMetaData instead; the final return covers values outside the listed cases.
StatusText textOf(MediaStatus status)
{
    switch (status) {
    case MediaStatus::PlayStart: return {"NetStream.Play.Start", "status"};
    case MediaStatus::MetaData: return {"", ""};
    case MediaStatus::BufferFull: return {"NetStream.Buffer.Full", "status"};
    case MediaStatus::BufferFlush: return {"NetStream.Buffer.Flush", "status"};
    case MediaStatus::BufferEmpty: return {"NetStream.Buffer.Empty", "status"};
    case MediaStatus::PlayStop: return {"NetStream.Play.Stop", "status"};
    case MediaStatus::SeekNotify: return {"NetStream.Seek.Notify", "status"};
    case MediaStatus::StreamNotFound: return {"NetStream.Play.StreamNotFound", "error"};
    case MediaStatus::FileStructureInvalid: return {"NetStream.Play.FileStructureInvalid", "error"};
    case MediaStatus::SeekInvalidTime: return {"NetStream.Seek.InvalidTime", "error"};
    }
    return {"", ""};
}

} // namespace

timeline::MediaStreamId MediaBinding::addStream(Object* netStream)
{
    // 0 stands for no stream; streamOf also returns it for objects never registered.
    if (!media_ || !netStream)
        return 0;
    // A second call for the same object returns its existing id instead of making another stream.
    if (auto it = streams_.find(netStream); it != streams_.end())
        return it->second;
    const timeline::MediaStreamId id = media_->createStream();
    streams_.emplace(netStream, id);
    objects_.emplace(id, netStream);
    vm_.pin(netStream);
    return id;
}

timeline::MediaStreamId MediaBinding::streamOf(Object* netStream) const
{
    auto it = streams_.find(netStream);
    return it == streams_.end() ? 0 : it->second;
}

void MediaBinding::queueStatus(Object* target, std::string code, std::string level)
{
    if (!target)
        return;
    // Pinned so the target survives until deliver calls it; deliver unpins it right after.
    vm_.pin(target);
    queued_.push_back({target, std::move(code), std::move(level)});
}

void MediaBinding::deliver()
{
    // Handlers may queue more; those wait for the next tick.
    for (const Status& status : std::exchange(queued_, {})) {
        callStatus(status.target, status.code, status.level);
        vm_.unpin(status.target);
    }
    if (!media_)
        return;
    for (const timeline::MediaEvent& event : media_->takeEvents()) {
        auto it = objects_.find(event.stream);
        // Events for ids that no NetStream registered are dropped.
        if (it == objects_.end())
            continue;
        if (event.status == MediaStatus::MetaData) {
            // A MetaData event for which the media side has no info calls nothing.
            if (std::optional<timeline::MediaInfo> info = media_->info(event.stream))
                callMetaData(it->second, *info);
            continue;
        }
        const StatusText text = textOf(event.status);
        callStatus(it->second, text.code, text.level);
    }
}

void MediaBinding::callStatus(Object* target, const std::string& code, const std::string& level)
{
    Object* info = vm_.newObject();
    info->defineOwn("code", vm_.str(code));
    info->defineOwn("level", vm_.str(level));
    const Value argument = Value::object(info);
    // The target is 'this', and the single argument is a fresh object holding code and level.
    vm_.call(vm_.get(Value::object(target), "onStatus"), Value::object(target), std::span(&argument, 1));
}

void MediaBinding::callMetaData(Object* target, const timeline::MediaInfo& info)
{
    Object* data = vm_.newObject();
    // Fields appear only when known: duration when positive, size only for streams with video,
    // frame rate when positive.
    if (info.duration > 0)
        data->defineOwn("duration", Value::number(info.duration));
    if (info.hasVideo) {
        data->defineOwn("width", Value::number(info.width));
        data->defineOwn("height", Value::number(info.height));
        if (info.frameRate > 0)
            data->defineOwn("framerate", Value::number(info.frameRate));
    }
    const Value argument = Value::object(data);
    vm_.call(vm_.get(Value::object(target), "onMetaData"), Value::object(target), std::span(&argument, 1));
}

} // namespace engine::script
