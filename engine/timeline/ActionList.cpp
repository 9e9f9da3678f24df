/*
 * Interprets a frame's stack-based action bytes only far enough to learn what the running timeline
 * should do: stop, play, go to a frame or label, or step a frame. A small value stack, a variable
 * map, four registers and a constant pool let computed goto targets and conditional branches
 * resolve. decode builds one Script per call, whose run walks the records while step executes each
 * one, moves pc for jumps and skips function bodies. Timeline actions are collected in order but
 * dropped while another target is selected. An unknown code is recorded as Unsupported and ends
 * the script.
 */
#include "ActionList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace engine::timeline {

namespace {

// A script that has not finished after this many actions loops.
constexpr int MaxSteps = 20000;
// Movie size reported to getBytesLoaded/getBytesTotal: any equal pair does.
constexpr double LoadedBytes = 1.0;

// Loosely typed script value; a Boolean keeps 1 or 0 in number, and a default Value is Undefined.
struct Value {
    enum class Type { Undefined, Null, Boolean, Number, String };
    Type type = Type::Undefined;
    double number = 0;
    std::string text;

    static Value num(double n) { return {Type::Number, n, {}}; }
    static Value boolean(bool b) { return {Type::Boolean, b ? 1.0 : 0.0, {}}; }
    static Value str(std::string s) { return {Type::String, 0, std::move(s)}; }
};

// Strings convert only when strtod consumes the whole text, so "12" gives 12 while "12a" and ""
// give NaN; Undefined and Null give 0.
double toNumber(const Value& v)
{
    switch (v.type) {
    case Value::Type::Number:
    case Value::Type::Boolean: return v.number;
    case Value::Type::String: {
        char* end = nullptr;
        const double n = std::strtod(v.text.c_str(), &end);
        return end && *end == 0 && !v.text.empty() ? n : std::nan("");
    }
    default: return 0;
    }
}

// Any non-empty string is true, even "0"; numbers are true unless 0 or NaN.
bool toBool(const Value& v)
{
    if (v.type == Value::Type::String)
        return !v.text.empty();
    const double n = toNumber(v);
    return n != 0 && !std::isnan(n);
}

std::string toText(const Value& v)
{
    switch (v.type) {
    case Value::Type::String: return v.text;
    case Value::Type::Boolean: return v.number != 0 ? "true" : "false";
    case Value::Type::Number: {
        // Whole numbers below 1e15 print without a fraction, so 3.0 gives "3", while 2.5 goes
        // through to_string and gives "2.500000".
        if (v.number == std::floor(v.number) && std::abs(v.number) < 1e15)
            return std::to_string(static_cast<long long>(v.number));
        return std::to_string(v.number);
    }
    case Value::Type::Null: return "null";
    default: return "";
    }
}

// Two strings compare by text, Undefined and Null equal only each other, and everything else
// compares as numbers, so "5" equals 5 and NaN equals nothing.
bool looselyEqual(const Value& a, const Value& b)
{
    if (a.type == Value::Type::String && b.type == Value::Type::String)
        return a.text == b.text;
    const bool aEmpty = a.type == Value::Type::Undefined || a.type == Value::Type::Null;
    const bool bEmpty = b.type == Value::Type::Undefined || b.type == Value::Type::Null;
    if (aEmpty || bEmpty)
        return aEmpty && bEmpty;
    return toNumber(a) == toNumber(b);
}

// Two strings compare bytewise; otherwise numerically, where any NaN gives false.
bool less(const Value& a, const Value& b)
{
    if (a.type == Value::Type::String && b.type == Value::Type::String)
        return a.text < b.text;
    return toNumber(a) < toNumber(b);
}

// Little-endian cursor over a payload: reading past the end yields 0 and clears m_ok for good, so
// callers check ok() once after a group of reads.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    bool atEnd() const { return m_pos >= m_bytes.size(); }
    std::uint8_t u8() { return m_pos < m_bytes.size() ? m_bytes[m_pos++] : (m_ok = false, 0); }
    // The low byte is read into lo first so the two u8 calls cannot be reordered by evaluation
    // order.
    std::uint16_t u16() { const auto lo = u8(); return std::uint16_t(lo | (u8() << 8)); }
    std::uint32_t u32() { const auto lo = u16(); return lo | (std::uint32_t(u16()) << 16); }
    // Reads up to a zero byte; running out first returns the partial text with ok() false.
    std::string string()
    {
        std::string s;
        while (m_ok) {
            const std::uint8_t c = u8();
            if (c == 0 || !m_ok)
                break;
            s += char(c);
        }
        return s;
    }
    double f32() { const std::uint32_t bits = u32(); float f; std::memcpy(&f, &bits, 4); return f; }
    double f64()
    {
        // Stored as two little-endian words, high word first.
        const std::uint64_t high = u32();
        const std::uint64_t low = u32();
        const std::uint64_t bits = (high << 32) | low;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    bool ok() const { return m_ok; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// Single-use interpreter: run moves m_out out, so a Script cannot be run twice.
class Script {
public:
    Script(std::span<const std::uint8_t> code, const ActionContext& context) : m_code(code), m_context(context) {}

    ActionList run();

private:
    // Popping an empty stack gives Undefined instead of failing, so scripts that underflow keep
    // running.
    Value pop()
    {
        if (m_stack.empty())
            return {};
        Value v = std::move(m_stack.back());
        m_stack.pop_back();
        return v;
    }
    void push(Value v) { m_stack.push_back(std::move(v)); }
    // The count comes from script values; it is capped at 256 and the stack size, and a negative
    // or NaN count pops nothing.
    void popMany(double count)
    {
        for (int i = 0; i < count && i < 256 && !m_stack.empty(); ++i)
            m_stack.pop_back();
    }
    void emit(FrameAction action)
    {
        if (!m_otherTarget)
            m_out.actions.push_back(std::move(action));
    }
    void emitKind(FrameAction::Kind kind, std::uint8_t code) { emit(FrameAction{kind, 0, {}, code}); }
    Value property(const std::string& name) const;
    bool push(std::span<const std::uint8_t> payload);
    void gotoFrame2(std::span<const std::uint8_t> payload);
    std::optional<std::size_t> functionBodySize(std::uint8_t code, std::span<const std::uint8_t> payload, bool& named) const;
    bool step(std::uint8_t code, std::span<const std::uint8_t> payload, std::size_t& pc);

    std::span<const std::uint8_t> m_code;
    ActionContext m_context;
    std::vector<Value> m_stack;
    std::vector<std::string> m_constants;
    std::map<std::string, Value> m_variables;
    // Only registers 0 to 3 exist; reads of others give Undefined and stores to them are ignored.
    Value m_registers[4];
    bool m_otherTarget = false;
    ActionList m_out;
};

// _currentframe is 1-based, so currentFrame 0 reads as 1; _framesloaded equals the total since
// everything counts as loaded.
Value Script::property(const std::string& name) const
{
    if (name == "_framesloaded" || name == "_totalframes")
        return Value::num(m_context.totalFrames);
    if (name == "_currentframe")
        return Value::num(m_context.currentFrame + 1);
    if (auto it = m_variables.find(name); it != m_variables.end())
        return it->second;
    return {};
}

// The payload holds type-tagged entries back to back; an unknown tag or a truncated entry returns
// false, which ends the script. Constant indexes past the pool push Undefined.
bool Script::push(std::span<const std::uint8_t> payload)
{
    Reader in(payload);
    while (!in.atEnd()) {
        const std::uint8_t type = in.u8();
        switch (type) {
        case 0: push(Value::str(in.string())); break;
        case 1: push(Value::num(in.f32())); break;
        case 2: push(Value{Value::Type::Null, 0, {}}); break;
        case 3: push(Value{}); break;
        case 4: {
            const std::uint8_t reg = in.u8();
            push(reg < 4 ? m_registers[reg] : Value{});
            break;
        }
        case 5: push(Value::boolean(in.u8() != 0)); break;
        case 6: push(Value::num(in.f64())); break;
        case 7: push(Value::num(double(std::int32_t(in.u32())))); break;
        case 8:
        case 9: {
            const std::size_t index = type == 8 ? in.u8() : in.u16();
            push(index < m_constants.size() ? Value::str(m_constants[index]) : Value{});
            break;
        }
        default: return false;
        }
        if (!in.ok())
            return false;
    }
    return true;
}

// Flag 0x02 adds a 16-bit bias to numeric targets and flag 0x01 picks Play over Stop after the
// jump. A target of 3, or the string "3", with no bias gives 0-based frame 2; the clamp keeps the
// int conversion in range.
void Script::gotoFrame2(std::span<const std::uint8_t> payload)
{
    Reader in(payload);
    const std::uint8_t flags = in.u8();
    const int bias = (flags & 0x02) ? in.u16() : 0;
    const Value target = pop();
    FrameAction action;
    action.code = 0x9F;
    const double asNumber = toNumber(target);
    if (target.type != Value::Type::String || !std::isnan(asNumber)) {
        // Numbers count from 1, as _currentframe does.
        action.kind = FrameAction::Kind::GotoFrame;
        action.frame = int(std::clamp(asNumber, -1e6, 1e6)) - 1 + bias;
    } else {
        std::string label = target.text;
        // "path:frame" names another timeline unless the path is empty.
        if (const auto colon = label.rfind(':'); colon != std::string::npos) {
            // A path before the colon aims at another timeline, so neither the goto nor the play
            // or stop is emitted.
            if (colon > 0)
                return;
            label.erase(0, colon + 1);
        }
        action.kind = FrameAction::Kind::GotoLabel;
        action.label = std::move(label);
    }
    emit(std::move(action));
    emitKind((flags & 0x01) ? FrameAction::Kind::Play : FrameAction::Kind::Stop, 0x9F);
}

// Walks the definition header (name, parameter count, parameter entries) to reach the trailing
// 16-bit body size; the 0x8E form adds a register count, flags and a register byte per parameter.
// Truncation gives nullopt.
std::optional<std::size_t> Script::functionBodySize(std::uint8_t code, std::span<const std::uint8_t> payload,
                                                    bool& named) const
{
    Reader in(payload);
    named = !in.string().empty();
    const std::uint16_t params = in.u16();
    if (code == 0x8E) {
        in.u8();  // register count
        in.u16(); // flags
        for (int i = 0; i < params && in.ok(); ++i) {
            in.u8();
            in.string();
        }
    } else {
        for (int i = 0; i < params && in.ok(); ++i)
            in.string();
    }
    const std::uint16_t size = in.u16();
    return in.ok() ? std::optional<std::size_t>(size) : std::nullopt;
}

// One action; false ends the script.
bool Script::step(std::uint8_t code, std::span<const std::uint8_t> payload, std::size_t& pc)
{
    using K = FrameAction::Kind;
    // pc already points past this record's payload, so jump offsets count from the next record.
    switch (code) {
    // Timeline control.
    case 0x04: emitKind(K::NextFrame, code); return true;
    case 0x05: emitKind(K::PreviousFrame, code); return true;
    case 0x06: emitKind(K::Play, code); return true;
    case 0x07: emitKind(K::Stop, code); return true;
    case 0x81: {
        if (payload.size() < 2)
            return true;
        // Frame number stored little-endian and already 0-based, unlike numbers given to
        // gotoFrame2.
        FrameAction a{K::GotoFrame, payload[0] | (payload[1] << 8), {}, code};
        emit(std::move(a));
        return true;
    }
    case 0x8C: {
        Reader in(payload);
        emit(FrameAction{K::GotoLabel, 0, in.string(), code});
        return true;
    }
    case 0x9F: gotoFrame2(payload); return true;
    case 0x8B: {
        // An empty target name returns to this timeline.
        Reader in(payload);
        // The redirection stays on until a later record names an empty target.
        m_otherTarget = !in.string().empty();
        return true;
    }
    case 0x20: {
        const std::string target = toText(pop());
        // Only an empty name or "this" returns to this timeline; any other text redirects.
        m_otherTarget = !target.empty() && target != "this";
        return true;
    }
    // Everything is loaded: waiting for a frame never skips.
    case 0x8A: return true;
    // The frame to wait for comes off the stack and is discarded; the wait never skips.
    case 0x8D: pop(); return true;

    // No effect on the timeline.
    case 0x00: return false;
    case 0x08: case 0x09: case 0x28: return true;
    case 0x83: return true;
    case 0x9A: popMany(2); return true;
    case 0x17: case 0x26: case 0x25: case 0x41: pop(); return true;
    // The value sits above the variable name on the stack; property and 0x1C later read it back.
    case 0x1D: {
        Value v = pop();
        m_variables[toText(pop())] = std::move(v);
        return true;
    }
    // Stores into the same map as 0x1D, so both kinds of variable share one scope.
    case 0x3C: {
        Value v = pop();
        m_variables[toText(pop())] = std::move(v);
        return true;
    }
    case 0x23: case 0x24: case 0x4F: popMany(3); return true;
    case 0x69: popMany(2); return true;
    // Copies the stack top into the register without popping it.
    case 0x87: {
        if (!payload.empty() && payload[0] < 4 && !m_stack.empty())
            m_registers[payload[0]] = m_stack.back();
        return true;
    }
    // Replaces the whole constant pool; a truncated pool ends the script.
    case 0x88: {
        Reader in(payload);
        const std::uint16_t count = in.u16();
        m_constants.clear();
        for (int i = 0; i < count && in.ok(); ++i)
            m_constants.push_back(in.string());
        return in.ok();
    }
    case 0x96: return push(payload);
    case 0x4C: push(m_stack.empty() ? Value{} : m_stack.back()); return true;
    case 0x4D: {
        Value a = pop();
        Value b = pop();
        push(std::move(a));
        push(std::move(b));
        return true;
    }

    // Values.
    case 0x1C: push(property(toText(pop()))); return true;
    // Only this timeline or the root answer: index 4 gives the 1-based current frame, 5 and 12 the
    // frame count, anything else Undefined.
    case 0x22: {
        const int index = int(toNumber(pop()));
        const std::string target = toText(pop());
        if (!target.empty() && target != "/" && target != "_root" && target != "this")
            push(Value{});
        else if (index == 4)
            push(Value::num(m_context.currentFrame + 1));
        else if (index == 5 || index == 12)
            push(Value::num(m_context.totalFrames));
        else
            push(Value{});
        return true;
    }
    // Only underscore names are answered, read from this timeline whatever the object.
    case 0x4E: {
        const std::string name = toText(pop());
        pop();
        push(name.starts_with('_') ? property(name) : Value{});
        return true;
    }
    // Pops the name, the object for 0x52, the argument count and the arguments. Both byte queries
    // return LoadedBytes, so a check that loaded equals total passes.
    case 0x3D:
    case 0x52: {
        const std::string name = toText(pop());
        if (code == 0x52)
            pop(); // the object
        popMany(toNumber(pop()));
        push(name == "getBytesLoaded" || name == "getBytesTotal" ? Value::num(LoadedBytes) : Value{});
        return true;
    }
    case 0x40: case 0x53: {
        pop();
        if (code == 0x53)
            pop();
        popMany(toNumber(pop()));
        push(Value{});
        return true;
    }
    case 0x42: popMany(toNumber(pop())); push(Value{}); return true;
    // Each entry has a name and a value, hence twice the count.
    case 0x43: popMany(2 * toNumber(pop())); push(Value{}); return true;
    case 0x34: push(Value::num(0)); return true;
    // For 0x47 a string on either side concatenates, so "a" and 1 give "a1"; otherwise IEEE
    // arithmetic applies, so dividing by zero gives infinity or NaN.
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x3F: case 0x47:
    case 0x60: case 0x61: case 0x62: case 0x63: case 0x64: case 0x65: {
        const Value b = pop();
        const Value a = pop();
        if (code == 0x47 && (a.type == Value::Type::String || b.type == Value::Type::String)) {
            push(Value::str(toText(a) + toText(b)));
            return true;
        }
        const double x = toNumber(a), y = toNumber(b);
        double r = 0;
        switch (code) {
        case 0x0A: case 0x47: r = x + y; break;
        case 0x0B: r = x - y; break;
        case 0x0C: r = x * y; break;
        case 0x0D: r = x / y; break;
        case 0x3F: r = std::fmod(x, y); break;
        default: r = 0; break; // bit operations do not steer timelines
        }
        push(Value::num(r));
        return true;
    }
    case 0x21: {
        const Value b = pop();
        push(Value::str(toText(pop()) + toText(b)));
        return true;
    }
    case 0x0E: case 0x49: case 0x66: case 0x13: {
        const Value b = pop();
        push(Value::boolean(looselyEqual(pop(), b)));
        return true;
    }
    case 0x0F: case 0x48: case 0x29: {
        const Value b = pop();
        push(Value::boolean(less(pop(), b)));
        return true;
    }
    // Pushes whether the lower operand is greater, by testing b < a.
    case 0x67: case 0x68: {
        const Value b = pop();
        push(Value::boolean(less(b, pop())));
        return true;
    }
    case 0x10: case 0x11: {
        const bool b = toBool(pop());
        const bool a = toBool(pop());
        push(Value::boolean(code == 0x10 ? (a && b) : (a || b)));
        return true;
    }
    case 0x12: push(Value::boolean(!toBool(pop()))); return true;
    case 0x18: push(Value::num(std::trunc(toNumber(pop())))); return true;
    case 0x4A: push(Value::num(toNumber(pop()))); return true;
    case 0x4B: push(Value::str(toText(pop()))); return true;
    case 0x50: push(Value::num(toNumber(pop()) + 1)); return true;
    case 0x51: push(Value::num(toNumber(pop()) - 1)); return true;
    // Measures the text form, so 12 gives length 2.
    case 0x14: case 0x31: push(Value::num(double(toText(pop()).size()))); return true;
    case 0x30: case 0x32: case 0x33: case 0x36: case 0x37: case 0x44: case 0x45: case 0x3B:
        pop();
        push(Value{});
        return true;
    case 0x3A: case 0x54: popMany(2); push(Value{}); return true;
    case 0x15: case 0x35: popMany(3); push(Value{}); return true;

    // Control flow.
    case 0x99:
    // Signed 16-bit offset: from pc 10 an offset of -5 lands on 5. A target equal to the code size
    // is allowed and simply ends run. The conditional form falls through when its popped condition
    // is false.
    case 0x9D: {
        if (payload.size() < 2)
            return false;
        const auto offset = std::int16_t(payload[0] | (payload[1] << 8));
        if (code == 0x9D && !toBool(pop()))
            return true;
        const long long target = static_cast<long long>(pc) + offset;
        if (target < 0 || target > static_cast<long long>(m_code.size()))
            return false;
        pc = std::size_t(target);
        return true;
    }
    case 0x9B:
    case 0x8E: {
        // A function is defined, not run: step over its body.
        bool named = false;
        const std::optional<std::size_t> body = functionBodySize(code, payload, named);
        // pc never exceeds the code size after a record is read, so the subtraction cannot wrap.
        if (!body || *body > m_code.size() - pc)
            return false;
        pc += *body;
        // An anonymous definition leaves a value on the stack; Undefined stands there to keep the
        // depth right.
        if (!named)
            push(Value{});
        return true;
    }
    case 0x3E: return false;
    // Bypasses emit, so Unsupported is recorded even while another target is selected.
    default:
        // With, Try, Throw, enumeration, dragging and whatever else needs a
        // real object model.
        m_out.actions.push_back(FrameAction{FrameAction::Kind::Unsupported, 0, {}, code});
        return false;
    }
}

// A code of 0x80 or more carries a 16-bit little-endian length and that many payload bytes; a zero
// code or a record that runs past the end stops decoding.
ActionList Script::run()
{
    std::size_t pc = 0;
    // Counts executed records, jumps included, so a backward loop stops after MaxSteps.
    for (int steps = 0; steps < MaxSteps && pc < m_code.size(); ++steps) {
        const std::uint8_t code = m_code[pc++];
        if (code == 0)
            break;
        std::span<const std::uint8_t> payload;
        if (code >= 0x80) {
            if (m_code.size() - pc < 2)
                break;
            const std::size_t length = m_code[pc] | (std::size_t(m_code[pc + 1]) << 8);
            pc += 2;
            if (m_code.size() - pc < length)
                break;
            payload = m_code.subspan(pc, length);
            pc += length;
        }
        if (!step(code, payload, pc))
            break;
    }
    return std::move(m_out);
}

} // namespace

// A fresh Script per call, so no variables, registers or target carry over between frames.
ActionList ActionList::decode(std::span<const std::uint8_t> code, const ActionContext& context)
{
    return Script(code, context).run();
}

} // namespace engine::timeline
