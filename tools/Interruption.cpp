/*
 * Installs one handler for SIGINT, SIGTERM and SIGHUP that only records that a signal arrived,
 * while keeping the dispositions they had before. The destructor restores those earlier
 * dispositions. interruptionRequested polls the flag, which nothing here resets once set.
 */
#include "Interruption.h"

#include <csignal>
#include <iterator>

namespace florvane::tool {

namespace {

// A volatile sig_atomic_t is the type a signal handler may write and ordinary code read.
volatile std::sig_atomic_t requested = 0;
constexpr int caughtSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The earlier actions, at the same index as their signal in caughtSignals.
struct sigaction previous[std::size(caughtSignals)];

extern "C" void noteInterruption(int)
{
    requested = 1;
}

} // namespace

InterruptionCatcher::InterruptionCatcher()
{
    struct sigaction action {};
    action.sa_handler = noteInterruption;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(caughtSignals); ++i)
        sigaction(caughtSignals[i], &action, &previous[i]);
}

InterruptionCatcher::~InterruptionCatcher()
{
    for (std::size_t i = 0; i < std::size(caughtSignals); ++i)
        sigaction(caughtSignals[i], &previous[i], nullptr);
}

bool interruptionRequested()
{
    return requested != 0;
}

} // namespace florvane::tool
