#pragma once

#include "io/Diagnostics.h"

#include <set>
#include <string>

namespace florvane::flash {

// The player's ear for the engine: the first report of each kind goes to
// standard error, later ones of that kind are dropped, so a movie that hits
// the same gap every frame does not flood the log.
class LoggedDiagnostics final : public engine::io::Diagnostics {
public:
    void report(std::string_view kind, std::string_view message) override;

private:
    std::set<std::string, std::less<>> m_kindsSeen;
};

} // namespace florvane::flash
