#pragma once

// Movies that scripts load into clips and levels: loadMovie, loadMovieNum,
// GetURL with a clip or level target, and MovieClipLoader; and unloading
// them. A request waits for the start of the next tick, as a file arriving
// in a real player would; then the file beside the movie is read and the
// target's content is replaced (DisplayBinding::loadInto).

#include "Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::model {
struct Movie;
}

namespace engine::script {

class DisplayBinding;
class Object;
class Vm;

// The first placement depth of the root's list that levels take: level N
// sits at this depth plus N, above anything the root's timeline or its
// scripts place.
constexpr int kFirstLevelDepth = 0x7F000000;
constexpr int kMaxLevel = 0xFF;

// The number in "_level3" (any case); nothing for other names.
std::optional<int> levelNumber(std::string_view name);

class MovieLoads {
public:
    MovieLoads(Vm& vm, DisplayBinding& display);
    MovieLoads(const MovieLoads&) = delete;
    MovieLoads& operator=(const MovieLoads&) = delete;

    // Where a movie goes: a clip, or a level when 'clip' is null.
    struct Target {
        Object* clip = nullptr;
        int level = 0;
    };
    // An empty 'url' unloads. 'loader', a MovieClipLoader, hears how the
    // load goes; it stays alive until then.
    void request(Target target, std::string url, Object* loader = nullptr);
    // Carries out the requests made before this tick.
    void deliver();
    // A load asked to send the variables of 'sender' along (GET or POST):
    // a file beside the movie takes none, so they stay behind, and a
    // diagnostic says so when there are any.
    void leaveVariablesBehind(Object* sender, const std::string& url);
    // What scripts hold while requests wait: for the collector.
    std::vector<Object*> held() const;

    // A movie loaded into level 0: it waits for the player to take it in
    // place of its own (the root clip stays, emptied), once. Its loader
    // hears onLoadInit when the step that showed its first frame ends.
    struct RootMovie {
        std::shared_ptr<const model::Movie> movie;
        std::string url;
    };
    std::optional<RootMovie> takeRootMovie();
    void stepEnded();

private:
    struct Request {
        Target target;
        std::string url;
        Object* loader = nullptr;
    };
    void carryOut(const Request& request);
    void tell(Object* loader, const char* event, Object* clip, std::span<const Value> more = {});

    Vm& vm_;
    DisplayBinding& display_;
    std::vector<Request> pending_;
    std::vector<Request> due_; // being carried out
    // Level 0's new movie, until the player takes it; then its loader
    // until it heard onLoadInit.
    std::optional<RootMovie> rootMovie_;
    Object* rootLoader_ = nullptr;
    bool rootShown_ = false;
};

} // namespace engine::script
