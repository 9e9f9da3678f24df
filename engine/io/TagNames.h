#pragma once

#include <string>

namespace engine::io {

// The tag's name as the format calls it, or "Unknown<code>".
std::string tagName(int code);

} // namespace engine::io
