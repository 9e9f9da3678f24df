#pragma once

#include "timeline/ScriptHost.h"

#include <bitset>

namespace engine::io {
class Diagnostics;
}

namespace engine::script {

// The script host that obeys only the frame-control part of a script (stop,
// play, gotos, with branches followed: see ActionList). Anything that needs
// an object model ends the script there and is reported once per action.
class FrameControlHost final : public timeline::ScriptHost {
public:
    explicit FrameControlHost(io::Diagnostics* diagnostics = nullptr) : m_diagnostics(diagnostics) {}

    bool run(const timeline::ScriptCall& call, timeline::TimelineControl& control) override;

private:
    void noteUnsupported(std::uint8_t code);

    io::Diagnostics* m_diagnostics;
    std::bitset<256> m_noted;
};

} // namespace engine::script
