/*
 * The core of the script machine. It allocates objects on its heap and converts between value
 * types by rules that change with version_, from version 7 and up to version 4. It reads and
 * writes properties along prototype chains, covering array elements, string length, accessors,
 * watches, a clip's named children and the native clip properties. It collects garbage from an
 * explicit root set, fires timers as advanceClock moves its millisecond clock, and delivers queued
 * file loads to onData. Every chain walk stops after kMaxChainHops, so a cyclic __proto__ cannot
 * hang a lookup.
 */
#include "Vm.h"

#include "Builtins.h"
#include "DisplayBinding.h"
#include "FunctionCode.h"
#include "NumberText.h"
#include "ScriptAbort.h"
#include "ScriptSounds.h"
#include "LocalFiles.h"
#include "MovieLoads.h"
#include "Utf16.h"
#include "io/Diagnostics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace engine::script {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// setProperty lets __proto__ point at any object, so chains can loop; a walk that passes this many
// hops gives up as if nothing was found.
constexpr int kMaxChainHops = 256;
// Arrays grow densely; an index further out than this from the end is
// refused rather than allocated, so a script cannot ask for gigabytes.
constexpr std::size_t kMaxArrayGrowth = 1u << 22;
// Absolute cap of 16,777,216 elements. An index at or past it, or a length above it, is not
// applied to the element storage.
constexpr std::size_t kMaxArrayLength = 1u << 24;
} // namespace

// A pending timer. When method is non-empty, the function to call is looked up on thisValue by
// that name at each firing instead of using function. due is an absolute time on clockMs_.
struct Vm::Timer {
    int id = 0;
    Value function;
    Value thisValue;
    std::string method;
    double interval = 0;
    double due = 0;
    std::vector<Value> args;
    bool repeat = true;
};

// The three base objects are allocated before installBuiltins, which hangs its methods and classes
// on them. The function prototype and the global object both inherit from objectPrototype_, which
// has no prototype of its own.
Vm::Vm(VmHost& host, io::Diagnostics& diagnostics, VmLimits limits)
    : host_(host), diagnostics_(diagnostics), limits_(limits), sounds_(std::make_unique<ScriptSounds>(*this))
{
    objectPrototype_ = heap_.allocate(ObjectKind::Plain, nullptr);
    functionPrototype_ = heap_.allocate(ObjectKind::Plain, objectPrototype_);
    global_ = heap_.allocate(ObjectKind::Plain, objectPrototype_);
    installBuiltins(*this);
}

Vm::~Vm() = default;

// Reports first and then throws, so this never returns; the script in progress unwinds to whoever
// catches ScriptAbort.
void Vm::abortScript(std::string_view why)
{
    diagnostics_.report("script", why);
    throw ScriptAbort{};
}

// ---------------------------------------------------------------- objects

Object* Vm::newObject() { return heap_.allocate(ObjectKind::Plain, objectPrototype_); }

Object* Vm::newArray(std::vector<Value> elements)
{
    Object* a = heap_.allocate(ObjectKind::Array, arrayPrototype_);
    a->elements = std::move(elements);
    return a;
}

// With a prototype object, the two are linked both ways: f.prototype, which is hidden and
// undeletable, and prototype.constructor, which is hidden.
Object* Vm::newFunction(NativeFunction fn, Object* prototypeObject)
{
    Object* f = heap_.allocate(ObjectKind::Function, functionPrototype_);
    f->native = fn;
    if (prototypeObject) {
        f->defineOwn("prototype", Value::object(prototypeObject), DontEnum | DontDelete);
        prototypeObject->defineOwn("constructor", Value::object(f), DontEnum);
    }
    return f;
}

// DontEnum keeps built-in methods out of for-in enumeration.
Object* Vm::method(Object* on, std::string_view name, NativeFunction fn)
{
    Object* f = newFunction(fn);
    on->defineOwn(name, Value::object(f), DontEnum);
    return f;
}

