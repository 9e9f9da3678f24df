#pragma once

#include <QByteArray>

namespace florvane::test {

// The demo movie of examples/demo: 240 frames at 24 fps on an 800x573
// stage, showing its own 0-based frame number in large seven-segment digits
// over moving gradient shapes, with a progress bar. Window tests read the
// digits from screenshots to check seeking, so the layout below is part of
// what they rely on.
QByteArray makeDemoMovie();

namespace demo {
inline constexpr int frameCount = 240;
inline constexpr int width = 800;
inline constexpr int height = 573;
// Pixel geometry of the digits (stage coordinates).
inline constexpr int digitCount = 3;
inline constexpr int digitLeft = 160;
inline constexpr int digitTop = 110;
inline constexpr int digitWidth = 140;
inline constexpr int digitHeight = 260;
inline constexpr int digitPitch = 170;
inline constexpr int segmentThickness = 28;
// Character ids: digit d is sprite firstDigitSprite + d.
inline constexpr int firstDigitSprite = 10;
// Depths of the three digits, most significant first.
inline constexpr int firstDigitDepth = 10;
} // namespace demo

} // namespace florvane::test
