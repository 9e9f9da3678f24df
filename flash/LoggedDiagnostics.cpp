/*
 * Writes the first message of each diagnostic kind to standard error and stays silent for later
 * reports of that kind.
 */
#include "LoggedDiagnostics.h"

#include <cstdio>

namespace florvane::flash {

void LoggedDiagnostics::report(std::string_view kind, std::string_view message)
{
    if (m_kindsSeen.count(kind))
        return;
    m_kindsSeen.emplace(kind);
    std::fprintf(stderr, "florvane: %.*s\n", int(message.size()), message.data());
}

} // namespace florvane::flash
