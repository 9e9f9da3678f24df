#pragma once

#include "Character.h"
#include "Timeline.h"

#include <QRectF>

#include <optional>

namespace engine::model {

struct Sprite : Character {
    explicit Sprite(std::uint16_t characterId) : Character(characterId, CharacterKind::Sprite) {}

    Timeline timeline;
    // DefineScalingGrid: the centre of the nine slices, twips; absent when
    // the sprite scales as a whole.
    std::optional<QRectF> scalingGrid;
};

} // namespace engine::model
