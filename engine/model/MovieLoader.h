#pragma once

#include "Movie.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace engine::model {

// When shape paths and bitmap pixels are built. On first use is what a
// player wants: loading only walks the tags, and what is drawn is built when
// first drawn (thread-safely; the movie stays shareable). At load builds
// everything at once so that Movie::problems lists what decoding found as
// well, for reports and checks of damaged files.
enum class Decoding { OnFirstUse, AtLoad };

// Reads a whole SWF file. Damaged input is read as far as it goes, with what
// was passed over noted in Movie::problems; input that holds no movie at all
// (not a SWF, unreadable header) throws engine::Error with a clear text.
std::shared_ptr<const Movie> loadMovie(const QByteArray& fileBytes, Decoding decoding = Decoding::AtLoad);
std::shared_ptr<const Movie> loadMovieFile(const QString& path, Decoding decoding = Decoding::AtLoad);

} // namespace engine::model
