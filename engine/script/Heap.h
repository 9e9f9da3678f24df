#pragma once

// Owner of every script object and string of one VM. Memory is reclaimed by
// mark and sweep: the VM marks from its roots (globals, the registered clip
// objects, timers, and whatever is running) and the heap frees everything
// unmarked, cycles included. Collection only happens between script runs,
// so native code may hold plain pointers while a script runs.

#include "Object.h"
#include "Value.h"

#include <memory>
#include <string>
#include <vector>

namespace engine::script {

class Heap {
public:
    Object* allocate(ObjectKind kind, Object* proto);
    const StringCell* string(std::string text);

    void mark(Value v);
    void mark(Object* o);
    void mark(const StringCell* s);
    // Marks whatever was queued by mark(), then frees the unmarked.
    void sweep();

    std::size_t objectCount() const { return objects_.size(); }
    std::size_t stringCount() const { return strings_.size(); }
    // Allocations since the last sweep; the VM collects when this grows.
    std::size_t allocatedSinceSweep() const { return allocatedSinceSweep_; }

private:
    void traceChildren(Object* o);

    std::vector<std::unique_ptr<Object>> objects_;
    std::vector<std::unique_ptr<StringCell>> strings_;
    std::vector<Object*> grey_;
    std::size_t allocatedSinceSweep_ = 0;
};

} // namespace engine::script
