#pragma once

#include "MovieEngine.h"

#include <memory>

namespace florvane::flash {

// The engine a new movie control starts with: the project's own SWF engine.
std::unique_ptr<MovieEngine> createDefaultEngine();

} // namespace florvane::flash
