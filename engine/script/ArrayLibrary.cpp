// Array and its methods, sort and sortOn with their option flags.

#include "Builtins.h"
#include "Utf16.h"
#include "Vm.h"

#include <algorithm>
#include <cmath>

namespace engine::script {

namespace {

// Bit values of the sort options. The same values are published on the Array constructor at
// install time.
enum SortFlag {
    CaseInsensitive = 1,
    Descending = 2,
    UniqueSort = 4,
    ReturnIndexedArray = 8,
    Numeric = 16,
};

// Null when 'this' is not an Array object. Most methods then return undefined; join returns "" and
// concat starts from an empty list.
Object* thisArray(CallContext& c)
{
    Object* o = c.thisObject();
    return o && o->kind == ObjectKind::Array ? o : nullptr;
}

// Called as a constructor, it fills the new object; called as a function, it makes a new array. A
// single number sets the length: 3.7 gives three undefined elements, NaN gives none, and the
// length is clamped to 1 << 24. A single string such as "3" becomes one element.
Value arrayConstructor(CallContext& c)
{
    Object* a = c.constructing ? c.thisObject() : nullptr;
    if (!a)
        a = c.vm.newArray();
    a->kind = ObjectKind::Array;
    if (c.args.size() == 1 && c.args[0].isNumber()) {
        double n = c.args[0].asNumber();
        n = std::isnan(n) ? 0 : std::trunc(n);
        a->elements.assign(std::size_t(std::clamp(n, 0.0, double(1u << 24))), Value());
    } else {
        a->elements.assign(c.args.begin(), c.args.end());
    }
    return Value::object(a);
}

// Elements read with ToString the way join does: undefined prints "undefined".
std::string elementText(Vm& vm, Value v)
{
    if (v.isUndefined())
        return "undefined";
    return vm.toString(v);
}

Value join(CallContext& c)
{
    Object* a = thisArray(c);
    if (!a)
        return c.vm.str("");
    // An undefined separator means a comma.
    std::string separator = c.arg(0).isUndefined() ? "," : c.vm.toString(c.arg(0));
    std::string out;
    // The loop runs over a copy, so it stays valid even if converting an element changes this
    // array.
    std::vector<Value> elements = a->elements;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i)
            out += separator;
        out += elementText(c.vm, elements[i]);
    }
    return c.vm.str(std::move(out));
}

Value toStringMethod(CallContext& c)
{
    // Calls join with no arguments, so the comma separator is used.
    CallContext plain{c.vm, c.thisValue, {}, c.callee, false};
    return join(plain);
}

Value push(CallContext& c)
{
    Object* a = thisArray(c);
    if (!a)
        return {};
    a->elements.insert(a->elements.end(), c.args.begin(), c.args.end());
    return Value::number(double(a->elements.size()));
}

Value pop(CallContext& c)
{
    Object* a = thisArray(c);
    if (!a || a->elements.empty())
        return {};
    Value v = a->elements.back();
    a->elements.pop_back();
    return v;
}

Value shift(CallContext& c)
{
    Object* a = thisArray(c);
    if (!a || a->elements.empty())
        return {};
    Value v = a->elements.front();
    a->elements.erase(a->elements.begin());
    return v;
}

Value unshift(CallContext& c)
{
    Object* a = thisArray(c);
    if (!a)
        return {};
    a->elements.insert(a->elements.begin(), c.args.begin(), c.args.end());
    return Value::number(double(a->elements.size()));
}

Value splice(CallContext& c)
{
    Object* a = thisArray(c);
    if (!a || c.args.empty())
        return {};
    auto& e = a->elements;
    std::size_t start = relativePosition(c.vm, c.arg(0), e.size(), 0);
    // Without a count, everything from start to the end is removed. A given count is clamped to
    // the elements that are left.
    std::size_t count = e.size() - start;
    if (c.args.size() > 1) {
        double n = c.vm.toInteger(c.arg(1));
        count = std::size_t(std::clamp(n, 0.0, double(e.size() - start)));
    }
    std::vector<Value> removed(e.begin() + std::ptrdiff_t(start), e.begin() + std::ptrdiff_t(start + count));
    e.erase(e.begin() + std::ptrdiff_t(start), e.begin() + std::ptrdiff_t(start + count));
    // Arguments after the first two are inserted where the removed elements were.
    if (c.args.size() > 2)
        e.insert(e.begin() + std::ptrdiff_t(start), c.args.begin() + 2, c.args.end());
    return Value::object(c.vm.newArray(std::move(removed)));
}

