/*
 * Base of every dictionary definition: an id and a kind fixed at construction, stored in
 * Dictionary by id. The virtual destructor lets derived definitions be owned through Character
 * pointers.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace engine::model {

enum class CharacterKind {
    Shape,
    MorphShape,
    Sprite,
    Bitmap,
    Font,
    Text,
    EditText,
    Button,
    Sound,
    Video,
    Other,
};

// Anything the dictionary holds. Definitions are immutable once loaded.
struct Character {
    explicit Character(std::uint16_t characterId, CharacterKind characterKind)
        : id(characterId), kind(characterKind) {}
    virtual ~Character() = default;

    std::uint16_t id;
    CharacterKind kind;
};

using Dictionary = std::unordered_map<std::uint16_t, std::shared_ptr<const Character>>;

} // namespace engine::model
