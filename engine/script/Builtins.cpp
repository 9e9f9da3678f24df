#include "Builtins.h"

#include "Vm.h"

namespace engine::script {

Object* defineClass(Vm& vm, const char* name, Object* prototype, Value (*constructor)(CallContext&))
{
    Object* ctor = vm.newFunction(constructor, prototype);
    vm.global()->defineOwn(name, Value::object(ctor), DontEnum);
    return ctor;
}

void installBuiltins(Vm& vm)
{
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
    installKeyLibrary(vm);
    installTextFieldLibrary(vm);
    installSystemLibrary(vm);
    installXmlLibrary(vm);
    installSharedObjectLibrary(vm);
}

} // namespace engine::script
