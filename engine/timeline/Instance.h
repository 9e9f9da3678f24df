#pragma once

#include "ButtonState.h"
#include "TimelineState.h"
#include "model/Character.h"
#include "model/Color.h"

#include <QTransform>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::timeline {

// One object on a display list. Sprite instances carry their own timeline in
// 'nested'; for every other kind it stays empty.
struct Instance {
    std::uint16_t characterId = 0;
    std::shared_ptr<const model::Character> character;
    QTransform matrix;
    model::ColorTransform colorTransform;
    std::uint16_t ratio = 0;
    std::string name;
    std::uint16_t clipDepth = 0; // 0: not a mask
    std::uint8_t blendMode = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> filterData; // null when none
    bool cacheAsBitmap = false;
    // The frame of the parent timeline whose tag created this object. Two
    // states of a timeline hold "the same" object at a depth only when
    // character and placing frame agree; gotos rely on that.
    int placedFrame = 0;
    // Buttons keep the characters of their shown state in 'nested'.
    TimelineState nested;
    ButtonState buttonState = ButtonState::Idle;

    bool isSprite() const { return character && character->kind == model::CharacterKind::Sprite; }
    bool isButton() const { return character && character->kind == model::CharacterKind::Button; }

    friend bool operator==(const Instance& a, const Instance& b)
    {
        const bool sameFilters = a.filterData == b.filterData
            || (a.filterData && b.filterData && *a.filterData == *b.filterData)
            || (!a.filterData && b.filterData && b.filterData->empty())
            || (a.filterData && a.filterData->empty() && !b.filterData);
        return a.characterId == b.characterId && a.character == b.character && a.matrix == b.matrix
            && a.colorTransform == b.colorTransform && a.ratio == b.ratio && a.name == b.name
            && a.clipDepth == b.clipDepth && a.blendMode == b.blendMode && sameFilters
            && a.cacheAsBitmap == b.cacheAsBitmap && a.placedFrame == b.placedFrame && a.nested == b.nested
            && a.buttonState == b.buttonState;
    }
};

} // namespace engine::timeline
