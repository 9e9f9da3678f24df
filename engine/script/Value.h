/*
 * A tagged script value: type_ records which member of the anonymous union holds the payload, and
 * only that member is meaningful. The static factories are the only way to set both together; a
 * default Value is undefined. Strings are shared StringCells and objects are Object pointers, both
 * owned by the heap, so copying a Value copies a pointer and never the text. The marked flag on a
 * cell is used by the collector.
 */
#pragma once

// A script value. Strings and objects live in the VM's Heap and are reached
// through non-owning pointers, so a Value is a small copyable word pair; the
// heap frees what no root reaches (see Heap.h).

#include <cstdint>
#include <string>

namespace engine::script {

class Object;

struct StringCell {
    std::string text; // UTF-8
    bool marked = false;
};

enum class Type : std::uint8_t { Undefined, Null, Boolean, Number, String, Object };

class Value {
public:
    // Zeroing number_ gives the union a defined payload even for undefined.
    constexpr Value() : number_(0) {}

    static constexpr Value undefined() { return Value(); }
    static constexpr Value null()
    {
        Value v;
        v.type_ = Type::Null;
        return v;
    }
    static constexpr Value boolean(bool b)
    {
        Value v;
        v.type_ = Type::Boolean;
        v.boolean_ = b;
        return v;
    }
    static constexpr Value number(double d)
    {
        Value v;
        v.type_ = Type::Number;
        v.number_ = d;
        return v;
    }
    static Value string(const StringCell* s)
    {
        Value v;
        v.type_ = Type::String;
        v.string_ = s;
        return v;
    }
    // A null pointer yields null rather than an object Value, so isObject() always implies that
    // asObject() is non-null.
    static Value object(Object* o)
    {
        if (!o)
            return null();
        Value v;
        v.type_ = Type::Object;
        v.object_ = o;
        return v;
    }

    Type type() const { return type_; }
    bool isUndefined() const { return type_ == Type::Undefined; }
    bool isNull() const { return type_ == Type::Null; }
    bool isNullish() const { return type_ == Type::Undefined || type_ == Type::Null; }
    bool isBoolean() const { return type_ == Type::Boolean; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isObject() const { return type_ == Type::Object; }

    // asBoolean, asNumber, asString and stringCell do not check the tag, so check type() first;
    // asString on a non-string dereferences whatever the union holds.
    bool asBoolean() const { return boolean_; }
    double asNumber() const { return number_; }
    const std::string& asString() const { return string_->text; }
    const StringCell* stringCell() const { return string_; }
    // Unlike the other accessors, this checks the tag and returns nullptr for every non-object, so
    // callers use it as the object test itself.
    Object* asObject() const { return type_ == Type::Object ? object_ : nullptr; }

private:
    Type type_ = Type::Undefined;
    union {
        double number_;
        bool boolean_;
        const StringCell* string_;
        Object* object_;
    };
};

} // namespace engine::script
