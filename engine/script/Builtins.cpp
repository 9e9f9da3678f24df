/*
 * Sets up the script built-ins in a Vm. It first allocates the array, string, number, boolean and
 * clip prototypes on Object.prototype and hands them to the Vm, then runs each area's installer in
 * turn. The installers run after setPrototypes, so code that reaches a prototype through the Vm,
 * such as the clip prototype read when dragging is installed, finds it already set. The helpers
 * defineClass, accessor and relativePosition are shared by those installers.
 */
#include "Builtins.h"

#include "Vm.h"

#include <algorithm>

namespace engine::script {

Object* defineClass(Vm& vm, const char* name, Object* prototype, Value (*constructor)(CallContext&))
{
    // The prototype goes in with the function, and the constructor is returned so callers can add
    // static methods to it.
    Object* ctor = vm.newFunction(constructor, prototype);
    vm.global()->defineOwn(name, Value::object(ctor), DontEnum);
    return ctor;
}

void accessor(Vm& vm, Object* on, const char* name, NativeFunction get, NativeFunction set, std::uint16_t flags)
{
    // The slot's own value stays undefined; reads go through the getter. Without 'set' no setter
    // is made.
    Property& property = on->defineOwn(name, Value(), flags);
    property.getter = vm.newFunction(get);
    if (set)
        property.setter = vm.newFunction(set);
}

void installBuiltins(Vm& vm)
{
    // The array prototype is of the Array kind, while the other four are plain objects.
    Object* arrayPrototype = vm.heap().allocate(ObjectKind::Array, vm.objectPrototype());
    Object* stringPrototype = vm.heap().allocate(ObjectKind::Plain, vm.objectPrototype());
    Object* numberPrototype = vm.heap().allocate(ObjectKind::Plain, vm.objectPrototype());
    Object* booleanPrototype = vm.heap().allocate(ObjectKind::Plain, vm.objectPrototype());
    Object* clipPrototype = vm.heap().allocate(ObjectKind::Plain, vm.objectPrototype());
    vm.setPrototypes(arrayPrototype, stringPrototype, numberPrototype, booleanPrototype, clipPrototype);
    installObjectLibrary(vm);
    installArrayLibrary(vm);
    installStringLibrary(vm);
    installNumberLibrary(vm);
    installMathLibrary(vm);
    installDateLibrary(vm);
    installGlobalFunctions(vm);
    installClipLibrary(vm);
    installMovieClipLibrary(vm);
    installClipDragging(vm);
    installDrawingLibrary(vm);
    installColorLibrary(vm);
    installKeyLibrary(vm);
    installStageLibrary(vm);
    installTextFieldLibrary(vm);
    installSystemLibrary(vm);
    installXmlLibrary(vm);
    installSharedObjectLibrary(vm);
    installSoundLibrary(vm);
    installMediaLibrary(vm);
    installMovieClipLoaderLibrary(vm);
    installContextMenuLibrary(vm);
    installBitmapDataLibrary(vm);
}

std::size_t relativePosition(Vm& vm, Value v, std::size_t length, std::size_t fallback)
{
    if (v.isUndefined())
        return fallback;
    // Negative positions count back from the end and are clamped: with length 5, -2 gives 3, -9
    // gives 0 and 7 gives 5.
    double d = vm.toInteger(v);
    if (d < 0)
        d = std::max(0.0, double(length) + d);
    return std::size_t(std::min(d, double(length)));
}

} // namespace engine::script
