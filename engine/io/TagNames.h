#pragma once

#include <string>

namespace engine::io {

// The tag's name as the format calls it, or "Unknown<code>".
std::string tagName(int code);

// Whether a tag code has a meaning (unassigned codes are skipped by length).
bool isAssignedTagCode(int code);

} // namespace engine::io
