// libFuzzer entry over action lists: the first byte picks the file version
// (4 to 10), the rest runs as a frame script on a fresh VM, then its timers
// fire and the heap is collected. Any input must end without a crash, a hang
// (the time limit is short) or memory running away.
#include "io/Diagnostics.h"
#include "script/Vm.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

struct QuietHost final : engine::script::VmHost {
    void trace(std::string_view) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    QuietHost host;
    engine::io::SilentDiagnostics diagnostics;
    engine::script::VmLimits limits;
    limits.timeout = std::chrono::milliseconds(200);
    engine::script::Vm vm(host, diagnostics, limits);
    engine::script::Object* timeline = vm.newClipObject();
    vm.pin(timeline);
    vm.setRoot(timeline);
    const int version = 4 + data[0] % 7;
    std::span<const std::uint8_t> code(data + 1, size - 1);
    vm.run(code, timeline, version);
    vm.advanceClock(100);
    vm.collectGarbage();
    vm.run(code, timeline, version);
    return 0;
}
