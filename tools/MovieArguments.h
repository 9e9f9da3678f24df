#pragma once

// What the commands that play one movie (render, audio) share on their
// command lines: the one movie path among the options, and loading it.

#include "io/Error.h"
#include "model/MovieLoader.h"

#include <QString>

#include <memory>
#include <optional>

namespace florvane::tool {

// Takes an argument that is not an option the command knew: the movie's
// path, unless it looks like an option or a movie was named already. The
// returned text is the reason to refuse it.
inline std::optional<QString> takeMoviePath(const QString& arg, QString& moviePath)
{
    if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1)
        return QStringLiteral("unknown option '%1' (see --help)").arg(arg);
    if (!moviePath.isEmpty())
        return QStringLiteral("one movie at a time: '%1' and '%2'").arg(moviePath, arg);
    moviePath = arg;
    return std::nullopt;
}

// The movie at 'path', or null with the reason in 'error'.
inline std::shared_ptr<const engine::model::Movie> loadMovieArgument(const QString& path,
                                                                    engine::model::Decoding decoding, QString& error)
{
    try {
        return engine::model::loadMovieFile(path, decoding);
    } catch (const engine::Error& e) {
        error = QStringLiteral("cannot read %1: %2").arg(path, QString::fromUtf8(e.what()));
        return nullptr;
    }
}

} // namespace florvane::tool
