// The global functions: conversions, parsing, escaping, timers.

#include "Builtins.h"
#include "NumberText.h"
#include "Vm.h"

#include <cmath>
#include <limits>

namespace engine::script {

namespace {

Value trace(CallContext& c)
{
    Value v = c.arg(0);
    // Undefined is printed as the word "undefined"; every other value goes through toString.
    c.vm.host().trace(v.isUndefined() ? std::string("undefined") : c.vm.toString(v));
    return {};
}

Value parseInt(CallContext& c)
{
    // A missing radix passes 0 to parseIntText; an explicit radix outside 2–36, even an explicit
    // 0, returns NaN.
    int radix = c.arg(1).isUndefined() ? 0 : c.vm.toInt32(c.arg(1));
    if (!c.arg(1).isUndefined() && (radix < 2 || radix > 36))
        return Value::number(std::numeric_limits<double>::quiet_NaN());
    return Value::number(parseIntText(c.vm.toString(c.arg(0)), radix));
}

Value parseFloat(CallContext& c) { return Value::number(parseFloatText(c.vm.toString(c.arg(0)))); }
Value isNaN(CallContext& c) { return Value::boolean(std::isnan(c.vm.toNumber(c.arg(0)))); }
Value isFinite(CallContext& c) { return Value::boolean(std::isfinite(c.vm.toNumber(c.arg(0)))); }

Value escape(CallContext& c)
{
    std::string in = c.vm.toString(c.arg(0));
    std::string out;
    // Only ASCII letters and digits pass through; every other byte, including a space, becomes
    // %XX, so a space gives "%20" and a multi-byte character gives one escape per byte.
    for (unsigned char ch : in) {
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
            out.push_back(char(ch));
        } else {
            out.push_back('%');
            out.push_back("0123456789ABCDEF"[ch >> 4]);
            out.push_back("0123456789ABCDEF"[ch & 15]);
        }
    }
    return c.vm.str(std::move(out));
}

int hexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

Value unescape(CallContext& c)
{
    std::string in = c.vm.toString(c.arg(0));
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // A '%' needs two hex digits after it; otherwise it is copied literally, so "%4G" and a
        // trailing "%4" stay as they are.
        if (in[i] == '%' && i + 2 < in.size() && hexDigit(in[i + 1]) >= 0 && hexDigit(in[i + 2]) >= 0) {
            // "%41" gives 'A'; skipping two here plus the loop's increment moves past the whole
            // escape.
            out.push_back(char(hexDigit(in[i + 1]) * 16 + hexDigit(in[i + 2])));
            i += 2;
        } else {
            out.push_back(in[i]);
        }
    }
    return c.vm.str(std::move(out));
}

// The clock is floored to a whole number.
Value getTimer(CallContext& c) { return Value::number(std::floor(c.vm.clock())); }

// setInterval(f, ms, args...) or setInterval(obj, "name", ms, args...)
Value startTimer(CallContext& c, bool repeat)
{
    // Two forms: a callable first argument, or an object with a method name. The arguments after
    // the delay go to each call, and std::min keeps the start inside the list when fewer are
    // given.
    Value first = c.arg(0);
    Object* f = first.asObject();
    if (f && f->isCallable())
        return Value::number(c.vm.addTimer(first, Value(), {}, c.vm.toNumber(c.arg(1)),
                                           std::vector<Value>(c.args.begin() + std::min<std::size_t>(2, c.args.size()),
                                                              c.args.end()),
                                           repeat));
    // Needs at least the object and the name; any other shape returns undefined and starts no
    // timer.
    if (f && c.args.size() >= 2)
        return Value::number(c.vm.addTimer(Value(), first, c.vm.toString(c.arg(1)), c.vm.toNumber(c.arg(2)),
                                           std::vector<Value>(c.args.begin() + std::min<std::size_t>(3, c.args.size()),
                                                              c.args.end()),
                                           repeat));
    return {};
}

Value setInterval(CallContext& c) { return startTimer(c, true); }
Value setTimeout(CallContext& c) { return startTimer(c, false); }

Value clearTimer(CallContext& c)
{
    // clearInterval and clearTimeout share this; the timer id is read with toInt32.
    c.vm.removeTimer(c.vm.toInt32(c.arg(0)));
    return {};
}

// Does nothing and returns undefined.
Value updateAfterEvent(CallContext&) { return {}; }

} // namespace

void installGlobalFunctions(Vm& vm)
{
    Object* g = vm.global();
    const std::pair<const char*, NativeFunction> functions[] = {
        {"trace", trace},           {"parseInt", parseInt},         {"parseFloat", parseFloat},
        {"isNaN", isNaN},           {"isFinite", isFinite},         {"escape", escape},
        {"unescape", unescape},     {"getTimer", getTimer},         {"setInterval", setInterval},
        {"setTimeout", setTimeout}, {"clearInterval", clearTimer},  {"clearTimeout", clearTimer},
        {"updateAfterEvent", updateAfterEvent},
    };
    for (auto [name, fn] : functions)
        vm.method(g, name, fn);
    // NaN and Infinity are defined DontEnum so they do not show up when _global's properties are
    // enumerated.
    g->defineOwn("NaN", Value::number(std::numeric_limits<double>::quiet_NaN()), DontEnum);
    g->defineOwn("Infinity", Value::number(std::numeric_limits<double>::infinity()), DontEnum);
}

} // namespace engine::script
