#pragma once

// Reading the files a movie asks for (LoadVars, XML.load, NetStream): only files inside
// the movie's own folder tree, after resolving '.', '..' and links, and
// never more than a bounded size.

#include <optional>
#include <string>

namespace engine::script {

std::optional<std::string> readBesideMovie(const std::string& movieFolder, const std::string& url);

// The file 'url' names inside the movie's folder tree, resolved; none when
// it names a network address, a file outside that tree or no file at all.
// Big files (videos) are allowed: whoever opens it reads it piece by piece.
std::optional<std::string> fileBesideMovie(const std::string& movieFolder, const std::string& url);

// Where SharedObject keeps the data of the movie at 'moviePath': one folder
// per movie path in the user's data folder.
std::string sharedObjectStore(const std::string& moviePath);

// The address scripts see for the movie at 'moviePath' (_url): a file: URL
// of its absolute path.
std::string movieFileUrl(const std::string& moviePath);

} // namespace engine::script
