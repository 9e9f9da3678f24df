#pragma once

// The event handlers a PlaceObject gave a sprite (its CLIPACTIONS bytes),
// and the events clips hear.

#include "model/Placement.h"

#include <cstdint>
#include <span>
#include <vector>

namespace engine::script {

// Event flags as the file stores them, read little-endian.
enum ClipEvent : std::uint32_t {
    ClipLoad = 0x1,
    ClipEnterFrame = 0x2,
    ClipUnload = 0x4,
    ClipMouseMove = 0x8,
    ClipMouseDown = 0x10,
    ClipMouseUp = 0x20,
    ClipKeyDown = 0x40,
    ClipKeyUp = 0x80,
    ClipData = 0x100,
    ClipInitialize = 0x200,
    ClipPress = 0x400,
    ClipRelease = 0x800,
    ClipReleaseOutside = 0x1000,
    ClipRollOver = 0x2000,
    ClipRollOut = 0x4000,
    ClipDragOver = 0x8000,
    ClipDragOut = 0x10000,
    ClipKeyPress = 0x20000,
    ClipConstruct = 0x40000,
};

struct ClipEventHandler {
    std::uint32_t events = 0;
    std::uint8_t keyCode = 0; // ClipKeyPress only
    // The bytes a branch of the handler may reach, from the first kept byte
    // to the handler's end; running starts at 'entry'.
    std::span<const std::uint8_t> code;
    std::size_t entry = 0;
};

// The records of a CLIPACTIONS block; a record cut short ends the list.
// 'swfVersion' decides the flag width (2 bytes up to 5, 4 from 6).
std::vector<ClipEventHandler> clipEventHandlers(const model::ActionBytes& clipActions, int swfVersion);

} // namespace engine::script
