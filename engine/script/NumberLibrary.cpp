// Number and Boolean: conversions, wrappers and constants.

#include "Builtins.h"
#include "NumberText.h"
#include "Vm.h"

#include <cmath>
#include <limits>

namespace engine::script {

namespace {

// For a wrapper of the given kind this returns the stored primitive; otherwise it returns this
// unchanged, so the methods also work when called on a plain value.
Value thisPrimitive(CallContext& c, ObjectKind kind)
{
    Object* o = c.thisObject();
    if (o && o->kind == kind)
        return o->primitive;
    return c.thisValue;
}

Value numberConstructor(CallContext& c)
{
    // Number() with no arguments is 0. With an argument, even undefined, the value goes through
    // toNumber.
    Value n = Value::number(c.args.empty() ? 0 : c.vm.toNumber(c.arg(0)));
    if (!c.constructing)
        return n;
    // With new, the fresh object becomes a Number wrapper, and thisPrimitive later reads the
    // stored value.
    c.thisObject()->kind = ObjectKind::Number;
    c.thisObject()->primitive = n;
    return c.thisValue;
}

Value numberToString(CallContext& c)
{
    Value v = thisPrimitive(c, ObjectKind::Number);
    double n = c.vm.toNumber(v);
    // An undefined radix means base 10. Other values go through toInt32, and numberToRadixText
    // prints decimal for radices outside 2 to 36.
    int radix = c.arg(0).isUndefined() ? 10 : c.vm.toInt32(c.arg(0));
    return c.vm.str(numberToRadixText(n, radix));
}

Value numberValueOf(CallContext& c) { return Value::number(c.vm.toNumber(thisPrimitive(c, ObjectKind::Number))); }

Value booleanConstructor(CallContext& c)
{
    Value b = Value::boolean(c.vm.toBoolean(c.arg(0)));
    if (!c.constructing)
        return b;
    c.thisObject()->kind = ObjectKind::Boolean;
    c.thisObject()->primitive = b;
    return c.thisValue;
}

Value booleanToString(CallContext& c)
{
    // Through thisPrimitive, a Boolean wrapper prints its stored value, not the object's own
    // truthiness.
    return c.vm.str(c.vm.toBoolean(thisPrimitive(c, ObjectKind::Boolean)) ? "true" : "false");
}

Value booleanValueOf(CallContext& c) { return Value::boolean(c.vm.toBoolean(thisPrimitive(c, ObjectKind::Boolean))); }

} // namespace

void installNumberLibrary(Vm& vm)
{
    Object* np = vm.numberPrototype();
    Object* number = defineClass(vm, "Number", np, numberConstructor);
    vm.method(np, "toString", numberToString);
    vm.method(np, "valueOf", numberValueOf);
    const std::pair<const char*, double> constants[] = {
        {"MAX_VALUE", std::numeric_limits<double>::max()},
        {"MIN_VALUE", std::numeric_limits<double>::denorm_min()},
        {"NaN", std::numeric_limits<double>::quiet_NaN()},
        {"NEGATIVE_INFINITY", -std::numeric_limits<double>::infinity()},
        {"POSITIVE_INFINITY", std::numeric_limits<double>::infinity()},
    };
    for (auto [name, value] : constants)
        number->defineOwn(name, Value::number(value), DontEnum | DontDelete | ReadOnly);

    Object* bp = vm.booleanPrototype();
    defineClass(vm, "Boolean", bp, booleanConstructor);
    vm.method(bp, "toString", booleanToString);
    vm.method(bp, "valueOf", booleanValueOf);
}

} // namespace engine::script
