#pragma once

#include "Character.h"

namespace engine::model {

// A definition this engine does not read yet. It holds its place in the
// dictionary so that placing it is not taken for a reference to nothing;
// it draws nothing.
struct OtherCharacter : Character {
    OtherCharacter(std::uint16_t characterId, int definingTagCode)
        : Character(characterId, CharacterKind::Other), tagCode(definingTagCode) {}

    int tagCode;
};

} // namespace engine::model
