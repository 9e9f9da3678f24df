/*
 * Queues the load and unload requests that scripts make and carries them out a tick later. request
 * appends to pending_; deliver moves that batch into due_ and runs carryOut on each request.
 * carryOut reads the file from the movie's folder, broadcasts the loader's events through tell,
 * and hands the movie to DisplayBinding. A load into the root is held back instead: it sits in
 * rootMovie_ until the player calls takeRootMovie, and the stepEnded that follows sends onLoadInit
 * to its loader. held lists every clip and loader that queued requests or the root load still
 * point to, so the collector keeps them.
 */
#include "MovieLoads.h"

#include "DisplayBinding.h"
#include "LocalFiles.h"
#include "Vm.h"
#include "io/Diagnostics.h"
#include "model/BitmapReader.h"
#include "model/ImageMovie.h"
#include "model/MovieLoader.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <exception>
#include <span>
#include <utility>

namespace engine::script {

namespace {

// The reasons MovieClipLoader gives onLoadError.
constexpr const char* kUrlNotFound = "URLNotFound";
constexpr const char* kLoadNeverCompleted = "LoadNeverCompleted";

bool startsWithLevel(std::string_view name)
{
    constexpr std::string_view prefix = "_level";
    // The name needs at least one character after "_level", so "_level" alone is no level; the
    // prefix may be in any case, as in "_LEVEL2".
    return name.size() > prefix.size() && sameNameIgnoringCase(name.substr(0, prefix.size()), prefix);
}

// A movie file, or a picture (JPEG, PNG, GIF) as a movie of one frame.
std::shared_ptr<const model::Movie> readLoadedFile(const std::string& bytes)
{
    const QByteArray data(bytes.data(), qsizetype(bytes.size()));
    const std::span<const std::uint8_t> lead(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // Only the leading bytes decide between picture and movie. Either reader may throw, and
    // carryOut reports that as LoadNeverCompleted.
    return model::isImageFile(lead) ? model::loadImageMovie(data) : model::loadMovie(data);
}

} // namespace

std::optional<int> levelNumber(std::string_view name)
{
    if (!startsWithLevel(name))
        return std::nullopt;
    // 6 is the length of "_level". from_chars takes a leading '-' but no '+' or blanks: "_level-1"
    // parses and is then rejected by the sign check, "_level+3" and "_level3x" fail the error or
    // end check, and a number too big for int gives an error.
    const std::string_view digits = name.substr(6);
    int level = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
    if (error != std::errc() || end != digits.data() + digits.size() || level < 0)
        return std::nullopt;
    return level;
}

MovieLoads::MovieLoads(Vm& vm, DisplayBinding& display) : vm_(vm), display_(display) {}

void MovieLoads::request(Target target, std::string url, Object* loader)
{
    // Nothing is read yet. Repeated requests for one target are each carried out in order, so the
    // last one's content is what remains.
    pending_.push_back({target, std::move(url), loader});
}

std::vector<Object*> MovieLoads::held() const
{
    std::vector<Object*> out;
    // Both lists are walked, because while deliver runs scripts the requests it is carrying out
    // sit in due_ rather than pending_.
    for (const auto* requests : {&pending_, &due_})
        for (const Request& r : *requests) {
            if (r.target.clip)
                out.push_back(r.target.clip);
            if (r.loader)
                out.push_back(r.loader);
        }
    if (rootLoader_)
        out.push_back(rootLoader_);
    return out;
}

std::optional<MovieLoads::RootMovie> MovieLoads::takeRootMovie()
{
    std::optional<RootMovie> taken = std::exchange(rootMovie_, std::nullopt);
    // rootShown_ is set only when a movie was really taken, so the next stepEnded sends onLoadInit
    // at most once; a take with nothing waiting clears it.
    rootShown_ = taken.has_value();
    return taken;
}

void MovieLoads::stepEnded()
{
    if (!rootShown_)
        return;
    rootShown_ = false;
    // rootLoader_ is cleared as it is read, so the loader hears onLoadInit once, with the level 0
    // object as the clip.
    tell(std::exchange(rootLoader_, nullptr), "onLoadInit", display_.levelObject(0));
}

void MovieLoads::leaveVariablesBehind(Object* sender, const std::string& url)
{
    if (!sender)
        return;
    const auto& properties = sender->properties();
    // Only enumerable properties count as variables. A sender whose properties are all DontEnum
    // produces no diagnostic.
    if (std::none_of(properties.begin(), properties.end(), [](const Property& p) { return !(p.flags & DontEnum); }))
        return;
    vm_.diagnostics().report("script", "loadMovie: '" + url + "' is read from the movie's folder; the variables to send with it are left out");
}

void MovieLoads::deliver()
{
    if (pending_.empty())
        return;
    // Requests that these loads' scripts make wait for the next tick; the
    // due ones stay held while scripts run between them.
    due_ = std::move(pending_);
    // The moved-from list is cleared so that requests which these loads' scripts make start a
    // fresh pending_ for the next deliver.
    pending_.clear();
    for (std::size_t i = 0; i < due_.size(); ++i)
        carryOut(Request(due_[i]));
    due_.clear();
}

void MovieLoads::tell(Object* loader, const char* event, Object* clip, std::span<const Value> more)
{
    if (!loader)
        return;
    // Listeners receive the event name, the clip (undefined when null) and then any extra values.
    // A null loader, as with loadMovie, means no events at all.
    std::vector<Value> args{vm_.str(event), clip ? Value::object(clip) : Value()};
    args.insert(args.end(), more.begin(), more.end());
    Value self = Value::object(loader);
    vm_.call(vm_.get(self, "broadcastMessage"), self, args);
}

void MovieLoads::carryOut(const Request& request)
{
    // A level target resolves to that level's current object, which may be null when nothing is
    // loaded there.
    Object* clip = request.target.clip ? request.target.clip : display_.levelObject(request.target.level);
    // An unload of an empty level does nothing and tells no one. Otherwise stepEnded is called
    // straight after the unload, as it is after a load below.
    if (request.url.empty()) {
        if (clip) {
            display_.unload(clip);
            display_.stepEnded();
        }
        return;
    }
    io::Diagnostics& diagnostics = vm_.diagnostics();
    tell(request.loader, "onLoadStart", clip);
    // A URL that fileBesideMovie cannot place inside the movie's folder, or a file that cannot be
    // read, ends with onLoadError and the reason URLNotFound.
    const std::optional<std::string> path = fileBesideMovie(vm_.host().movieFolder(), request.url);
    const std::optional<std::string> bytes = path ? readBesideMovie(vm_.host().movieFolder(), *path) : std::nullopt;
    if (!bytes) {
        diagnostics.report("script", "loadMovie: '" + request.url + "' is no file in the movie's folder");
        const Value reason = vm_.str(kUrlNotFound);
        tell(request.loader, "onLoadError", clip, std::span(&reason, 1));
        return;
    }
    std::shared_ptr<const model::Movie> movie;
    try {
        movie = readLoadedFile(*bytes);
    } catch (const std::exception& error) {
        diagnostics.report("script", "loadMovie: '" + request.url + "' is no movie that can be read: " + error.what());
        const Value reason = vm_.str(kLoadNeverCompleted);
        tell(request.loader, "onLoadError", clip, std::span(&reason, 1));
        return;
    }
    // getBytesTotal counts a movie uncompressed; so does its progress.
    const Value size = Value::number(double(movie->uncompressedSize));
    // Loaded and total are the same, for example 5000 and 5000, since the whole file is already in
    // memory.
    const Value progress[] = {size, size};
    tell(request.loader, "onLoadProgress", clip, progress);
    tell(request.loader, "onLoadComplete", clip);
    const std::string address = movieFileUrl(*path);
    // A load into the root is not shown now; the player takes it between steps.
    if (display_.isRoot(clip)) {
        // The player swaps its whole movie between this and the next step.
        if (rootLoader_ && rootLoader_ != request.loader) {
            const Value reason = vm_.str(kLoadNeverCompleted);
            tell(rootLoader_, "onLoadError", clip, std::span(&reason, 1));
        }
        rootMovie_ = RootMovie{std::move(movie), address};
        rootLoader_ = request.loader;
        return;
    }
    Object* loaded = request.target.clip ? display_.loadInto(request.target.clip, std::move(movie), address)
                                         : display_.loadLevel(request.target.level, std::move(movie), address);
    // loadInto or loadLevel gives null when the target clip no longer exists, and that is reported
    // as LoadNeverCompleted.
    if (!loaded) {
        diagnostics.report("script", "loadMovie: the clip that '" + request.url + "' was to load into is gone");
        const Value reason = vm_.str(kLoadNeverCompleted);
        tell(request.loader, "onLoadError", clip, std::span(&reason, 1));
        return;
    }
    // The old content hears unload and the clip load, before anything else
    // this tick; its first frame's actions have run by now. A file beside
    // the movie arrives whole: its data comes once.
    display_.stepEnded();
    display_.dataArrived(loaded);
    // onLoadInit carries the object the movie was loaded into, not the clip the request resolved
    // to earlier.
    tell(request.loader, "onLoadInit", loaded);
}

} // namespace engine::script
