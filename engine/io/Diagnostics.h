#pragma once

#include <string>
#include <string_view>

namespace engine::io {

// Where the engine says what it passed over or could not do (an action it
// does not run, a codec that is missing, a script cut off at its time limit).
// The engine never writes to standard error itself: the tool prints these,
// the player logs each kind once.
class Diagnostics {
public:
    virtual ~Diagnostics() = default;
    // 'kind' groups reports of the same sort ("script", "sound", "video",
    // "filter", ...); 'message' is one line of plain text.
    virtual void report(std::string_view kind, std::string_view message) = 0;
};

// Drops everything; for callers that do not listen.
class SilentDiagnostics final : public Diagnostics {
public:
    void report(std::string_view, std::string_view) override {}
};

} // namespace engine::io