// Before the clip prototype exists, clips fall back to the plain object prototype.
Object* Vm::newClipObject()
{
    return heap_.allocate(ObjectKind::Clip, clipPrototype_ ? clipPrototype_ : objectPrototype_);
}

// Each pin adds one entry and each unpin removes one, so an object pinned twice stays rooted until
// it is unpinned twice.
void Vm::pin(Object* o) { pinned_.push_back(o); }

void Vm::unpin(Object* o)
{
    if (auto it = std::find(pinned_.begin(), pinned_.end(), o); it != pinned_.end())
        pinned_.erase(it);
}

// Marks every root before sweeping. An object held only in a native local that is neither pinned
// nor on stack_ is freed here. The roots are the global object, root_, the prototypes, pinned
// objects, the stack, interned literals, load targets, held display loads and everything a timer
// will call.
void Vm::collectGarbage()
{
    heap_.mark(global_);
    heap_.mark(root_);
    for (Object* o : {objectPrototype_, functionPrototype_, arrayPrototype_, stringPrototype_, numberPrototype_,
                      booleanPrototype_, clipPrototype_})
        heap_.mark(o);
    for (Object* o : pinned_)
        heap_.mark(o);
    for (const Value& v : stack_)
        heap_.mark(v);
    for (const auto& [text, cell] : literals_)
        heap_.mark(cell);
    for (const auto& load : pendingLoads_)
        heap_.mark(load.first);
    if (display_)
        for (Object* o : display_->loads().held())
            heap_.mark(o);
    for (const auto& t : timers_) {
        heap_.mark(t->function);
        heap_.mark(t->thisValue);
        for (const Value& v : t->args)
            heap_.mark(v);
    }
    heap_.sweep();
}

// ---------------------------------------------------------------- conversions

double Vm::toNumber(Value v)
{
    // Undefined and null become NaN from version 7 and 0 before. Unparseable strings become 0 up
    // to version 4. Functions and clips are NaN without their valueOf ever being called.
    switch (v.type()) {
    case Type::Undefined:
    case Type::Null:
        return version_ >= 7 ? kNaN : 0;
    case Type::Boolean:
        return v.asBoolean() ? 1 : 0;
    case Type::Number:
        return v.asNumber();
    case Type::String: {
        double n = textToNumber(v.asString());
        if (version_ <= 4 && std::isnan(n))
            return 0;
        return n;
    }
    case Type::Object: {
        Object* o = v.asObject();
        if (o->kind == ObjectKind::Function || o->kind == ObjectKind::Clip)
            return kNaN;
        Value p = toPrimitive(v, false);
        if (p.isObject())
            return kNaN;
        return toNumber(p);
    }
    }
    return kNaN;
}

std::string Vm::toString(Value v)
{
    switch (v.type()) {
    case Type::Undefined:
        // Before version 7, undefined prints as an empty string.
        return version_ >= 7 ? "undefined" : "";
    case Type::Null:
        return "null";
    case Type::Boolean:
        return v.asBoolean() ? "true" : "false";
    case Type::Number:
        return numberToText(v.asNumber());
    case Type::String:
        return v.asString();
    case Type::Object: {
        Value p = toPrimitive(v, true);
        // When neither toString nor valueOf yields a primitive, the object prints as a fixed type
        // label.
        if (p.isObject())
            return p.asObject()->kind == ObjectKind::Function ? "[type Function]" : "[type Object]";
        return toString(p);
    }
    }
    return {};
}

// Before version 7, a string is true only when it reads as a non-zero number, so "abc" and "0" are
// false and "1" is true. From version 7, any non-empty string is true.
bool Vm::toBoolean(Value v) const
{
    switch (v.type()) {
    case Type::Undefined:
    case Type::Null:
        return false;
    case Type::Boolean:
        return v.asBoolean();
    case Type::Number:
        return v.asNumber() != 0 && !std::isnan(v.asNumber());
    case Type::String: {
        if (version_ >= 7)
            return !v.asString().empty();
        double n = textToNumber(v.asString());
        return n != 0 && !std::isnan(n);
    }
    case Type::Object:
        return true;
    }
    return false;
}

