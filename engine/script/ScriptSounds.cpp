/*
 * Keeps the sound transforms that scripts set for each clip and for the whole movie, and forwards
 * each change to the sound control when one is attached. Also queues Sound objects that wait on a
 * voice ending or a load finishing. Each waiting object is pinned in the VM when it is queued and
 * unpinned in step after its callback has run.
 */
#include "ScriptSounds.h"

#include "Object.h"
#include "Vm.h"

namespace engine::script {

timeline::SoundTransform ScriptSounds::transform(timeline::SoundScope scope) const
{
    if (!scope)
        return global_;
    auto it = clips_.find(*scope);
    // A clip that never had a transform set reads the default transform, not the global one.
    return it == clips_.end() ? timeline::SoundTransform{} : it->second;
}

void ScriptSounds::setTransform(timeline::SoundScope scope, const timeline::SoundTransform& transform)
{
    if (scope)
        clips_[*scope] = transform;
    else
        global_ = transform;
    if (control_)
        control_->setTransform(scope, transform);
}

void ScriptSounds::follow(timeline::SoundVoice voice, Object* sound)
{
    following_[voice] = sound;
    vm_.pin(sound);
}

void ScriptSounds::loaded(Object* sound, bool ok)
{
    loads_.emplace_back(sound, ok);
    vm_.pin(sound);
}

void ScriptSounds::step()
{
    if (control_) {
        for (const timeline::SoundVoiceEnd& end : control_->takeEndedVoices()) {
            auto it = following_.find(end.voice);
            if (it == following_.end())
                continue;
            Object* sound = it->second;
            following_.erase(it);
            Value self = Value::object(sound);
            // Only the voice the object last started records its end position, so an older voice
            // ending can't overwrite it.
            if (Property* latest = sound->findOwn(sound_slots::voice, true);
                latest && latest->value.isNumber() && latest->value.asNumber() == double(end.voice))
                sound->defineOwn(sound_slots::position, Value::number(end.seconds), DontEnum);
            if (end.completed)
                vm_.call(vm_.get(self, "onSoundComplete"), self, {});
            vm_.unpin(sound);
        }
    }
    // The queue is moved out first, so loads queued by an onLoad handler wait for the next step
    // instead of joining this loop.
    auto loads = std::move(loads_);
    loads_.clear();
    for (auto [sound, ok] : loads) {
        Value self = Value::object(sound);
        Value success = Value::boolean(ok);
        vm_.call(vm_.get(self, "onLoad"), self, std::span(&success, 1));
        vm_.unpin(sound);
    }
}

} // namespace engine::script
