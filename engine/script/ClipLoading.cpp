// DisplayBinding: movies loaded into clips and levels, and what scripts ask
// of a clip about the movie it belongs to.

#include "DisplayBinding.h"

#include "MovieLoads.h"
#include "Vm.h"
#include "timeline/Instance.h"
#include "timeline/LoadedMovie.h"
#include "timeline/TimelineDriver.h"

#include <limits>

namespace engine::script {

// Level clips sit on the root at kFirstLevelDepth + level. This assertion keeps them above any
// depth a script can make, and the next one checks that the top level still fits the depth type.
static_assert(kFirstLevelDepth > kMaxMadeDepth + kScriptDepthOffset, "levels sit above every depth scripts make");
static_assert(kFirstLevelDepth + kMaxLevel <= std::numeric_limits<timeline::Depth>::max());

namespace {

// Everything a movie had in a clip goes when another arrives or it is
// unloaded; the clip keeps its name, depth, matrix, colour transform and
// clip events (its placement).
void emptyContent(timeline::Instance& instance)
{
    // Resetting 'nested' drops the whole child display list, so the old movie's children go with
    // it.
    instance.nested = {};
    instance.runtime.drawing.reset();
    instance.runtime.field.reset();
    instance.runtime.maskSerial = 0;
}

} // namespace

MovieLoads& DisplayBinding::loads()
{
    return *loads_;
}

// Names are gathered first because removeOwn would change the property list while it was being
// walked.
void DisplayBinding::clearVariables(Object* clip)
{
    std::vector<std::string> names;
    for (const Property& property : clip->properties())
        names.push_back(property.name);
    for (const std::string& name : names)
        clip->removeOwn(name, true);
}

Object* DisplayBinding::loadInto(Object* clip, std::shared_ptr<const model::Movie> movie, std::string url)
{
    // Only a clip that resolves to a live sprite instance can take a movie; anything else gives
    // null and changes nothing.
    std::optional<Clip> found = resolve(clip);
    if (!found || !found->instance || !found->instance->isSprite())
        return nullptr;
    auto loaded = std::make_shared<const timeline::LoadedMovie>(std::move(movie), std::move(url));
    // Setting anyLoaded_ makes rootFor walk parents from now on instead of answering the root at
    // once.
    driver_->adopt(loaded);
    anyLoaded_ = true;
    timeline::Instance& target = *found->instance;
    // Removal is reported while the old children are still in place, before emptyContent clears
    // them.
    driver_->reportRemoved(target);
    emptyContent(target);
    target.character = std::move(loaded);
    clearVariables(clip);
    // The clip hears load again once its new content is on stage.
    loaded_.erase(target.serial);
    driver_->startNested(target, found->level - 1);
    return clip;
}

Object* DisplayBinding::loadLevel(int level, std::shared_ptr<const model::Movie> movie, std::string url)
{
    // Level 0 is the root and cannot be loaded here. A level that already exists has its clip
    // reloaded in place rather than made a second time.
    if (level < 1 || level > kMaxLevel || !driver_)
        return nullptr;
    if (Object* existing = levelObject(level))
        return loadInto(existing, std::move(movie), std::move(url));
    auto loaded = std::make_shared<const timeline::LoadedMovie>(std::move(movie), std::move(url));
    model::Placement placement;
    placement.name = "_level" + std::to_string(level);
    // The driver is only given the movie, and anyLoaded_ only set, once instantiation succeeds.
    std::optional<timeline::Instance> made = driver_->instantiate(0, 0, placement, loaded);
    if (!made)
        return nullptr;
    driver_->adopt(std::move(loaded));
    anyLoaded_ = true;
    // For example, level 3 goes on the root at depth kFirstLevelDepth + 3.
    Object* clip = insert(rootObject_, timeline::Depth(kFirstLevelDepth + level), std::move(*made));
    showFirstFrame(clip);
    return clip;
}

Object* DisplayBinding::levelObject(int level)
{
    if (level == 0)
        return rootObject_;
    if (level < 0 || level > kMaxLevel)
        return nullptr;
    return childAt(rootObject_, timeline::Depth(kFirstLevelDepth + level));
}

// Inverse of levelObject. A clip has a level only if it is bound directly under the root above
// kFirstLevelDepth; the root itself is level 0.
std::optional<int> DisplayBinding::levelOf(Object* clip)
{
    if (clip == rootObject_)
        return 0;
    auto it = links_.find(clip);
    if (it == links_.end() || !it->second.bound || it->second.parent != rootObject_
        || it->second.depth <= kFirstLevelDepth)
        return std::nullopt;
    return it->second.depth - kFirstLevelDepth;
}

void DisplayBinding::unload(Object* clip)
{
    // A clip on level 1 or above is removed outright. The root and ordinary sprites instead keep
    // their placement and get the movie's empty clip as their content.
    if (levelOf(clip).value_or(0) > 0) {
        remove(clip);
        return;
    }
    std::optional<Clip> found = resolve(clip);
    if (!found || !found->instance || !found->instance->isSprite())
        return;
    timeline::Instance& target = *found->instance;
    driver_->reportRemoved(target);
    emptyContent(target);
    target.character = driver_->movie().emptyClip;
    clearVariables(clip);
    driver_->startNested(target, found->level - 1);
}

void DisplayBinding::rootReplaced(std::string url)
{
    clearVariables(rootObject_);
    rootDrawing_.reset();
    rootUrl_ = std::move(url);
}

void DisplayBinding::movieReleased(const model::Movie& movie)
{
    // Drops each registered class whose key names this movie and unpins its constructor. erase
    // returns the next iterator, so the walk carries on.
    for (auto it = classes_.begin(); it != classes_.end();) {
        if (it->first.first != &movie) {
            ++it;
            continue;
        }
        vm_.unpin(it->second.constructor);
        it = classes_.erase(it);
    }
}

const timeline::LoadedMovie* DisplayBinding::loadedMovieAround(Object* clip)
{
    // Walks up through parents to the first instance whose character is a loaded movie; the hop
    // cap stops the walk after 1024 steps.
    for (int hops = 0; clip && hops < 1024; ++hops) {
        std::optional<Clip> found = resolve(clip);
        if (!found || !found->instance)
            return nullptr;
        if (const timeline::LoadedMovie* loaded = timeline::loadedMovieOf(*found->instance))
            return loaded;
        clip = found->parent;
    }
    return nullptr;
}

const model::Movie& DisplayBinding::movieOf(Object* clip)
{
    const timeline::LoadedMovie* loaded = loadedMovieAround(clip);
    return loaded ? *loaded->movie : driver_->movie();
}

std::string DisplayBinding::urlOf(Object* clip)
{
    const timeline::LoadedMovie* loaded = loadedMovieAround(clip);
    // A clip outside any loaded movie uses the root's url: the one rootReplaced stored, or else
    // the host's.
    return loaded ? loaded->url : rootUrl_.value_or(vm_.host().movieUrl());
}

Object* DisplayBinding::rootFor(Object* clip)
{
    if (!anyLoaded_)
        return rootObject_;
    // The root of the level holding the clip, unless a clip on its path that
    // a movie was loaded into locks the root to itself.
    for (int hops = 0; clip && clip != rootObject_ && hops < 1024; ++hops) {
        std::optional<Clip> found = resolve(clip);
        if (!found || !found->instance)
            break;
        // A level clip is always its own root.
        if (levelOf(clip))
            return clip;
        // _lockroot is read through the VM, so getters and inherited values count.
        if (timeline::loadedMovieOf(*found->instance) && vm_.toBoolean(vm_.get(Value::object(clip), "_lockroot")))
            return clip;
        clip = found->parent;
    }
    return rootObject_;
}

} // namespace engine::script