// Non-objects come back unchanged. A Date always prefers toString. The first of the two methods
// that is callable and returns a non-object wins; if neither does, the object itself is returned,
// and callers test isObject on the result.
Value Vm::toPrimitive(Value v, bool stringHint)
{
    Object* o = v.asObject();
    if (!o)
        return v;
    if (o->kind == ObjectKind::Date)
        stringHint = true;
    const char* order[2] = {stringHint ? "toString" : "valueOf", stringHint ? "valueOf" : "toString"};
    for (const char* name : order) {
        Value m = getProperty(o, name, v);
        if (m.isObject() && m.asObject()->isCallable()) {
            Value r = call(m, v, {});
            if (!r.isObject())
                return r;
        }
    }
    return v;
}

// Each call wraps a primitive in a new heap object; undefined and null have no wrapper and give
// nullptr.
Object* Vm::toObject(Value v)
{
    switch (v.type()) {
    case Type::Object:
        return v.asObject();
    case Type::String: {
        Object* o = heap_.allocate(ObjectKind::String, stringPrototype_);
        o->primitive = v;
        return o;
    }
    case Type::Number: {
        Object* o = heap_.allocate(ObjectKind::Number, numberPrototype_);
        o->primitive = v;
        return o;
    }
    case Type::Boolean: {
        Object* o = heap_.allocate(ObjectKind::Boolean, booleanPrototype_);
        o->primitive = v;
        return o;
    }
    default:
        return nullptr;
    }
}

// Truncates, wraps modulo 2^32 and then reads the bits as signed. For example, 4294967295 gives
// -1; -1.5 truncates to -1, and adding 2^32 gives 4294967295, which is again -1. NaN and
// infinities give 0.
std::int32_t Vm::toInt32(Value v)
{
    double d = toNumber(v);
    if (!std::isfinite(d))
        return 0;
    double m = std::fmod(std::trunc(d), 4294967296.0);
    if (m < 0)
        m += 4294967296.0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(m));
}

// NaN becomes 0, but infinities pass through truncation unchanged.
double Vm::toInteger(Value v)
{
    double d = toNumber(v);
    if (std::isnan(d))
        return 0;
    return std::trunc(d);
}

const char* Vm::typeOf(Value v) const
{
    switch (v.type()) {
    case Type::Undefined:
        return "undefined";
    case Type::Null:
        return "null";
    case Type::Boolean:
        return "boolean";
    case Type::Number:
        return "number";
    case Type::String:
        return "string";
    case Type::Object:
        switch (v.asObject()->kind) {
        case ObjectKind::Function:
            return "function";
        case ObjectKind::Clip:
            return "movieclip";
        default:
            return "object";
        }
    }
    return "undefined";
}

// Numbers compare as doubles, so NaN never equals itself. Strings compare by content, not by cell,
// and objects by identity.
bool Vm::strictEquals(Value a, Value b) const
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Type::Undefined:
    case Type::Null:
        return true;
    case Type::Boolean:
        return a.asBoolean() == b.asBoolean();
    case Type::Number:
        return a.asNumber() == b.asNumber();
    case Type::String:
        return a.asString() == b.asString();
    case Type::Object:
        return a.asObject() == b.asObject();
    }
    return false;
}

// Each pass strips one layer: a boolean becomes a number, or an object facing a number or string
// becomes a primitive. The loop then retries, for at most four passes. For example, true == "1"
// turns true into 1 on the first pass, and the second compares 1 with toNumber("1"). A null
// compared with 0 matches no rule and is false.
bool Vm::looseEquals(Value a, Value b)
{
    for (int guard = 0; guard < 4; ++guard) {
        if (a.type() == b.type())
            return strictEquals(a, b);
        if (a.isNullish() && b.isNullish())
            return true;
        if (a.isNumber() && b.isString())
            return a.asNumber() == toNumber(b);
        if (a.isString() && b.isNumber())
            return toNumber(a) == b.asNumber();
        if (a.isBoolean()) {
            a = Value::number(a.asBoolean() ? 1 : 0);
            continue;
        }
        if (b.isBoolean()) {
            b = Value::number(b.asBoolean() ? 1 : 0);
            continue;
        }
        if (a.isObject() && (b.isNumber() || b.isString())) {
            a = toPrimitive(a, false);
            if (a.isObject())
                return false;
            continue;
        }
        if (b.isObject() && (a.isNumber() || a.isString())) {
            b = toPrimitive(b, false);
            if (b.isObject())
                return false;
            continue;
        }
        return false;
    }
    return false;
}

