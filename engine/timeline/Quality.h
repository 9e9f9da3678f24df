#pragma once

namespace engine::timeline {

// How finely a movie is drawn: the viewer picks it from the movie's menu and
// scripts read and set it (_quality, _highquality). Low draws without
// antialiasing, Medium antialiases shapes but scales bitmaps without
// smoothing, High and Best draw everything smoothly.
enum class Quality { Low, Medium, High, Best };

} // namespace engine::timeline
