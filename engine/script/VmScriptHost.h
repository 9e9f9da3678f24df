#pragma once

// The script host the stage runs frame, init, button and clip-event actions
// through. Each timeline gets a plain object standing for it, so scripts can
// keep variables on it and drive it with play/stop/goto until movie clips
// have objects of their own.

#include "Vm.h"
#include "timeline/ScriptHost.h"

#include <cstdint>
#include <unordered_map>

namespace engine::model {
struct Movie;
}

namespace engine::script {

// The movie's ScriptLimits (or their defaults) as VM limits.
VmLimits limitsOf(const model::Movie& movie);

class VmScriptHost final : public timeline::ScriptHost {
public:
    VmScriptHost(VmHost& host, io::Diagnostics& diagnostics, VmLimits limits = {});

    bool run(const timeline::ScriptCall& call, timeline::TimelineControl& control) override;

    // The object standing for a timeline (null: the root).
    Object* timelineObject(const timeline::Instance* instance);
    Vm& vm() { return vm_; }

private:
    Vm vm_;
    // By instance serial (never reused), so a new instance at a freed address
    // does not inherit another's variables; the root has its own key.
    std::unordered_map<std::uint64_t, Object*> timelines_;
    std::size_t collectAfter_ = 1 << 14;
};

} // namespace engine::script
