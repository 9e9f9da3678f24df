#pragma once

#include <stdexcept>

namespace florvane::platform {

// A file that could not be opened or read; the text names the file and why.
class FileReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace florvane::platform