Value slice(CallContext& c)
{
    Object* a = thisArray(c);
    if (!a)
        return {};
    auto& e = a->elements;
    std::size_t start = relativePosition(c.vm, c.arg(0), e.size(), 0);
    std::size_t end = relativePosition(c.vm, c.arg(1), e.size(), e.size());
    // A start at or past the end gives an empty array.
    if (start >= end)
        return Value::object(c.vm.newArray());
    return Value::object(
        c.vm.newArray(std::vector<Value>(e.begin() + std::ptrdiff_t(start), e.begin() + std::ptrdiff_t(end))));
}

Value concat(CallContext& c)
{
    Object* a = thisArray(c);
    std::vector<Value> out;
    if (a)
        out = a->elements;
    // Array arguments are spread one level deep, and any other value is appended as it is.
    for (const Value& v : c.args) {
        Object* o = v.asObject();
        if (o && o->kind == ObjectKind::Array)
            out.insert(out.end(), o->elements.begin(), o->elements.end());
        else
            out.push_back(v);
    }
    return Value::object(c.vm.newArray(std::move(out)));
}

Value reverse(CallContext& c)
{
    if (Object* a = thisArray(c))
        std::reverse(a->elements.begin(), a->elements.end());
    // 'this' is returned even when it is not an array.
    return c.thisValue;
}

// -1, 0 or 1 comparing two values by the sort options; undefined sorts last.
struct Comparer {
    Vm& vm;
    int flags;
    Value compareFunction;

    int compare(Value a, Value b) const
    {
        // A compare function overrides every flag in this comparer. Only the sign of its result
        // counts.
        if (compareFunction.isObject()) {
            Value args[2] = {a, b};
            double r = vm.toNumber(vm.call(compareFunction, Value(), args));
            return r < 0 ? -1 : r > 0 ? 1 : 0;
        }
        if (flags & Numeric) {
            double x = vm.toNumber(a), y = vm.toNumber(b);
            // NaN sorts after every number, and two NaNs are equal.
            if (std::isnan(x) || std::isnan(y))
                return std::isnan(x) == std::isnan(y) ? 0 : std::isnan(x) ? 1 : -1;
            return x < y ? -1 : x > y ? 1 : 0;
        }
        std::u16string x = toUtf16(elementText(vm, a)), y = toUtf16(elementText(vm, b));
        // Only the ASCII letters A to Z are folded to lower case.
        if (flags & CaseInsensitive) {
            auto lower = [](std::u16string& s) {
                for (auto& ch : s)
                    if (ch >= 'A' && ch <= 'Z')
                        ch = char16_t(ch - 'A' + 'a');
            };
            lower(x), lower(y);
        }
        return x < y ? -1 : x > y ? 1 : 0;
    }
};

// Sorts 'keys' (one per element) and applies the result by the flags.
Value sortBy(CallContext& c, Object* a, const std::vector<std::vector<Value>>& keys,
             const std::vector<Comparer>& comparers, int flags)
{
    // The elements are never compared directly. The sort orders their indices, and each index
    // looks up its row of keys.
    std::size_t n = a->elements.size();
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    bool duplicate = false;
    auto cmp = [&](std::size_t i, std::size_t j) {
        for (std::size_t k = 0; k < comparers.size(); ++k) {
            Value x = keys[i][k], y = keys[j][k];
            // Undefined goes last whatever the direction.
            if (x.isUndefined() != y.isUndefined())
                return y.isUndefined();
            int r = comparers[k].compare(x, y);
            if (comparers[k].flags & Descending)
                r = -r;
            if (r != 0)
                return r < 0;
        }
        // Every key compared equal. duplicate records that this happened at least once, which only
        // the unique check reads.
        duplicate = true;
        return false;
    };
    std::stable_sort(order.begin(), order.end(), cmp);
    // A unique sort that meets any pair of equal neighbours returns 0 and leaves the array
    // unchanged.
    if ((flags & UniqueSort) && duplicate) {
        // Equal neighbours are what stable_sort compared last; confirm them.
        for (std::size_t i = 1; i < n; ++i)
            if (!cmp(order[i - 1], order[i]) && !cmp(order[i], order[i - 1]))
                return Value::number(0);
    }
    // An indexed result lists the original positions in sorted order and leaves the array as it
    // was.
    if (flags & ReturnIndexedArray) {
        std::vector<Value> indices;
        for (std::size_t i : order)
            indices.push_back(Value::number(double(i)));
        return Value::object(c.vm.newArray(std::move(indices)));
    }
    std::vector<Value> sorted;
    for (std::size_t i : order)
        sorted.push_back(a->elements[i]);
    a->elements = std::move(sorted);
    return c.thisValue;
}

