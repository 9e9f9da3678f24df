#pragma once

#include "io/Diagnostics.h"

#include <cstdio>

namespace florvane::tools {

// Everything the engine reports, one line each on standard error.
class PrintedDiagnostics final : public engine::io::Diagnostics {
public:
    explicit PrintedDiagnostics(const char* command) : m_command(command) {}

    void report(std::string_view, std::string_view message) override
    {
        std::fprintf(stderr, "florvane-tool %s: %.*s\n", m_command, int(message.size()), message.data());
    }

private:
    const char* m_command;
};

} // namespace florvane::tools
