#pragma once

#include "Color.h"
#include "Placement.h"
#include "Sound.h"

#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine::model {

// PlaceObject, PlaceObject2 and PlaceObject3 in one form: where, which
// character, and the placement fields the tag gives.
struct PlaceObject : PlacementChange {
    std::uint16_t depth = 0;
    bool move = false;
    std::optional<std::uint16_t> characterId;
    std::optional<std::string> className; // PlaceObject3, AS3 movies only
};

struct RemoveObject {
    std::uint16_t depth = 0;
};

// Action bytecode of a DoAction tag, run when its frame is shown.
struct DoAction {
    SharedActions code;
};

// A sound start is held by pointer: it is rare and large, and every frame tag
// pays for the largest alternative.
using FrameTag = std::variant<PlaceObject, RemoveObject, DoAction, std::shared_ptr<const StartSound>, SoundStreamBlock>;

// DoInitAction: runs once, the first time its frame is reached, before the
// frame's own actions.
struct InitAction {
    std::uint16_t spriteId = 0;
    SharedActions code;
};

struct Frame {
    std::vector<FrameTag> tags; // in file order
    std::vector<std::string> labels;
    std::vector<InitAction> initActions; // in file order; main timeline only
};

// The frames of the main movie or of a sprite, built from the ShowFrame tags
// actually present (always at least one frame).
struct Timeline {
    std::vector<Frame> frames;
    std::unordered_map<std::string, int> labelToFrame; // 0-based frame
    int declaredFrameCount = 0;
    int showFrameCount = 0; // ShowFrame tags read; frames may hold one more
    std::optional<SoundStreamHead> streamHead; // the first one counts
};

} // namespace engine::model
