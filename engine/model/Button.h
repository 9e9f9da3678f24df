#pragma once

#include "Character.h"
#include "Color.h"
#include "Placement.h"
#include "Sound.h"

#include <QRectF>
#include <QTransform>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine::model {

// Bits of ButtonRecord::states.
enum ButtonStateFlag : std::uint8_t {
    ButtonUp = 0x01,
    ButtonOver = 0x02,
    ButtonDown = 0x04,
    ButtonHitTest = 0x08,
};

struct ButtonRecord {
    std::uint8_t states = 0; // ButtonStateFlag bits
    std::uint16_t characterId = 0;
    std::uint16_t depth = 0;
    Placement placement; // matrix, colour transform, filters and blend mode
};

// Bits of ButtonAction::conditions: the two condition bytes of DefineButton2
// as one number, high byte first (the key code bits left out).
enum ButtonCondition : std::uint16_t {
    IdleToOverDown = 0x8000,
    OutDownToIdle = 0x4000,
    OutDownToOverDown = 0x2000,
    OverDownToOutDown = 0x1000,
    OverDownToOverUp = 0x0800,
    OverUpToOverDown = 0x0400,
    OverUpToIdle = 0x0200,
    IdleToOverUp = 0x0100,
    OverDownToIdle = 0x0001,
};

struct ButtonAction {
    std::uint16_t conditions = 0;
    std::uint8_t keyCode = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> code;
};

// DefineButton and DefineButton2, with DefineButtonCxform applied.
struct Button : Character {
    explicit Button(std::uint16_t characterId) : Character(characterId, CharacterKind::Button) {}

    bool trackAsMenu = false;
    std::vector<ButtonRecord> records; // in file order
    std::vector<ButtonAction> actions;
    std::optional<QRectF> scalingGrid; // DefineScalingGrid, twips
    // DefineButtonSound, by transition: OverUpToIdle, IdleToOverUp,
    // OverUpToOverDown, OverDownToOverUp.
    std::array<std::optional<ButtonSound>, 4> sounds;
};

} // namespace engine::model
