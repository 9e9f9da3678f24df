#pragma once

#include "Value.h"

namespace engine::script {

// Unwinds a script cut off by a limit; caught where the run started.
struct ScriptAbort {};

// A value thrown by Throw, unwinding to the nearest Try.
struct ScriptThrow {
    Value value;
};

} // namespace engine::script
