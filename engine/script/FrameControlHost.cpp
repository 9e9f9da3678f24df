/*
 * Runs a frame script without an object model by decoding its bytes with ActionList and applying
 * each decoded frame action to the TimelineControl in order. Every goto stops the timeline first,
 * and run reports whether any goto moved it. Action codes the decoder marks unsupported are
 * reported through the diagnostics sink at most once per code for the life of this host, using a
 * 256-bit set indexed by code.
 */
#include "FrameControlHost.h"

#include "ActionList.h"
#include "io/Diagnostics.h"

#include <cstdio>

namespace engine::script {

bool FrameControlHost::run(const timeline::ScriptCall& call, timeline::TimelineControl& control)
{
    // OR-accumulated, so one successful goto anywhere in the list makes run return true.
    bool jumped = false;
    // The decoder gets the frame count, the frame being played and the file version.
    const ActionContext context{control.frameCount(), control.currentFrame(), call.swfVersion};
    for (const FrameAction& action : ActionList::decode(call.code, context).actions) {
        switch (action.kind) {
        case FrameAction::Kind::Stop: control.stop(); break;
        case FrameAction::Kind::Play: control.play(); break;
        case FrameAction::Kind::GotoFrame:
            // Stopping before the jump leaves the timeline parked on the target frame rather than
            // playing on from it.
            control.stop();
            jumped |= control.gotoFrame(action.frame);
            break;
        case FrameAction::Kind::GotoLabel:
            // An unknown label leaves the timeline as it was, playing or not.
            if (control.hasLabel(action.label)) {
                control.stop();
                jumped |= control.gotoLabel(action.label);
            }
            break;
        case FrameAction::Kind::NextFrame:
            control.stop();
            // Relative to the current frame at this point, so after an earlier goto in the same
            // list it steps from the new frame.
            jumped |= control.gotoFrame(control.currentFrame() + 1);
            break;
        case FrameAction::Kind::PreviousFrame:
            control.stop();
            jumped |= control.gotoFrame(control.currentFrame() - 1);
            break;
        case FrameAction::Kind::StopSounds: control.stopAllSounds(); break;
        case FrameAction::Kind::Unsupported: noteUnsupported(action.code); break;
        }
    }
    return jumped;
}

void FrameControlHost::noteUnsupported(std::uint8_t code)
{
    // With no diagnostics sink the code is not marked, so nothing is recorded and nothing
    // reported.
    if (m_noted.test(code) || !m_diagnostics)
        return;
    m_noted.set(code);
    char text[96];
    // The message is truncated to fit 96 bytes, including the terminator.
    std::snprintf(text, sizeof text, "script action 0x%02X is not run by this player; skipped", unsigned(code));
    m_diagnostics->report("script", text);
}

} // namespace engine::script
