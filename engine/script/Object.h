#pragma once

// A script object: an ordered property map with attributes, a prototype link
// and, by kind, extra state (array elements, a wrapped primitive, function
// code). Objects are owned by the Heap; everything else holds plain pointers.

#include "Value.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::timeline {
class TimelineControl;
struct BitmapPixels;
}

namespace engine::script {

class Vm;
struct FunctionCode;

enum PropertyFlag : std::uint16_t {
    DontEnum = 1,
    DontDelete = 2,
    ReadOnly = 4,
};

struct Property {
    std::string name;
    Value value;
    std::uint16_t flags = 0;
    Object* getter = nullptr; // addProperty: a virtual property when set
    Object* setter = nullptr;
};

enum class ObjectKind : std::uint8_t {
    Plain,
    Function,
    Array,
    Boolean, // wrappers keep their primitive in 'primitive'
    Number,
    String,
    Date,    // time value in 'primitive'
    Error,
    Clip,    // stands for a timeline until movie clips have their own objects
    Activation,
    Super,   // the 'super' of a call: 'home' is where the running method was found
    XmlNode,
};

struct CallContext;
using NativeFunction = Value (*)(CallContext&);

struct Watch {
    Object* callback = nullptr;
    Value data;
    bool running = false;
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class Object {
public:
    explicit Object(ObjectKind kind, Object* proto) : kind(kind), proto(proto) {}

    ObjectKind kind;
    Object* proto;
    bool marked = false;

    // Property map in creation order; 'index_' maps exact names to slots.
    const std::vector<Property>& properties() const { return properties_; }
    // Own property by name; case-insensitive lookups fold ASCII letters.
    Property* findOwn(std::string_view name, bool caseSensitive);
    // Creates or replaces an own data property, keeping its flags when it exists.
    Property& defineOwn(std::string_view name, Value value, std::uint16_t flags = 0);
    bool removeOwn(std::string_view name, bool caseSensitive);

    // Array storage for canonical index names (kind Array only).
    std::vector<Value> elements;
    // Wrapped primitive (Boolean, Number, String, Date).
    Value primitive;

    // Functions.
    NativeFunction native = nullptr;
    std::shared_ptr<const FunctionCode> code;
    std::vector<Object*> scope; // the chain captured at definition, innermost first
    Object* definingTimeline = nullptr;

    // Super objects: the prototype the running method was found on.
    Object* home = nullptr;
    Value boundThis;

    // Clip stand-ins: the timeline the object controls during a run.
    timeline::TimelineControl* control = nullptr;

    // Interfaces named by ImplementsOp (on a prototype).
    std::vector<Object*> interfaces;
    std::unordered_map<std::string, Watch> watches;

    // BitmapData: its pixels, shared with whatever shows them.
    std::shared_ptr<timeline::BitmapPixels> pixels;

    // XML nodes: children in order, and the parent link.
    std::vector<Object*> children;
    Object* parentNode = nullptr;

    bool isCallable() const { return kind == ObjectKind::Function; }

private:
    std::vector<Property> properties_;
    std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> index_;
    void reindex();
};

// The canonical array index a name spells ("0", "17"), or -1.
long long arrayIndexOf(std::string_view name);

bool sameNameIgnoringCase(std::string_view a, std::string_view b);

} // namespace engine::script
