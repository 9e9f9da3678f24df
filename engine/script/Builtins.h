#pragma once

// Installers of the built-in library, one per area, all called by the Vm.

#include "Object.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine::script {

class Vm;
class Object;
class Value;

void installBuiltins(Vm& vm);
void installObjectLibrary(Vm& vm);
void installArrayLibrary(Vm& vm);
void installStringLibrary(Vm& vm);
void installNumberLibrary(Vm& vm);
void installMathLibrary(Vm& vm);
void installDateLibrary(Vm& vm);
void installGlobalFunctions(Vm& vm);
void installClipLibrary(Vm& vm);
void installMovieClipLibrary(Vm& vm);
void installClipDragging(Vm& vm);
void installDrawingLibrary(Vm& vm);
void installColorLibrary(Vm& vm);
void installStageLibrary(Vm& vm);
void installKeyLibrary(Vm& vm);
void installTextFieldLibrary(Vm& vm);
void installSystemLibrary(Vm& vm);
void installXmlLibrary(Vm& vm);
void installSharedObjectLibrary(Vm& vm);
void installSoundLibrary(Vm& vm);
void installMediaLibrary(Vm& vm);
void installMovieClipLoaderLibrary(Vm& vm);
void installContextMenuLibrary(Vm& vm);

// ToggleQuality: high becomes low, anything else high.
void toggleQuality(Vm& vm);
// The fscommands that change the stage itself (showmenu, allowscale) take
// effect here; the host still hears every address.
void heedPlayerCommand(Vm& vm, std::string_view url, std::string_view args);
void installBitmapDataLibrary(Vm& vm);

// Gives 'o' addListener, removeListener and broadcastMessage, as
// AsBroadcaster.initialize does.
void makeBroadcaster(Vm& vm, Object* o);

// A property of 'on' read by 'get' and written by 'set'; without 'set'
// writes are ignored.
void accessor(Vm& vm, Object* on, const char* name, Value (*get)(struct CallContext&),
              Value (*set)(struct CallContext&) = nullptr, std::uint16_t flags = DontEnum);

// Defines a constructor function on _global with its prototype object.
Object* defineClass(Vm& vm, const char* name, Object* prototype, Value (*constructor)(struct CallContext&));

// A position given relative to a sequence of 'length' items (negative
// counts from the end), clamped into 0..length; 'fallback' when undefined.
// Array and String methods (slice, splice, ...) read their arguments so.
std::size_t relativePosition(Vm& vm, Value v, std::size_t length, std::size_t fallback);

} // namespace engine::script
