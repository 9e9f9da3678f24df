#pragma once

// The state of one running action list or function call.

#include "FunctionCode.h"
#include "Object.h"
#include "Value.h"

#include <memory>
#include <vector>

namespace engine::script {

struct Frame {
    std::shared_ptr<const CodeBlock> block;
    std::shared_ptr<const std::vector<Value>> constants;
    std::vector<Value> registers;
    // Scope chain, outermost first: _global, the timeline or captured
    // scopes, then activations and With objects.
    std::vector<Object*> scope;
    Value thisValue;
    Object* timeline = nullptr; // base timeline for variables and timeline actions
    Object* target = nullptr;   // SetTarget: where timeline actions go (null: timeline)
    bool targetMissing = false; // SetTarget named something that does not exist
    Object* activation = nullptr; // made on first use in DefineFunction2 bodies
    std::size_t activationSlot = 0; // where it goes in 'scope'
    bool inFunction = false;
    Object* callee = nullptr;
    Object* home = nullptr;
    Object* caller = nullptr;
    int version = 6;
    std::size_t stackBase = 0;
    Value returnValue;
};

} // namespace engine::script
