#pragma once

// The script host the stage runs frame, init, button and clip-event actions
// through. Each timeline gets a plain object standing for it, so scripts can
// keep variables on it and drive it with play/stop/goto until movie clips
// have objects of their own.

#include "Vm.h"
#include "timeline/ScriptHost.h"

#include <unordered_map>

namespace engine::script {

class VmScriptHost final : public timeline::ScriptHost {
public:
    VmScriptHost(VmHost& host, io::Diagnostics& diagnostics, VmLimits limits = {});

    bool run(const timeline::ScriptCall& call, timeline::TimelineControl& control) override;

    // The object standing for a timeline (null: the root).
    Object* timelineObject(const timeline::Instance* instance);
    Vm& vm() { return vm_; }

private:
    Vm vm_;
    std::unordered_map<const timeline::Instance*, Object*> timelines_;
    std::size_t collectAfter_ = 1 << 14;
};

} // namespace engine::script
