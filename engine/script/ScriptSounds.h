#pragma once

// The script side of sound: the movie's sound control (when the stage plays
// sound), the volume and pan scripts gave each clip and the whole movie, and
// the Sound objects waiting to hear that a voice they started ended or a
// file they asked for loaded. Those objects stay alive until they heard it.

#include "timeline/SoundControl.h"

#include <map>
#include <vector>

namespace engine::script {

class Object;
class Vm;

class ScriptSounds {
public:
    explicit ScriptSounds(Vm& vm) : vm_(vm) {}
    ScriptSounds(const ScriptSounds&) = delete;
    ScriptSounds& operator=(const ScriptSounds&) = delete;

    void attach(timeline::SoundControl& control) { control_ = &control; }
    // Null when nothing plays the movie's sound.
    timeline::SoundControl* control() const { return control_; }

    // Kept here as well as in the mixer, so scripts read back what they set
    // whether or not anything is heard.
    timeline::SoundTransform transform(timeline::SoundScope scope) const;
    void setTransform(timeline::SoundScope scope, const timeline::SoundTransform& transform);

    // 'sound' started 'voice': it hears how the voice ends.
    void follow(timeline::SoundVoice voice, Object* sound);
    // 'sound' finished loading a file; its onLoad hears 'ok' in the next step.
    void loaded(Object* sound, bool ok);

    // The next script step: Sound objects note where their ended voices
    // stopped, those that played out hear onSoundComplete, and loads are
    // announced, each in the order it happened.
    void step();

private:
    Vm& vm_;
    timeline::SoundControl* control_ = nullptr;
    timeline::SoundTransform global_;
    std::map<timeline::TimelineKey, timeline::SoundTransform> clips_;
    std::map<timeline::SoundVoice, Object*> following_;
    std::vector<std::pair<Object*, bool>> loads_;
};

// Where a Sound object keeps its state, as hidden properties the library
// and the steps above share.
namespace sound_slots {
constexpr const char* target = "__soundTarget";     // the clip it was made for; absent: every sound
constexpr const char* handle = "__soundHandle";     // the attached or loaded sound
constexpr const char* voice = "__soundVoice";       // its latest start
constexpr const char* position = "__soundPosition"; // seconds, where its latest start ended
constexpr const char* bytes = "__soundBytes";       // the size of the file it loaded
} // namespace sound_slots

} // namespace engine::script
