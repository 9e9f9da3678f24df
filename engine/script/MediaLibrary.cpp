// NetConnection, NetStream and Video: scripts playing video files that lie
// beside the movie. There is no network: a connection to null (progressive
// files) is the only one that succeeds. The files play on the other side of
// timeline::MediaStreams; status changes come back through MediaBinding.

#include "Builtins.h"
#include "DisplayBinding.h"
#include "LocalFiles.h"
#include "MediaBinding.h"
#include "Vm.h"
#include "io/Diagnostics.h"
#include "timeline/Instance.h"

#include <cmath>

namespace engine::script {

namespace {

// Initial bufferTime of each new NetStream, in seconds.
constexpr double DefaultBufferTime = 0.1; // seconds

// --- NetConnection

Value constructConnection(CallContext& c)
{
    if (Object* o = c.thisObject()) {
        // A new connection starts unconnected, with an undefined uri until connect runs.
        o->defineOwn("isConnected", Value::boolean(false));
        o->defineOwn("uri", Value());
    }
    return {};
}

Value connect(CallContext& c)
{
    Object* o = c.thisObject();
    MediaBinding* media = c.vm.media();
    if (!o)
        return Value::boolean(false);
    // Only a null argument counts as local. Any other value fails, and its string form is recorded
    // as the uri.
    const bool local = c.arg(0).isNull();
    o->defineOwn("isConnected", Value::boolean(local));
    o->defineOwn("uri", local ? c.vm.str("null") : c.vm.str(c.vm.toString(c.arg(0))));
    // The status reaches onStatus at the next deliver, so a script may assign onStatus after
    // calling connect.
    if (media)
        media->queueStatus(o, local ? "NetConnection.Connect.Success" : "NetConnection.Connect.Failed",
                           local ? "status" : "error");
    if (!local)
        c.vm.diagnostics().report("script", "NetConnection.connect: no server connections; only connect(null) plays "
                                            "files beside the movie");
    return Value::boolean(local);
}

Value closeConnection(CallContext& c)
{
    Object* o = c.thisObject();
    // Closing a connection that isn't connected queues nothing.
    if (!o || !c.vm.toBoolean(c.vm.get(Value::object(o), "isConnected")))
        return {};
    o->defineOwn("isConnected", Value::boolean(false));
    if (MediaBinding* media = c.vm.media())
        media->queueStatus(o, "NetConnection.Connect.Closed", "status");
    return {};
}

// --- NetStream

struct StreamCall {
    timeline::MediaStreams* media = nullptr;
    timeline::MediaStreamId id = 0;
    // Usable only with a media side and a nonzero id. The id is 0 when 'this' isn't a registered
    // NetStream, so the stream methods below do nothing on other objects.
    explicit operator bool() const { return media && id; }
};

StreamCall streamOf(CallContext& c)
{
    MediaBinding* binding = c.vm.media();
    if (!binding || !binding->media())
        return {};
    return {binding->media(), binding->streamOf(c.thisObject())};
}

Value constructStream(CallContext& c)
{
    Object* o = c.thisObject();
    // Runs only under new; calling NetStream as a plain function leaves 'this' untouched.
    if (!o || !c.constructing)
        return {};
    o->defineOwn("bufferTime", Value::number(DefaultBufferTime));
    // The connection decides whether play() may play at all.
    o->defineOwn("__connection", c.arg(0), DontEnum);
    if (MediaBinding* media = c.vm.media())
        media->addStream(o);
    return {};
}

Value play(CallContext& c)
{
    StreamCall stream = streamOf(c);
    if (!stream)
        return {};
    Vm& vm = c.vm;
    const std::string name = vm.toString(c.arg(0));
    const Value connection = vm.get(c.thisValue, "__connection");
    std::optional<std::string> path;
    // The connection is checked at play time, so connecting after the stream was constructed still
    // works.
    if (!vm.toBoolean(vm.get(connection, "isConnected")))
        vm.diagnostics().report("script", "NetStream.play: its NetConnection is not connected");
    else if (!(path = fileBesideMovie(vm.host().movieFolder(), name)))
        vm.diagnostics().report("script", "NetStream.play: '" + name + "' is no file in the movie's folder");
    // Called even after a failed check, with an empty path, so the stream receives the request
    // either way.
    stream.media->play(stream.id, path.value_or(std::string()));
    return {};
}

Value pause(CallContext& c)
{
    if (StreamCall stream = streamOf(c)) {
        // With no argument the current state toggles; otherwise the argument's truth value sets
        // it.
        const bool paused = c.arg(0).isUndefined() ? !stream.media->isPaused(stream.id) : c.vm.toBoolean(c.arg(0));
        stream.media->pause(stream.id, paused);
    }
    return {};
}

Value seek(CallContext& c)
{
    const double seconds = c.vm.toNumber(c.arg(0));
    // NaN or infinite positions are ignored.
    if (StreamCall stream = streamOf(c); stream && std::isfinite(seconds))
        stream.media->seek(stream.id, seconds);
    return {};
}

Value closeStream(CallContext& c)
{
    if (StreamCall stream = streamOf(c))
        stream.media->close(stream.id);
    return {};
}

Value setBufferTime(CallContext& c)
{
    const double seconds = c.vm.toNumber(c.arg(0));
    // Negative times clamp to 0, so setBufferTime(-3) stores 0. NaN or infinite values leave
    // bufferTime as it was. The value is stored even on objects without a stream.
    if (Object* o = c.thisObject(); o && std::isfinite(seconds))
        o->defineOwn("bufferTime", Value::number(std::max(0.0, seconds)));
    return {};
}

Value getTime(CallContext& c)
{
    StreamCall stream = streamOf(c);
    return Value::number(stream ? stream.media->time(stream.id) : 0.0);
}

Value getBytesLoaded(CallContext& c)
{
    StreamCall stream = streamOf(c);
    return Value::number(stream ? double(stream.media->bytesLoaded(stream.id)) : 0.0);
}

Value getBytesTotal(CallContext& c)
{
    StreamCall stream = streamOf(c);
    return Value::number(stream ? double(stream.media->bytesTotal(stream.id)) : 0.0);
}

// A local file is always buffered as far as asked, up to its end.
Value getBufferLength(CallContext& c)
{
    StreamCall stream = streamOf(c);
    if (!stream)
        return Value::number(0);
    const std::optional<timeline::MediaInfo> info = stream.media->info(stream.id);
    if (!info)
        return Value::number(0);
    const double wanted = c.vm.toNumber(c.vm.get(c.thisValue, "bufferTime"));
    // Example: duration 10 s, time 9.95 s and bufferTime 0.1 give left 0.05, and 0.05 is returned.
    // When the duration is unknown (0 or less), left equals bufferTime.
    const double left = info->duration > 0 ? std::max(0.0, info->duration - stream.media->time(stream.id)) : wanted;
    // A non-finite bufferTime returns the remaining time alone.
    return Value::number(std::isfinite(wanted) ? std::min(wanted, left) : left);
}

// --- Video

struct VideoCall {
    timeline::MediaStreams* media = nullptr;
    std::uint32_t serial = 0;
    // Only the media side is checked; the serial names the video instance on the display tree.
    explicit operator bool() const { return media != nullptr; }
};

VideoCall videoOf(CallContext& c)
{
    MediaBinding* binding = c.vm.media();
    DisplayBinding* display = c.vm.display();
    Object* o = c.thisObject();
    // Only Clip objects whose instance shows a Video character qualify. On any other object the
    // Video methods do nothing and the sizes read 0.
    if (!binding || !binding->media() || !display || !o || o->kind != ObjectKind::Clip)
        return {};
    std::optional<DisplayBinding::Clip> clip = display->resolve(o);
    if (!clip || !clip->instance || !clip->instance->character
        || clip->instance->character->kind != model::CharacterKind::Video)
        return {};
    return {binding->media(), clip->instance->serial};
}

Value attachVideo(CallContext& c)
{
    VideoCall video = videoOf(c);
    if (!video)
        return {};
    // Anything but a NetStream (null included) detaches.
    const timeline::MediaStreamId stream = c.vm.media()->streamOf(c.arg(0).asObject());
    video.media->attachVideo(video.serial, stream);
    return {};
}

Value clearVideo(CallContext& c)
{
    if (VideoCall video = videoOf(c))
        video.media->clearVideo(video.serial);
    return {};
}

Value getVideoWidth(CallContext& c)
{
    VideoCall video = videoOf(c);
    return Value::number(video ? video.media->videoSize(video.serial).width() : 0);
}

Value getVideoHeight(CallContext& c)
{
    VideoCall video = videoOf(c);
    return Value::number(video ? video.media->videoSize(video.serial).height() : 0);
}

Value getSmoothing(CallContext& c)
{
    Object* o = c.thisObject();
    // Smoothing is kept on the object itself, so it reads back even on clips that show no video.
    return o ? c.vm.get(Value::object(o), "__smoothing") : Value::boolean(false);
}

Value setSmoothing(CallContext& c)
{
    const bool smoothing = c.vm.toBoolean(c.arg(0));
    // Stored before forwarding, so the getter sees the value even when no video instance resolves.
    if (Object* o = c.thisObject())
        o->defineOwn("__smoothing", Value::boolean(smoothing), DontEnum);
    if (VideoCall video = videoOf(c))
        video.media->setVideoSmoothing(video.serial, smoothing);
    return {};
}

Value constructNothing(CallContext&)
{
    return {};
}


} // namespace

void installMediaLibrary(Vm& vm)
{
    Object* connection = vm.newObject();
    vm.method(connection, "connect", connect);
    vm.method(connection, "close", closeConnection);
    defineClass(vm, "NetConnection", connection, constructConnection);

    Object* stream = vm.newObject();
    vm.method(stream, "play", play);
    vm.method(stream, "pause", pause);
    vm.method(stream, "seek", seek);
    vm.method(stream, "close", closeStream);
    vm.method(stream, "setBufferTime", setBufferTime);
    // These accessors are read-only, since no setter is given.
    accessor(vm, stream, "time", getTime);
    accessor(vm, stream, "bytesLoaded", getBytesLoaded);
    accessor(vm, stream, "bytesTotal", getBytesTotal);
    accessor(vm, stream, "bufferLength", getBufferLength);
    defineClass(vm, "NetStream", stream, constructStream);

    // Video objects take the display properties of clips, as fields do.
    Object* video = vm.newObject();
    video->proto = vm.clipPrototype();
    vm.method(video, "attachVideo", attachVideo);
    vm.method(video, "clear", clearVideo);
    accessor(vm, video, "width", getVideoWidth);
    accessor(vm, video, "height", getVideoHeight);
    accessor(vm, video, "smoothing", getSmoothing, setSmoothing);
    // A plain field fixed at 0, not an accessor.
    video->defineOwn("deblocking", Value::number(0), DontEnum);
    // The constructor leaves 'this' as it is.
    defineClass(vm, "Video", video, constructNothing);
}

} // namespace engine::script
