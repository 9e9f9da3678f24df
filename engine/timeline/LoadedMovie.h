#pragma once

#include "model/Movie.h"
#include "model/Sprite.h"

#include <memory>
#include <string>

namespace engine::timeline {

struct Instance;

// A movie that a script loaded into a clip or a level, standing as that
// clip's character: its root timeline plays as the clip's own, and every
// object below it takes its characters from the loaded movie's dictionary
// (the player's driver knows which timelines belong to which movie). The
// loaded movie's frame rate is not used: the host's clock drives it.
struct LoadedMovie : model::Sprite {
    LoadedMovie(std::shared_ptr<const model::Movie> loaded, std::string address);

    std::shared_ptr<const model::Movie> movie;
    std::string url; // the loaded file's address, as _url gives it
};

// The loaded movie an instance shows, or null for any other instance.
const LoadedMovie* loadedMovieOf(const Instance& instance);

} // namespace engine::timeline
