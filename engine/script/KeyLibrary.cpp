// Key and Mouse: the keyboard and pointer state the stage feeds in, and
// their listeners (broadcasters, as AsBroadcaster makes them).

#include "Builtins.h"
#include "DisplayBinding.h"
#include "Vm.h"
#include "timeline/TypedKey.h"

namespace engine::script {

namespace {

Value isDown(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    return Value::boolean(display && display->isKeyDown(c.vm.toInt32(c.arg(0))));
}

Value getCode(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    return Value::number(display ? display->lastKey() : 0);
}

// Letters and digits type as themselves; other keys give their code.
Value getAscii(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    const int code = display ? display->lastKey() : 0;
    return Value::number(timeline::asciiOf(code, display && display->isKeyDown(timeline::kShiftKey)));
}

// The window hides the pointer over the movie; both give the visibility
// before the call, 1 or 0.
Value showPointer(CallContext& c, bool show)
{
    DisplayBinding* display = c.vm.display();
    if (!display)
        return Value::number(1);
    const bool wasShown = !display->pointerHidden();
    display->setPointerHidden(!show);
    return Value::number(wasShown ? 1 : 0);
}
Value hidePointer(CallContext& c) { return showPointer(c, false); }
Value unhidePointer(CallContext& c) { return showPointer(c, true); }

} // namespace

void makeBroadcaster(Vm& vm, Object* o)
{
    Object* broadcaster = vm.get(Value::object(vm.global()), "AsBroadcaster").asObject();
    if (!broadcaster)
        return;
    Value target = Value::object(o);
    vm.call(vm.get(Value::object(broadcaster), "initialize"), Value::object(broadcaster), std::span(&target, 1));
}

void installKeyLibrary(Vm& vm)
{
    Object* key = vm.newObject();
    vm.global()->defineOwn("Key", Value::object(key), DontEnum);
    const std::pair<const char*, int> codes[] = {
        {"BACKSPACE", 8}, {"TAB", 9},     {"ENTER", 13},    {"SHIFT", 16},  {"CONTROL", 17},
        {"CAPSLOCK", 20}, {"ESCAPE", 27}, {"SPACE", 32},    {"PGUP", 33},   {"PGDN", 34},
        {"END", 35},      {"HOME", 36},   {"LEFT", 37},     {"UP", 38},     {"RIGHT", 39},
        {"DOWN", 40},     {"INSERT", 45}, {"DELETEKEY", 46},
    };
    for (auto [name, code] : codes)
        key->defineOwn(name, Value::number(code), DontEnum | DontDelete | ReadOnly);
    vm.method(key, "isDown", isDown);
    vm.method(key, "getCode", getCode);
    vm.method(key, "getAscii", getAscii);
    makeBroadcaster(vm, key);

    Object* mouse = vm.newObject();
    vm.global()->defineOwn("Mouse", Value::object(mouse), DontEnum);
    vm.method(mouse, "hide", hidePointer);
    vm.method(mouse, "show", unhidePointer);
    makeBroadcaster(vm, mouse);
}

} // namespace engine::script
