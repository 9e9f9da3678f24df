#pragma once

// Installers of the built-in library, one per area, all called by the Vm.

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
void installKeyLibrary(Vm& vm);
void installTextFieldLibrary(Vm& vm);
void installSystemLibrary(Vm& vm);
void installXmlLibrary(Vm& vm);
void installSharedObjectLibrary(Vm& vm);

// Defines a constructor function on _global with its prototype object.
Object* defineClass(Vm& vm, const char* name, Object* prototype, Value (*constructor)(struct CallContext&));

} // namespace engine::script
