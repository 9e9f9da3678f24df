/*
 * Wraps a loaded movie as a sprite whose timeline is that movie's root, and finds that wrapper
 * behind a sprite instance.
 */
#include "LoadedMovie.h"

#include "Instance.h"

namespace engine::timeline {

LoadedMovie::LoadedMovie(std::shared_ptr<const model::Movie> loaded, std::string address)
    : model::Sprite(0), movie(std::move(loaded)), url(std::move(address))
{
    timeline = movie->root;
}

const LoadedMovie* loadedMovieOf(const Instance& instance)
{
    return instance.isSprite() ? dynamic_cast<const LoadedMovie*>(instance.character.get()) : nullptr;
}

} // namespace engine::timeline
