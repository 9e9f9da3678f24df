#pragma once

#include "Movie.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace engine::model {

// Reads a whole SWF file. Damaged input is read as far as it goes, with what
// was passed over noted in Movie::problems; input that holds no movie at all
// (not a SWF, unreadable header) throws engine::Error with a clear text.
std::shared_ptr<const Movie> loadMovie(const QByteArray& fileBytes);
std::shared_ptr<const Movie> loadMovieFile(const QString& path);

} // namespace engine::model
