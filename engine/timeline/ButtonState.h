#pragma once

#include "model/Button.h"

#include <cstdint>

namespace engine::timeline {

// Where the pointer and the mouse button stand relative to one button.
enum class ButtonState : std::uint8_t { Idle, OverUp, OverDown, OutDown };

// The records a button shows in a state. A push button dragged off while
// pressed shows its Over characters.
inline std::uint8_t shownRecords(ButtonState state)
{
    switch (state) {
    case ButtonState::OverUp: return model::ButtonOver;
    case ButtonState::OverDown: return model::ButtonDown;
    case ButtonState::OutDown: return model::ButtonOver;
    case ButtonState::Idle: break;
    }
    return model::ButtonUp;
}

} // namespace engine::timeline