Value sort(CallContext& c)
{
    Object* a = thisArray(c);
    if (!a)
        return {};
    Value compareFunction;
    int flags = 0;
    // An object first argument is the compare function, and the flags then come from the second
    // argument. Any other non-undefined first argument is the flags.
    if (c.arg(0).isObject()) {
        compareFunction = c.arg(0);
        flags = c.vm.toInt32(c.arg(1));
    } else if (!c.arg(0).isUndefined()) {
        flags = c.vm.toInt32(c.arg(0));
    }
    std::vector<std::vector<Value>> keys;
    for (const Value& v : a->elements)
        keys.push_back({v});
    return sortBy(c, a, keys, {Comparer{c.vm, flags, compareFunction}}, flags);
}

Value sortOn(CallContext& c)
{
    Object* a = thisArray(c);
    if (!a)
        return {};
    std::vector<std::string> fields;
    // The fields are either one name or an array of names, each converted to text.
    if (Object* list = c.arg(0).asObject(); list && list->kind == ObjectKind::Array)
        for (const Value& v : list->elements)
            fields.push_back(c.vm.toString(v));
    else
        fields.push_back(c.vm.toString(c.arg(0)));
    std::vector<int> fieldFlags(fields.size(), 0);
    int flags = 0;
    // With an array of flags, each field gets its own, and the first field's flags also decide the
    // unique and indexed options. Fields without an entry get 0. Otherwise one flag value applies
    // to every field.
    if (Object* list = c.arg(1).asObject(); list && list->kind == ObjectKind::Array) {
        for (std::size_t i = 0; i < fields.size() && i < list->elements.size(); ++i)
            fieldFlags[i] = c.vm.toInt32(list->elements[i]);
        if (!fieldFlags.empty())
            flags = fieldFlags[0];
    } else {
        flags = c.vm.toInt32(c.arg(1));
        std::fill(fieldFlags.begin(), fieldFlags.end(), flags);
    }
    std::vector<std::vector<Value>> keys;
    for (const Value& v : a->elements) {
        std::vector<Value> row;
        for (const auto& f : fields)
            row.push_back(c.vm.get(v, f));
        keys.push_back(std::move(row));
    }
    std::vector<Comparer> comparers;
    for (int f : fieldFlags)
        comparers.push_back(Comparer{c.vm, f, Value()});
    return sortBy(c, a, keys, comparers, flags);
}

} // namespace

void installArrayLibrary(Vm& vm)
{
    Object* p = vm.arrayPrototype();
    Object* ctor = defineClass(vm, "Array", p, arrayConstructor);
    vm.method(p, "join", join);
    vm.method(p, "toString", toStringMethod);
    vm.method(p, "push", push);
    vm.method(p, "pop", pop);
    vm.method(p, "shift", shift);
    vm.method(p, "unshift", unshift);
    vm.method(p, "splice", splice);
    vm.method(p, "slice", slice);
    vm.method(p, "concat", concat);
    vm.method(p, "reverse", reverse);
    vm.method(p, "sort", sort);
    vm.method(p, "sortOn", sortOn);
    const std::pair<const char*, int> flags[] = {{"CASEINSENSITIVE", CaseInsensitive},
                                                 {"DESCENDING", Descending},
                                                 {"UNIQUESORT", UniqueSort},
                                                 {"RETURNINDEXEDARRAY", ReturnIndexedArray},
                                                 {"NUMERIC", Numeric}};
    // The sort option names become constants on the constructor that cannot be enumerated, deleted
    // or changed.
    for (auto [name, value] : flags)
        ctor->defineOwn(name, Value::number(value), DontEnum | DontDelete | ReadOnly);
}

} // namespace engine::script