// The walk starts at o->proto, not at o, and compares against the constructor's prototype
// property. From version 7, each prototype's interfaces list is also searched, following the
// interface lists on each interface's prototype, with its own visit cap.
bool Vm::instanceOf(Value v, Object* constructor)
{
    Object* o = v.asObject();
    if (!o || !constructor)
        return false;
    Value protoValue = getProperty(constructor, "prototype", Value::object(constructor));
    Object* target = protoValue.asObject();
    int hops = 0;
    for (Object* p = o->proto; p && hops < kMaxChainHops; p = p->proto, ++hops) {
        if (p == target)
            return true;
        if (version_ >= 7) {
            // Interfaces, directly or through interfaces that list it.
            std::vector<Object*> pending(p->interfaces.begin(), p->interfaces.end());
            int visited = 0;
            while (!pending.empty() && visited++ < kMaxChainHops) {
                Object* i = pending.back();
                pending.pop_back();
                if (i == constructor)
                    return true;
                if (Object* ip = getProperty(i, "prototype", Value::object(i)).asObject())
                    pending.insert(pending.end(), ip->interfaces.begin(), ip->interfaces.end());
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------- properties

Object* Vm::holderOf(Object* o, std::string_view name)
{
    // Finds the object on the chain that owns name, counting array indices that are in range and
    // length. Clip children and native clip properties are not counted here.
    bool cs = caseSensitive();
    int hops = 0;
    for (Object* p = o; p && hops < kMaxChainHops; p = p->proto, ++hops) {
        if (p->findOwn(name, cs))
            return p;
        if (p->kind == ObjectKind::Array) {
            long long i = arrayIndexOf(name);
            if ((i >= 0 && std::size_t(i) < p->elements.size()) || name == "length")
                return p;
        }
    }
    return nullptr;
}

Value Vm::literal(std::string_view text)
{
    // Interning shares one cell per literal text and roots it through literals_. Once 65536 texts
    // are cached, new texts still get a cell, but it is not cached and can be collected once
    // unreferenced.
    constexpr std::size_t kMaxLiterals = 1 << 16;
    if (auto it = literals_.find(text); it != literals_.end())
        return Value::string(it->second);
    const StringCell* cell = heap_.string(std::string(text));
    if (literals_.size() < kMaxLiterals)
        literals_.emplace(std::string(text), cell);
    return Value::string(cell);
}

Value Vm::getProperty(Object* o, std::string_view name, Value receiver)
{
    Value out;
    lookup(o, name, receiver, out);
    return out;
}

bool Vm::lookup(Object* o, std::string_view name, Value receiver, Value& out)
{
    // __proto__ is answered from the object itself, before any chain walk, ignoring case when
    // names are case-insensitive.
    if (name == "__proto__" || (!caseSensitive() && sameNameIgnoringCase(name, "__proto__"))) {
        out = o->proto ? Value::object(o->proto) : Value();
        return true;
    }
    bool cs = caseSensitive();
    int hops = 0;
    // At each object, in this order: array index or length, a String object's length in UTF-16
    // units, then own properties. A getter is called with the original receiver, not with the
    // holder. An array index past the end falls through to the object's named properties.
    for (Object* p = o; p && hops < kMaxChainHops; p = p->proto, ++hops) {
        if (p->kind == ObjectKind::Array) {
            long long i = arrayIndexOf(name);
            if (i >= 0) {
                if (std::size_t(i) < p->elements.size()) {
                    out = p->elements[std::size_t(i)];
                    return true;
                }
            } else if (name == "length") {
                out = Value::number(double(p->elements.size()));
                return true;
            }
        } else if (p->kind == ObjectKind::String && p->primitive.isString() && name == "length") {
            out = Value::number(double(utf16Length(p->primitive.asString())));
            return true;
        }
        if (Property* prop = p->findOwn(name, cs)) {
            out = prop->getter ? call(Value::object(prop->getter), receiver, {}) : prop->value;
            return true;
        }
        // A clip's named children come after its own variables and before
        // what it inherits.
        if (p == o && o->kind == ObjectKind::Clip && display_ && display_->childNamed(o, name, out))
            return true;
    }
    // Only after the whole chain fails is the native clip property tried. Nothing found leaves out
    // undefined and returns false.
    if (Property* native = nativeClipProperty(o, name)) {
        out = call(Value::object(native->getter), receiver, {});
        return true;
    }
    out = Value();
    return false;
}

Property* Vm::nativeClipProperty(Object* o, std::string_view name)
{
    // The display properties (_x, _name, ...) belong to every clip, also to
    // one whose registered class does not inherit from MovieClip.
    if (o->kind != ObjectKind::Clip || !name.starts_with('_') || !clipPrototype_)
        return nullptr;
    // A clip that already inherits from clipPrototype_ met these properties in the ordinary walk,
    // so they are not offered a second time. Only properties with a getter count.
    int hops = 0;
    for (Object* p = o; p && hops < kMaxChainHops; p = p->proto, ++hops)
        if (p == clipPrototype_)
            return nullptr;
    Property* prop = clipPrototype_->findOwn(name, caseSensitive());
    return prop && prop->getter ? prop : nullptr;
}

// Counts in-range array elements and named own properties, but not an array's length or a clip's
// children.
bool Vm::hasOwn(Object* o, std::string_view name)
{
    if (o->kind == ObjectKind::Array) {
        long long i = arrayIndexOf(name);
        if (i >= 0 && std::size_t(i) < o->elements.size())
            return true;
    }
    return o->findOwn(name, caseSensitive()) != nullptr;
}

// Assigning __proto__ replaces the prototype, and a non-object value clears it. An array index
// inside the array is written in place. One within kMaxArrayGrowth of the end grows the array, so
// an empty array given a[5] gets length 6 with undefined gaps. Any further index falls through to
// become a named property.
void Vm::setProperty(Object* o, std::string_view name, Value value)
{
    bool cs = caseSensitive();
    if (name == "__proto__" || (!cs && sameNameIgnoringCase(name, "__proto__"))) {
        o->proto = value.asObject();
        return;
    }
    if (o->kind == ObjectKind::Array) {
        long long i = arrayIndexOf(name);
        if (i >= 0) {
            auto index = std::size_t(i);
            if (index < o->elements.size()) {
                o->elements[index] = value;
                return;
            }
            if (index < o->elements.size() + kMaxArrayGrowth && index < kMaxArrayLength) {
                o->elements.resize(index + 1);
                o->elements[index] = value;
                return;
            }
        } else if (name == "length") {
            // A length outside 0 to kMaxArrayLength is ignored; one inside truncates the array or
            // pads it with undefined.
            double n = toInteger(value);
            if (n >= 0 && n <= double(kMaxArrayLength))
                o->elements.resize(std::size_t(n));
            return;
        }
    }
    Property* own = o->findOwn(name, cs);
    // Fast path for a plain own data property on an object with no watches. A ReadOnly property
    // drops the write without any error.
    if (own && !own->getter && !own->setter && o->watches.empty()) {
        if (!(own->flags & ReadOnly))
            own->value = value;
        return;
    }
    // Accessors anywhere on the chain take the write.
    int hops = 0;
    // The search starts at o itself when o owns the name, so an own accessor is found, and
    // otherwise at the prototype. The first property found by that name decides: an accessor takes
    // the write, and one without a setter drops it, while a plain data property ends the search so
    // the value lands on o.
    for (Object* p = own ? o : o->proto; p && hops < kMaxChainHops; p = p->proto, ++hops) {
        if (Property* prop = p->findOwn(name, cs)) {
            if (prop->getter || prop->setter) {
                if (prop->setter)
                    call(Value::object(prop->setter), Value::object(o), std::span<const Value>(&value, 1));
                return;
            }
            break;
        }
    }
    if (Property* native = own ? nullptr : nativeClipProperty(o, name)) {
        if (native->setter)
            call(Value::object(native->setter), Value::object(o), std::span<const Value>(&value, 1));
        return;
    }
    // A watch on the name, matched ignoring case when names are case-insensitive, sees the old and
    // new values. Its return value is what gets stored. The running flag stops the watch from
    // re-entering through its own writes, and it is cleared even when the callback throws.
    if (!o->watches.empty()) {
        auto it = o->watches.find(std::string(name));
        if (it == o->watches.end() && !cs)
            for (auto w = o->watches.begin(); w != o->watches.end(); ++w)
                if (sameNameIgnoringCase(w->first, name))
                    it = w;
        if (it != o->watches.end() && !it->second.running && it->second.callback) {
            Value old = own ? own->value : Value();
            Value args[4] = {str(std::string(name)), old, value, it->second.data};
            it->second.running = true;
            std::string key = it->first;
            try {
                value = call(Value::object(it->second.callback), Value::object(o), args);
            } catch (...) {
                if (auto again = o->watches.find(key); again != o->watches.end())
                    again->second.running = false;
                throw;
            }
            if (auto again = o->watches.find(key); again != o->watches.end())
                again->second.running = false;
            // The callback may have added or removed the property, so it is looked up again before
            // storing.
            own = o->findOwn(name, cs);
        }
    }
    if (own) {
        if (!(own->flags & ReadOnly))
            own->value = value;
        return;
    }
    o->defineOwn(name, value);
}

// An array element is reset to undefined rather than removed, so length does not change. Names
// marked DontDelete, or absent, give false.
bool Vm::deleteProperty(Object* o, std::string_view name)
{
    if (o->kind == ObjectKind::Array) {
        long long i = arrayIndexOf(name);
        if (i >= 0 && std::size_t(i) < o->elements.size()) {
            o->elements[std::size_t(i)] = Value();
            return true;
        }
    }
    Property* p = o->findOwn(name, caseSensitive());
    if (!p || (p->flags & DontDelete))
        return false;
    return o->removeOwn(p->name, true);
}

// Primitive bases read through their prototypes with the primitive itself as receiver, so getters
// and methods see the original value; a string's length comes straight from its UTF-16 count.
Value Vm::get(Value base, std::string_view name)
{
    switch (base.type()) {
    case Type::Object:
        return getProperty(base.asObject(), name, base);
    case Type::String:
        if (name == "length")
            return Value::number(double(utf16Length(base.asString())));
        return stringPrototype_ ? getProperty(stringPrototype_, name, base) : Value();
    case Type::Number:
        return numberPrototype_ ? getProperty(numberPrototype_, name, base) : Value();
    case Type::Boolean:
        return booleanPrototype_ ? getProperty(booleanPrototype_, name, base) : Value();
    default:
        return {};
    }
}

// Writes to non-object bases are dropped without any error.
void Vm::set(Value base, std::string_view name, Value value)
{
    if (Object* o = base.asObject())
        setProperty(o, name, value);
}

// Nearer objects shadow farther ones. A name is marked seen before its DontEnum flag is checked,
// so a hidden property also hides an enumerable one of the same name further up. Properties come
// newest first, and array elements from the highest index down, skipping undefined ones.
std::vector<std::string> Vm::enumerableNames(Object* o)
{
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    int hops = 0;
    for (Object* p = o; p && hops < kMaxChainHops; p = p->proto, ++hops) {
        const auto& props = p->properties();
        for (auto it = props.rbegin(); it != props.rend(); ++it) {
            if (seen.insert(it->name).second && !(it->flags & DontEnum))
                names.push_back(it->name);
        }
        if (p->kind == ObjectKind::Array)
            for (std::size_t i = p->elements.size(); i-- > 0;) {
                std::string n = std::to_string(i);
                if (seen.insert(n).second && !p->elements[i].isUndefined())
                    names.push_back(std::move(n));
            }
    }
    return names;
}

// ---------------------------------------------------------------- timers

int Vm::addTimer(Value function, Value thisValue, std::string method, double interval, std::vector<Value> args,
                 bool repeat)
{
    constexpr double kMinimumInterval = 10;
    // The negated test also catches NaN, so a missing or non-numeric interval becomes the 10 ms
    // minimum as well.
    if (!(interval >= kMinimumInterval))
        interval = kMinimumInterval;
    auto t = std::make_unique<Timer>();
    t->id = nextTimerId_++;
    t->function = function;
    t->thisValue = thisValue;
    t->method = std::move(method);
    t->interval = interval;
    t->due = clockMs_ + interval;
    t->args = std::move(args);
    t->repeat = repeat;
    timers_.push_back(std::move(t));
    return timers_.back()->id;
}

void Vm::removeTimer(int id)
{
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [id](const auto& t) { return t->id == id; }),
                  timers_.end());
}

void Vm::queueLoad(Object* target, std::string url) { pendingLoads_.emplace_back(target, std::move(url)); }

// The queue is moved out first, so loads queued by an onData handler wait for the next call
// instead of extending this loop. A file that cannot be read is reported and passed to onData as
// undefined.
void Vm::deliverLoads()
{
    auto loads = std::move(pendingLoads_);
    pendingLoads_.clear();
    for (auto& [target, url] : loads) {
        std::optional<std::string> text = readBesideMovie(host_.movieFolder(), url);
        if (!text)
            diagnostics_.report("script", "could not read " + url + " beside the movie");
        Value raw = text ? str(std::move(*text)) : Value();
        call(getProperty(target, "onData", Value::object(target)), Value::object(target),
             std::span<const Value>(&raw, 1));
    }
}

void Vm::advanceClock(double milliseconds)
{
    // Queued loads are delivered before the clock moves and before any timer fires.
    deliverLoads();
    clockMs_ += milliseconds;
    // Short intervals fire several times per tick; ticks further behind than
    // that are dropped rather than piled up.
    constexpr int kMaxFiringsPerAdvance = 100;
    // Each round fires the single timer that is due earliest. For example, with the clock at 0,
    // one repeating 10 ms timer due at 10 and an advance of 35, it fires at 10, 20 and 30, and its
    // due time moves to 40.
    for (int round = 0; round < kMaxFiringsPerAdvance; ++round) {
        Timer* next = nullptr;
        for (const auto& t : timers_)
            if (t->due <= clockMs_ && (!next || t->due < next->due))
                next = t.get();
        if (!next)
            break;
        // The timer's fields are copied before the call, because the call may remove timers and
        // free the one that next points to. A one-shot timer is removed before its call, so
        // clearing it from inside does nothing further.
        int id = next->id;
        Value function = next->function;
        Value thisValue = next->thisValue;
        std::string method = next->method;
        std::vector<Value> args = next->args;
        if (next->repeat)
            next->due += next->interval;
        else
            removeTimer(id);
        if (!method.empty())
            function = get(thisValue, method);
        call(function, thisValue, args);
    }
    // Timers still overdue after the round cap are rescheduled one interval from now instead of
    // catching up.
    for (const auto& t : timers_)
        if (t->due <= clockMs_)
            t->due = clockMs_ + t->interval;
}

double Vm::random()
{
    // xorshift64*: a per-VM generator, so that no state is shared.
    randomState_ ^= randomState_ >> 12;
    randomState_ ^= randomState_ << 25;
    randomState_ ^= randomState_ >> 27;
    std::uint64_t r = randomState_ * 0x2545F4914F6CDD1DULL;
    // Keeps the top 53 bits and divides by 2^53, giving a value in [0, 1).
    return double(r >> 11) / 9007199254740992.0;
}

} // namespace engine::script
