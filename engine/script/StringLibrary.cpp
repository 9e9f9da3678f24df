// String: the wrapper, its methods (indices in UTF-16 code units) and
// String.fromCharCode.

#include "Builtins.h"
#include "Utf16.h"
#include "Vm.h"

#include <algorithm>
#include <cmath>

namespace engine::script {

namespace {

// String wrapper objects give their stored primitive, and any other this is converted with
// toString; the result is UTF-16, so every index below counts code units.
std::u16string thisText(CallContext& c)
{
    Object* o = c.thisObject();
    if (o && o->kind == ObjectKind::String)
        return toUtf16(c.vm.toString(o->primitive));
    return toUtf16(c.vm.toString(c.thisValue));
}

Value text(CallContext& c, std::u16string_view s) { return c.vm.str(toUtf8(s)); }

Value stringConstructor(CallContext& c)
{
    // With no argument the result is the empty string; an explicit undefined argument goes through
    // toString like any other value.
    Value s = c.args.empty() ? c.vm.str("") : c.vm.str(c.vm.toString(c.arg(0)));
    // Called without new, it returns the primitive string rather than a wrapper.
    if (!c.constructing)
        return s;
    Object* o = c.thisObject();
    // Marking the object as a String wrapper is what lets thisText read its primitive later.
    o->kind = ObjectKind::String;
    o->primitive = s;
    return c.thisValue;
}

Value valueOf(CallContext& c) { return text(c, thisText(c)); }

Value charAt(CallContext& c)
{
    std::u16string s = thisText(c);
    double i = c.vm.toInteger(c.arg(0));
    // Out-of-range positions give an empty string; for example, "abc".charAt(3) is "".
    if (i < 0 || i >= double(s.size()))
        return c.vm.str("");
    return text(c, std::u16string_view(s).substr(std::size_t(i), 1));
}

Value charCodeAt(CallContext& c)
{
    std::u16string s = thisText(c);
    double i = c.vm.toInteger(c.arg(0));
    // Out-of-range positions give NaN rather than an empty string.
    if (i < 0 || i >= double(s.size()))
        return Value::number(std::nan(""));
    return Value::number(s[std::size_t(i)]);
}

Value fromCharCode(CallContext& c)
{
    std::u16string s;
    for (const Value& v : c.args)
        s.push_back(char16_t(std::uint32_t(c.vm.toInt32(v)) & 0xFFFF));
    return text(c, s);
}

Value concat(CallContext& c)
{
    // Concatenation needs no indices, so it works in UTF-8 throughout.
    std::string s = toUtf8(thisText(c));
    for (const Value& v : c.args)
        s += c.vm.toString(v);
    return c.vm.str(std::move(s));
}

Value indexOf(CallContext& c)
{
    std::u16string s = thisText(c);
    // With no argument at all, the search is for the text "undefined".
    std::u16string needle = toUtf16(c.args.empty() ? std::string("undefined") : c.vm.toString(c.arg(0)));
    // The start is clamped to between 0 and the length, so an empty needle is found at that
    // clamped start.
    double from = std::clamp(c.vm.toInteger(c.arg(1)), 0.0, double(s.size()));
    auto pos = s.find(needle, std::size_t(from));
    return Value::number(pos == std::u16string::npos ? -1 : double(pos));
}

Value lastIndexOf(CallContext& c)
{
    std::u16string s = thisText(c);
    std::u16string needle = toUtf16(c.vm.toString(c.arg(0)));
    std::size_t from = std::u16string::npos;
    // An undefined position searches the whole string, and a negative one returns -1 at once.
    if (!c.arg(1).isUndefined()) {
        double f = c.vm.toInteger(c.arg(1));
        if (f < 0)
            return Value::number(-1);
        // rfind finds the last match that starts at or before from.
        from = std::size_t(std::min(f, double(s.size())));
    }
    auto pos = s.rfind(needle, from);
    return Value::number(pos == std::u16string::npos ? -1 : double(pos));
}

Value slice(CallContext& c)
{
    std::u16string s = thisText(c);
    std::size_t start = relativePosition(c.vm, c.arg(0), s.size(), 0);
    std::size_t end = relativePosition(c.vm, c.arg(1), s.size(), s.size());
    // An empty or reversed range gives an empty string.
    if (start >= end)
        return c.vm.str("");
    return text(c, std::u16string_view(s).substr(start, end - start));
}

Value substr(CallContext& c)
{
    std::u16string s = thisText(c);
    std::size_t start = relativePosition(c.vm, c.arg(0), s.size(), 0);
    // Without a length the rest of the string is taken, and a length of zero or less gives an
    // empty string.
    double len = c.arg(1).isUndefined() ? double(s.size()) : c.vm.toInteger(c.arg(1));
    if (len <= 0)
        return c.vm.str("");
    return text(c, std::u16string_view(s).substr(start, std::size_t(std::min(len, double(s.size())))));
}

Value substring(CallContext& c)
{
    std::u16string s = thisText(c);
    // NaN and negative values become 0 and values past the end become the length; reversed bounds
    // are then swapped, so "hello".substring(4, 1) gives "ell".
    auto clampIndex = [&](Value v, double fallback) {
        double d = v.isUndefined() ? fallback : c.vm.toNumber(v);
        if (std::isnan(d) || d < 0)
            return 0.0;
        return std::min(std::trunc(d), double(s.size()));
    };
    double a = clampIndex(c.arg(0), 0), b = clampIndex(c.arg(1), double(s.size()));
    if (a > b)
        std::swap(a, b);
    return text(c, std::u16string_view(s).substr(std::size_t(a), std::size_t(b - a)));
}

Value split(CallContext& c)
{
    std::u16string s = thisText(c);
    std::vector<Value> parts;
    // The default limit is 2^32-1; pieces past the limit are dropped, so a limit of 0 gives an
    // empty array.
    double limit = c.arg(1).isUndefined() ? 4294967295.0 : c.vm.toInteger(c.arg(1));
    auto add = [&](std::u16string_view part) {
        if (double(parts.size()) < limit)
            parts.push_back(text(c, part));
    };
    if (c.arg(0).isUndefined()) {
        // An undefined separator gives a one-element array holding the whole string.
        add(s);
    } else {
        std::u16string sep = toUtf16(c.vm.toString(c.arg(0)));
        // An empty separator splits the string into single code units.
        if (sep.empty()) {
            for (std::size_t i = 0; i < s.size(); ++i)
                add(std::u16string_view(s).substr(i, 1));
        } else {
            std::size_t from = 0;
            for (;;) {
                auto at = s.find(sep, from);
                if (at == std::u16string::npos) {
                    add(std::u16string_view(s).substr(from));
                    break;
                }
                add(std::u16string_view(s).substr(from, at - from));
                // Adjacent and trailing separators leave empty pieces; for example, "a,,b," split
                // on "," gives "a", "", "b", "".
                from = at + sep.size();
            }
        }
    }
    return Value::object(c.vm.newArray(std::move(parts)));
}

char16_t upper(char16_t ch)
{
    // Only ASCII letters and the Latin-1 range 0xE0 to 0xFE, minus the division sign at 0xF7, are
    // shifted by 32; 0xFF and 0xDF stay as they are.
    if ((ch >= 'a' && ch <= 'z') || (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7))
        return char16_t(ch - 32);
    return ch;
}

char16_t lower(char16_t ch)
{
    // Only ASCII letters and the Latin-1 range 0xC0 to 0xDE, minus the multiplication sign at
    // 0xD7, are shifted by 32.
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7))
        return char16_t(ch + 32);
    return ch;
}

