#pragma once

// Reading the files a movie asks for (LoadVars, XML.load): only files inside
// the movie's own folder tree, after resolving '.', '..' and links, and
// never more than a bounded size.

#include <optional>
#include <string>

namespace engine::script {

std::optional<std::string> readBesideMovie(const std::string& movieFolder, const std::string& url);

} // namespace engine::script
