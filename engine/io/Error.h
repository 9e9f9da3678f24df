#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// Every failure the engine reports carries a text fit to show a viewer.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace engine
