#pragma once

#include "ButtonState.h"
#include "FieldState.h"
#include "Drawing.h"
#include "TimelineState.h"
#include "model/Character.h"
#include "model/Color.h"
#include "model/Placement.h"

#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::timeline {

// What a running movie adds to an object beyond what its timeline placed:
// kept across gotos and checkpoints for as long as the object stays.
struct InstanceRuntime {
    // A script has moved, scaled or recoloured the object: its timeline no
    // longer changes those.
    bool scripted = false;
    // A text field that a script, a bound variable or the viewer changed;
    // none while the field is as authored.
    std::optional<FieldState> field;
    // The script side's object for this instance; 0 while it has none.
    std::uint64_t scriptObject = 0;
    // Made by a script (attachMovie and its kin): timeline tags and gotos
    // leave it alone until a script removes it.
    bool scriptCreated = false;
    // _visible set false: neither drawn nor hit by the pointer.
    bool hidden = false;
    // What the drawing methods drew, under the children; none until then.
    std::shared_ptr<const Drawing> drawing;
    // setMask: the serial of the object that masks this one (0: none), and
    // whether this object masks another, so is not drawn itself.
    std::uint32_t maskSerial = 0;
    bool scriptMask = false;
    // A bitmap shown by itself is smoothed as it is scaled or turned (as far
    // as the drawing quality allows); attachBitmap turns it off unless asked.
    bool smoothBitmap = true;

    friend bool operator==(const InstanceRuntime&, const InstanceRuntime&) = default;
};

// One object on a display list. Sprite instances carry their own timeline in
// 'nested'; for every other kind it stays empty.
struct Instance {
    std::uint16_t characterId = 0;
    std::shared_ptr<const model::Character> character;
    model::Placement placement;
    // The frame of the parent timeline whose tag created this object. Two
    // states of a timeline hold "the same" object at a depth only when
    // character and placing frame agree; gotos rely on that.
    int placedFrame = 0;
    // Given when the object is created and never reused by its player, so
    // sound and scripts can follow one object while it lives.
    std::uint32_t serial = 0;
    // Buttons keep the characters of their shown state in 'nested'.
    TimelineState nested;
    ButtonState buttonState = ButtonState::Idle;
    InstanceRuntime runtime;

    bool isSprite() const { return character && character->kind == model::CharacterKind::Sprite; }
    bool isButton() const { return character && character->kind == model::CharacterKind::Button; }

    // Equal content: the serial is left out, so a replayed list equals the
    // list it replays.
    friend bool operator==(const Instance& a, const Instance& b)
    {
        return a.characterId == b.characterId && a.character == b.character && a.placement == b.placement
            && a.placedFrame == b.placedFrame && a.nested == b.nested && a.buttonState == b.buttonState
            && a.runtime == b.runtime;
    }
};

// How a text field instance looks now: what a script changed, else its
// definition. Null for other kinds.
inline const model::EditText* fieldLook(const Instance& instance)
{
    if (!instance.character || instance.character->kind != model::CharacterKind::EditText)
        return nullptr;
    return instance.runtime.field ? instance.runtime.field->look.get()
                                  : static_cast<const model::EditText*>(instance.character.get());
}

// The running state of a text field instance, made from its definition when
// nothing changed it yet.
inline FieldState fieldStateOf(const Instance& instance)
{
    return instance.runtime.field
        ? *instance.runtime.field
        : FieldState::initial(std::static_pointer_cast<const model::EditText>(instance.character));
}

} // namespace engine::timeline
