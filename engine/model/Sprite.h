#pragma once

#include "Character.h"
#include "Timeline.h"

namespace engine::model {

struct Sprite : Character {
    explicit Sprite(std::uint16_t characterId) : Character(characterId, CharacterKind::Sprite) {}

    Timeline timeline;
};

} // namespace engine::model
