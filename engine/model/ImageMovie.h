#pragma once

#include "Movie.h"

#include <QByteArray>

#include <memory>

namespace engine::model {

// The character and depth an image file's movie shows its picture with.
inline constexpr std::uint16_t imageCharacterId = 1;
inline constexpr std::uint16_t imageDepth = 1;
// Image files carry no version; scripts asking what a loaded picture is
// find the version that first loaded PNG and GIF files.
inline constexpr int imageMovieVersion = 8;

// A JPEG, PNG or GIF file as a movie of one frame: the picture as a bitmap
// character placed with its top-left corner at the origin, on a stage of
// the picture's size. This is how a movie that scripts load as a picture
// is played and drawn, through the same path as any bitmap of a movie.
// Throws engine::Error when the bytes are no image that can be decoded.
std::shared_ptr<const Movie> loadImageMovie(const QByteArray& fileBytes);

} // namespace engine::model
