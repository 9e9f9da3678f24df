/*
 * Gives a new SwfMovieEngine as the default MovieEngine.
 */
#include "DefaultEngine.h"

#include "SwfMovieEngine.h"

namespace florvane::flash {

std::unique_ptr<MovieEngine> createDefaultEngine()
{
    return std::make_unique<SwfMovieEngine>();
}

} // namespace florvane::flash
