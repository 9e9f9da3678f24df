// MovieClipLoader: loads movies into clips and levels as loadMovie does,
// and tells its listeners (itself first) how each load goes: onLoadStart,
// onLoadProgress, onLoadComplete, then onLoadInit once the movie's first
// frame has run, or onLoadError.

#include "Builtins.h"
#include "DisplayBinding.h"
#include "MovieLoads.h"
#include "Vm.h"
#include "io/Diagnostics.h"
#include "model/Movie.h"
#include "timeline/Instance.h"
#include "timeline/LoadedMovie.h"

#include <cmath>
#include <optional>

namespace engine::script {

namespace {

// A target as scripts give it: a clip, a path, a level number or "_levelN".
std::optional<MovieLoads::Target> targetOf(CallContext& c, Value target)
{
    // Without an attached display there is nothing to load into, so every target fails and
    // loadClip reports it and returns false.
    DisplayBinding* display = c.vm.display();
    if (!display || !display->attached())
        return std::nullopt;
    if (target.isNumber()) {
        const double level = c.vm.toNumber(target);
        // NaN and levels outside 0 to kMaxLevel are refused. A fraction such as 2.7 passes and
        // int() truncates it to level 2.
        if (std::isnan(level) || level < 0 || level > kMaxLevel)
            return std::nullopt;
        return MovieLoads::Target{nullptr, int(level)};
    }
    if (target.isString()) {
        const std::string path = c.vm.toString(target);
        // "_level3" names level 3 directly. A "_level" name above kMaxLevel, or any other string,
        // is looked up as a path; a path with no clip becomes undefined and fails the clip check.
        if (const std::optional<int> level = levelNumber(path); level && *level <= kMaxLevel)
            return MovieLoads::Target{nullptr, *level};
        target = display->clipAtPath(path) ? Value::object(display->clipAtPath(path)) : Value();
    }
    Object* clip = target.asObject();
    if (!clip || clip->kind != ObjectKind::Clip)
        return std::nullopt;
    // The level field is ignored whenever clip is set.
    return MovieLoads::Target{clip, 0};
}

Value construct(CallContext& c)
{
    Object* self = c.thisObject();
    if (!self)
        return {};
    // makeBroadcaster provides addListener and broadcastMessage. The loader then listens to
    // itself, so handlers set on it hear the events that MovieLoads::tell broadcasts.
    makeBroadcaster(c.vm, self);
    Value me = c.thisValue;
    c.vm.call(c.vm.get(me, "addListener"), me, std::span(&me, 1));
    return c.thisValue;
}

Value loadClip(CallContext& c)
{
    const std::string url = c.vm.toString(c.arg(0));
    const std::optional<MovieLoads::Target> target = targetOf(c, c.arg(1));
    // An empty URL would mean unload to MovieLoads::request, so it is refused here.
    if (!target || url.empty()) {
        c.vm.diagnostics().report("script", "MovieClipLoader.loadClip: no address or no clip to load into");
        return Value::boolean(false);
    }
    // targetOf succeeded, so the display exists. The load is only queued: true is returned before
    // any file is read, and a missing file surfaces later as onLoadError.
    c.vm.display()->loads().request(*target, url, c.thisObject());
    return Value::boolean(true);
}

Value unloadClip(CallContext& c)
{
    const std::optional<MovieLoads::Target> target = targetOf(c, c.arg(0));
    if (!target)
        return Value::boolean(false);
    // With no URL and no loader, the unload is queued silently, and no events follow.
    c.vm.display()->loads().request(*target, {});
    return Value::boolean(true);
}

// Local files arrive whole: a loaded clip reports its file's length twice.
Value getProgress(CallContext& c)
{
    Object* progress = c.vm.newObject();
    double bytes = 0;
    if (const std::optional<MovieLoads::Target> target = targetOf(c, c.arg(0))) {
        // A level target becomes that level's object. A null object, or a clip with no loaded
        // movie, leaves bytes at 0.
        Object* clip = target->clip ? target->clip : c.vm.display()->levelObject(target->level);
        if (const std::optional<DisplayBinding::Clip> found = clip ? c.vm.display()->resolve(clip) : std::nullopt;
            found && found->instance)
            if (const timeline::LoadedMovie* loaded = timeline::loadedMovieOf(*found->instance))
                bytes = double(loaded->movie->uncompressedSize);
    }
    progress->defineOwn("bytesLoaded", Value::number(bytes));
    // Both fields carry the same uncompressed size, for example 5000 and 5000; a bad target gives
    // 0 and 0.
    progress->defineOwn("bytesTotal", Value::number(bytes));
    return Value::object(progress);
}

} // namespace

void installMovieClipLoaderLibrary(Vm& vm)
{
    Object* prototype = vm.newObject();
    defineClass(vm, "MovieClipLoader", prototype, construct);
    vm.method(prototype, "loadClip", loadClip);
    vm.method(prototype, "unloadClip", unloadClip);
    vm.method(prototype, "getProgress", getProgress);
}

} // namespace engine::script
