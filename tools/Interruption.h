#pragma once

// Ctrl+C, a closed terminal or a polite kill while a long command works:
// the command notices at its next step and cleans up behind itself instead
// of dying half-way.

namespace florvane::tool {

// While one lives, SIGINT, SIGTERM and SIGHUP only set a flag.
class InterruptionCatcher {
public:
    InterruptionCatcher();
    ~InterruptionCatcher();
    InterruptionCatcher(const InterruptionCatcher&) = delete;
    InterruptionCatcher& operator=(const InterruptionCatcher&) = delete;
};

// True once one of those signals came.
bool interruptionRequested();

} // namespace florvane::tool