Value toUpperCase(CallContext& c)
{
    std::u16string s = thisText(c);
    // Case is mapped one code unit at a time, so the length never changes.
    std::transform(s.begin(), s.end(), s.begin(), upper);
    return text(c, s);
}

Value toLowerCase(CallContext& c)
{
    std::u16string s = thisText(c);
    std::transform(s.begin(), s.end(), s.begin(), lower);
    return text(c, s);
}

} // namespace

void installStringLibrary(Vm& vm)
{
    Object* p = vm.stringPrototype();
    // fromCharCode goes on the constructor and the rest on the shared prototype, with toString and
    // valueOf sharing one function.
    Object* ctor = defineClass(vm, "String", p, stringConstructor);
    vm.method(ctor, "fromCharCode", fromCharCode);
    vm.method(p, "toString", valueOf);
    vm.method(p, "valueOf", valueOf);
    vm.method(p, "charAt", charAt);
    vm.method(p, "charCodeAt", charCodeAt);
    vm.method(p, "concat", concat);
    vm.method(p, "indexOf", indexOf);
    vm.method(p, "lastIndexOf", lastIndexOf);
    vm.method(p, "slice", slice);
    vm.method(p, "substr", substr);
    vm.method(p, "substring", substring);
    vm.method(p, "split", split);
    vm.method(p, "toUpperCase", toUpperCase);
    vm.method(p, "toLowerCase", toLowerCase);
}

} // namespace engine::script
