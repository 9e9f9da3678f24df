// Object, Function, Error, AsBroadcaster and ASSetPropFlags.

#include "Builtins.h"
#include "DisplayBinding.h"
#include "Vm.h"

#include <sstream>

namespace engine::script {

namespace {

Value objectConstructor(CallContext& c)
{
    Value v = c.arg(0);
    // An object argument, or any non-null, non-undefined argument actually passed, is boxed
    // through toObject, so Object(5) yields a Number wrapper. Otherwise a construction returns the
    // fresh 'this' and a plain call makes a new object.
    if (v.isObject() || (!v.isNullish() && !c.args.empty()))
        return Value::object(c.vm.toObject(v));
    if (c.constructing)
        return c.thisValue;
    return Value::object(c.vm.newObject());
}

Value objectToString(CallContext& c)
{
    Object* o = c.thisObject();
    // Only function receivers report "[type Function]"; every other receiver, arrays included,
    // gets "[object Object]".
    if (o && o->kind == ObjectKind::Function)
        return c.vm.str("[type Function]");
    return c.vm.str("[object Object]");
}

Value objectValueOf(CallContext& c) { return c.thisValue; }

Value addProperty(CallContext& c)
{
    Object* o = c.thisObject();
    std::string name = c.vm.toString(c.arg(0));
    Object* getter = c.arg(1).asObject();
    Value setterValue = c.arg(2);
    Object* setter = setterValue.asObject();
    // Fails on an empty name or a non-callable getter. The setter may be null, meaning no setter,
    // but any other non-function value fails.
    if (!o || name.empty() || !getter || !getter->isCallable())
        return Value::boolean(false);
    if (!setterValue.isNull() && !(setter && setter->isCallable()))
        return Value::boolean(false);
    // defineOwn clears getter and setter, so they are attached afterwards; the slot's own value
    // stays undefined.
    Property& p = o->defineOwn(name, Value());
    p.getter = getter;
    p.setter = setter;
    return Value::boolean(true);
}

Value watch(CallContext& c)
{
    Object* o = c.thisObject();
    Object* callback = c.arg(1).asObject();
    if (!o || !callback || !callback->isCallable())
        return Value::boolean(false);
    // There is one watch per name, so watching the same name again replaces the earlier callback.
    // The third argument is kept as the watch's data.
    o->watches[c.vm.toString(c.arg(0))] = Watch{callback, c.arg(2), false};
    return Value::boolean(true);
}

Value unwatch(CallContext& c)
{
    Object* o = c.thisObject();
    return Value::boolean(o && o->watches.erase(c.vm.toString(c.arg(0))) > 0);
}

Value hasOwnProperty(CallContext& c)
{
    Object* o = c.thisObject();
    return Value::boolean(o && c.vm.hasOwn(o, c.vm.toString(c.arg(0))));
}

Value isPropertyEnumerable(CallContext& c)
{
    Object* o = c.thisObject();
    if (!o)
        return Value::boolean(false);
    std::string name = c.vm.toString(c.arg(0));
    // Array elements live in 'elements' rather than the property map, so an index name is checked
    // through hasOwn and counts as enumerable.
    if (o->kind == ObjectKind::Array && arrayIndexOf(name) >= 0 && c.vm.hasOwn(o, name))
        return Value::boolean(true);
    Property* p = o->findOwn(name, c.vm.caseSensitive());
    return Value::boolean(p && !(p->flags & DontEnum));
}

Value isPrototypeOf(CallContext& c)
{
    Object* self = c.thisObject();
    Object* o = c.arg(0).asObject();
    int hops = 0;
    // The walk starts at the argument's prototype, so an object is never its own prototype. It
    // stops after 256 links, so a cyclic chain cannot loop forever.
    for (Object* p = o ? o->proto : nullptr; p && hops < 256; p = p->proto, ++hops)
        if (p == self)
            return Value::boolean(true);
    return Value::boolean(false);
}

Value registerClass(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    return Value::boolean(display && display->registerClass(c.vm.toString(c.arg(0)), c.arg(1).asObject()));
}

// --- Function

Value functionConstructor(CallContext& c) { return c.constructing ? c.thisValue : Value(); }

Value functionCall(CallContext& c)
{
    Value thisArg = c.arg(0);
    // A null or undefined this becomes the global object.
    if (thisArg.isNullish())
        thisArg = Value::object(c.vm.global());
    // The first argument is the this value; the remaining arguments pass through unchanged.
    std::span<const Value> rest = c.args.empty() ? c.args : c.args.subspan(1);
    return c.vm.call(c.thisValue, thisArg, rest);
}

Value functionApply(CallContext& c)
{
    Value thisArg = c.arg(0);
    if (thisArg.isNullish())
        thisArg = Value::object(c.vm.global());
    std::vector<Value> args;
    if (Object* list = c.arg(1).asObject()) {
        // Length and each index are read through the VM, so array-like objects work too. At most
        // 65536 arguments are copied, so a length of 70000 passes 65536.
        double n = c.vm.toInteger(c.vm.get(c.arg(1), "length"));
        for (double i = 0; i < n && i < 65536; ++i)
            args.push_back(c.vm.getProperty(list, std::to_string(std::size_t(i)), c.arg(1)));
    }
    return c.vm.call(c.thisValue, thisArg, args);
}

// --- Error

Value errorConstructor(CallContext& c)
{
    Object* o = c.thisObject();
    // Called without new, this builds an Error through the global Error constructor with no
    // arguments.
    if (!c.constructing || !o) {
        Value none;
        return c.vm.construct(c.vm.get(Value::object(c.vm.global()), "Error"), std::span<const Value>(&none, 0));
    }
    // Construction turns the fresh 'this' into an Error. An undefined message leaves the
    // prototype's default message in view.
    o->kind = ObjectKind::Error;
    if (!c.arg(0).isUndefined())
        o->defineOwn("message", c.arg(0));
    return c.thisValue;
}

Value errorToString(CallContext& c) { return c.vm.str(c.vm.toString(c.vm.get(c.thisValue, "message"))); }

// --- ASSetPropFlags(obj, names, set [, clear])

Value setPropFlags(CallContext& c)
{
    Object* o = c.arg(0).asObject();
    if (!o)
        return {};
    // Both masks are cut to 16 bits. Clear bits are removed before set bits are added, so a bit in
    // both ends up set: flags 5, set 2 and clear 4 give (5 & ~4) | 2 = 3.
    auto set = std::uint16_t(c.vm.toInt32(c.arg(2)));
    auto clear = std::uint16_t(c.vm.toInt32(c.arg(3)));
    auto apply = [&](Property& p) { p.flags = std::uint16_t((p.flags & ~clear) | set); };
    Value names = c.arg(1);
    // Null or undefined names apply the masks to every own property. The const_cast is needed
    // because the accessor returns a const reference.
    if (names.isNull() || names.isUndefined()) {
        for (auto& p : const_cast<std::vector<Property>&>(o->properties()))
            apply(p);
        return {};
    }
    std::vector<std::string> list;
    // An Array supplies names from its elements. Anything else is turned into a string and split
    // on commas, so "a,b" names a and b. Names that aren't own properties are skipped.
    if (Object* a = names.asObject(); a && a->kind == ObjectKind::Array) {
        for (const Value& v : a->elements)
            list.push_back(c.vm.toString(v));
    } else {
        std::stringstream in(c.vm.toString(names));
        for (std::string part; std::getline(in, part, ',');)
            list.push_back(part);
    }
    for (const auto& name : list)
        if (Property* p = o->findOwn(name, c.vm.caseSensitive()))
            apply(*p);
    return {};
}

// --- AsBroadcaster

Value broadcastMessage(CallContext& c)
{
    if (c.args.empty())
        return {};
    std::string event = c.vm.toString(c.arg(0));
    // Listeners come from the receiver's _listeners; without an array there is nothing to notify.
    Object* listeners = c.vm.get(c.thisValue, "_listeners").asObject();
    if (!listeners || listeners->kind != ObjectKind::Array)
        return {};
    // The list is copied first, so listeners that add or remove themselves during the broadcast
    // don't disturb this loop.
    std::vector<Value> snapshot = listeners->elements;
    // The first argument is the event name. The rest go to each listener's handler, which is
    // called with the listener as this.
    std::span<const Value> rest = c.args.subspan(1);
    for (const Value& l : snapshot)
        c.vm.call(c.vm.get(l, event), l, rest);
    return {};
}

Value addListener(CallContext& c)
{
    Object* listeners = c.vm.get(c.thisValue, "_listeners").asObject();
    if (!listeners || listeners->kind != ObjectKind::Array)
        return Value::boolean(false);
    // Adding a listener that is already present, by strict equality, still reports true and adds
    // no duplicate.
    for (const Value& v : listeners->elements)
        if (c.vm.strictEquals(v, c.arg(0)))
            return Value::boolean(true);
    listeners->elements.push_back(c.arg(0));
    return Value::boolean(true);
}

Value removeListener(CallContext& c)
{
    Object* listeners = c.vm.get(c.thisValue, "_listeners").asObject();
    if (!listeners || listeners->kind != ObjectKind::Array)
        return Value::boolean(false);
    auto& e = listeners->elements;
    // Only the first match is removed. The function returns right after the erase, so the
    // invalidated iterator is never advanced.
    for (auto it = e.begin(); it != e.end(); ++it)
        if (c.vm.strictEquals(*it, c.arg(0))) {
            e.erase(it);
            return Value::boolean(true);
        }
    return Value::boolean(false);
}

Value broadcasterInitialize(CallContext& c)
{
    Object* o = c.arg(0).asObject();
    if (!o)
        return {};
    // Gives the target a fresh hidden listener array and hidden copies of the three methods read
    // from 'this'. With no object as 'this', those copies are undefined.
    o->defineOwn("_listeners", Value::object(c.vm.newArray()), DontEnum);
    Object* broadcaster = c.thisObject();
    for (const char* name : {"broadcastMessage", "addListener", "removeListener"})
        o->defineOwn(name, broadcaster ? c.vm.get(c.thisValue, name) : Value(), DontEnum);
    return {};
}

} // namespace

void installObjectLibrary(Vm& vm)
{
    Object* g = vm.global();
    Object* op = vm.objectPrototype();
    defineClass(vm, "Object", op, objectConstructor);
    vm.method(op, "toString", objectToString);
    vm.method(op, "valueOf", objectValueOf);
    vm.method(op, "addProperty", addProperty);
    vm.method(op, "watch", watch);
    vm.method(op, "unwatch", unwatch);
    vm.method(op, "hasOwnProperty", hasOwnProperty);
    vm.method(op, "isPropertyEnumerable", isPropertyEnumerable);
    vm.method(op, "isPrototypeOf", isPrototypeOf);
    // registerClass is a static on the Object constructor, found through the global after
    // defineClass has put it there.
    vm.method(vm.get(Value::object(g), "Object").asObject(), "registerClass", registerClass);

    Object* fp = vm.functionPrototype();
    defineClass(vm, "Function", fp, functionConstructor);
    vm.method(fp, "call", functionCall);
    vm.method(fp, "apply", functionApply);

    Object* ep = vm.newObject();
    defineClass(vm, "Error", ep, errorConstructor);
    // Hidden defaults on the prototype, so an Error built without a message reads "Error".
    ep->defineOwn("name", vm.str("Error"), DontEnum);
    ep->defineOwn("message", vm.str("Error"), DontEnum);
    vm.method(ep, "toString", errorToString);

    vm.method(g, "ASSetPropFlags", setPropFlags);

    Object* broadcaster = vm.newObject();
    // AsBroadcaster is a plain object, not a class. installSelectionLibrary calls its initialize,
    // so this must run before that installer.
    g->defineOwn("AsBroadcaster", Value::object(broadcaster), DontEnum);
    vm.method(broadcaster, "initialize", broadcasterInitialize);
    vm.method(broadcaster, "broadcastMessage", broadcastMessage);
    vm.method(broadcaster, "addListener", addListener);
    vm.method(broadcaster, "removeListener", removeListener);
}

} // namespace engine::script
