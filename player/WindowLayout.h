#pragma once

// The main window's sizes that the distributor's tool needs as well: a
// settings file holds the window's outer size, frame and menu bar included,
// while a distributor thinks of the movie's stage size.

#include <QSize>

namespace florvane::player {

// The window's designed outer size, frame and menu bar included.
inline constexpr QSize DesignOuterSize{800, 619};

// The seek bar's height while it is on; off, it keeps the layout's own.
inline constexpr int SeekBarOnHeight = 23;
inline constexpr int SeekBarOffHeight = 20;

// What the window puts around the movie control with the seek bar on: the
// frame the layout assumes (the designed outer size less the layout's
// client size), the menu bar, the panel's bevel and the seek bar. The window
// tests hold it to the real layout.
inline constexpr QSize MovieSurround{4, 74};

// The outer size that leaves the movie control 'movie' pixels under the
// frame the layout assumes.
constexpr QSize outerSizeForMovie(QSize movie, bool seekBarOn)
{
    return movie + MovieSurround - QSize(0, seekBarOn ? 0 : SeekBarOnHeight - SeekBarOffHeight);
}

} // namespace florvane::player
