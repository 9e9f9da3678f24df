#pragma once

// Readers of the sound tags. Each reads one record kind from a reader that
// stands at the tag body (after the id where the loader has claimed one) and
// returns nothing when the record is too short to use.

#include "Button.h"
#include "Sound.h"
#include "io/ByteReader.h"

#include <memory>
#include <optional>

namespace engine::model {

// The shared format/rate/size/type byte.
SoundEncoding readSoundEncoding(std::uint8_t bits);

std::shared_ptr<Sound> readDefineSound(io::ByteReader& in);
std::optional<SoundInfo> readSoundInfo(io::ByteReader& in);
std::optional<StartSound> readStartSound(io::ByteReader& in);
std::optional<StartSound> readStartSound2(io::ByteReader& in);
std::optional<SoundStreamHead> readSoundStreamHead(io::ByteReader& in);
// DefineButtonSound: the button with its transition sounds (the reader
// stands after the button id). Sounds before a cut stay.
std::shared_ptr<Button> withButtonSounds(const Button& button, io::ByteReader& in);

} // namespace engine::model
