/*
 * Runs a frame's action bytecode just far enough to learn which timeline actions it performs.
 * Script::run walks the action records, cuts out the length-prefixed payload of each code at 0x80
 * or above, and passes every record to step. step keeps a value stack, a constant pool, four
 * registers and a variable map, all for this one run. Timeline actions reach the ActionList
 * through emit, except while a SetTarget aims them elsewhere. Computed values decide If branches,
 * and an action that needs more than this model records Unsupported and ends the run.
 */
#include "ActionList.h"

#include "io/ActionCode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace engine::script {

namespace {

using A = io::ActionCode;

// A script that has not finished after this many actions loops.
constexpr int MaxSteps = 20000;
// Movie size reported to getBytesLoaded/getBytesTotal: any equal pair does.
constexpr double LoadedBytes = 1.0;

// A Boolean is kept in number as 1 or 0. text is used only by strings.
struct Value {
    enum class Type { Undefined, Null, Boolean, Number, String };
    Type type = Type::Undefined;
    double number = 0;
    std::string text;

    static Value num(double n) { return {Type::Number, n, {}}; }
    static Value boolean(bool b) { return {Type::Boolean, b ? 1.0 : 0.0, {}}; }
    static Value str(std::string s) { return {Type::String, 0, std::move(s)}; }
};

// A string converts only when all of it parses: "12" gives 12, while "12a" and "" give NaN.
// Undefined and null give 0.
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

// A string is true when it is non-empty, so "0" counts as true. A number is true unless it is 0 or
// NaN.
bool toBool(const Value& v)
{
    if (v.type == Value::Type::String)
        return !v.text.empty();
    const double n = toNumber(v);
    return n != 0 && !std::isnan(n);
}

// Whole numbers below 1e15 print with no decimals, so 3.0 gives "3". Other numbers go through
// std::to_string, so 0.5 gives "0.500000". Undefined gives "".
std::string toText(const Value& v)
{
    switch (v.type) {
    case Value::Type::String: return v.text;
    case Value::Type::Boolean: return v.number != 0 ? "true" : "false";
    case Value::Type::Number: {
        if (v.number == std::floor(v.number) && std::abs(v.number) < 1e15)
            return std::to_string(static_cast<long long>(v.number));
        return std::to_string(v.number);
    }
    case Value::Type::Null: return "null";
    default: return "";
    }
}

// Undefined and null equal each other and nothing else. Two strings compare as text, and every
// other pair compares as numbers, so "1" equals true. NaN never equals anything.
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

// Two strings compare bytewise. Any other pair compares as numbers, where NaN makes the answer
// false.
bool less(const Value& a, const Value& b)
{
    if (a.type == Value::Type::String && b.type == Value::Type::String)
        return a.text < b.text;
    return toNumber(a) < toNumber(b);
}

// Reads little-endian values from a payload. A read past the end gives 0 and clears ok, and ok
// stays cleared for later reads.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    bool atEnd() const { return m_pos >= m_bytes.size(); }
    std::uint8_t u8() { return m_pos < m_bytes.size() ? m_bytes[m_pos++] : (m_ok = false, 0); }
    // The low byte is read in its own statement, so it comes first whatever order the operands of
    // '|' are evaluated in.
    std::uint16_t u16() { const auto lo = u8(); return std::uint16_t(lo | (u8() << 8)); }
    std::uint32_t u32() { const auto lo = u16(); return lo | (std::uint32_t(u16()) << 16); }
    // Reads bytes up to a NUL terminator or the end of the payload, whichever comes first.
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

// One run over one script's bytes. Its stack, pool, registers and variables start empty each time.
class Script {
public:
    Script(std::span<const std::uint8_t> code, const ActionContext& context) : m_code(code), m_context(context) {}

    ActionList run();

private:
    // An empty stack yields undefined, so a short stack never stops the script.
    Value pop()
    {
        if (m_stack.empty())
            return {};
        Value v = std::move(m_stack.back());
        m_stack.pop_back();
        return v;
    }
    void push(Value v) { m_stack.push_back(std::move(v)); }
    // Pops at most 256 values, and never more than the stack holds. A count that is NaN or
    // negative pops nothing, because 'i < count' is then false.
    void popMany(double count)
    {
        for (int i = 0; i < count && i < 256 && !m_stack.empty(); ++i)
            m_stack.pop_back();
    }
    // Frame control is dropped while a SetTarget points at another timeline.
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
    Value m_registers[4];
    // Set by SetTarget and SetTarget2. It only decides what emit keeps.
    bool m_otherTarget = false;
    ActionList m_out;
};

// _framesloaded and _totalframes both report totalFrames, because every frame counts as loaded.
// _currentframe is 1-based, so currentFrame 0 reports 1. Any other name is looked up in this run's
// variables, and an unknown name gives undefined.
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

// Each entry is a type byte followed by its value. An unknown type or a short read returns false,
// which ends the script.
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
            // A register number of 4 or more pushes undefined.
            push(reg < 4 ? m_registers[reg] : Value{});
            break;
        }
        case 5: push(Value::boolean(in.u8() != 0)); break;
        case 6: push(Value::num(in.f64())); break;
        // Type 7 is a signed 32-bit integer.
        case 7: push(Value::num(double(std::int32_t(in.u32())))); break;
        case 8:
        case 9: {
            // Type 8 has a one-byte pool index and type 9 a two-byte one. An index outside the
            // current pool pushes undefined.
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

void Script::gotoFrame2(std::span<const std::uint8_t> payload)
{
    Reader in(payload);
    const std::uint8_t flags = in.u8();
    // The frame bias is present only when flag 0x02 is set.
    const int bias = (flags & 0x02) ? in.u16() : 0;
    const Value target = pop();
    FrameAction action;
    action.code = std::uint8_t(A::GotoFrame2);
    const double asNumber = toNumber(target);
    // Numbers, and strings that parse as numbers, are frame numbers. For example, "5" with a bias
    // of 2 gives 0-based frame 6. The clamp keeps the conversion to int in range.
    if (target.type != Value::Type::String || !std::isnan(asNumber)) {
        // Numbers count from 1, as _currentframe does.
        action.kind = FrameAction::Kind::GotoFrame;
        action.frame = int(std::clamp(asNumber, -1e6, 1e6)) - 1 + bias;
    } else {
        std::string label = target.text;
        // "path:frame" names another timeline unless the path is empty.
        if (const auto colon = label.rfind(':'); colon != std::string::npos) {
            // A non-empty path, as in "other:intro", emits nothing, not even the play or stop.
            // ":intro" becomes the label "intro".
            if (colon > 0)
                return;
            label.erase(0, colon + 1);
        }
        action.kind = FrameAction::Kind::GotoLabel;
        action.label = std::move(label);
    }
    emit(std::move(action));
    // Flag 0x01 picks Play after the goto, and its absence picks Stop.
    emitKind((flags & 0x01) ? FrameAction::Kind::Play : FrameAction::Kind::Stop, std::uint8_t(A::GotoFrame2));
}

// Walks the function header only to reach the 16-bit body size. DefineFunction2 adds a register
// count, flags, and a register byte before each parameter name. A header that runs short gives
// nullopt. named reports whether the function name is non-empty.
std::optional<std::size_t> Script::functionBodySize(std::uint8_t code, std::span<const std::uint8_t> payload,
                                                    bool& named) const
{
    Reader in(payload);
    named = !in.string().empty();
    const std::uint16_t params = in.u16();
    if (static_cast<A>(code) == A::DefineFunction2) {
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
    // pc already points past this record, so jumps are counted from the next action.
    switch (static_cast<A>(code)) {
    // Timeline control.
    case A::NextFrame: emitKind(K::NextFrame, code); return true;
    case A::PreviousFrame: emitKind(K::PreviousFrame, code); return true;
    case A::Play: emitKind(K::Play, code); return true;
    case A::Stop: emitKind(K::Stop, code); return true;
    case A::GotoFrame: {
        // A GotoFrame whose payload is under two bytes is ignored. Otherwise its 16-bit frame is
        // already 0-based.
        if (payload.size() < 2)
            return true;
        FrameAction a{K::GotoFrame, payload[0] | (payload[1] << 8), {}, code};
        emit(std::move(a));
        return true;
    }
    case A::GoToLabel: {
        Reader in(payload);
        emit(FrameAction{K::GotoLabel, 0, in.string(), code});
        return true;
    }
    case A::GotoFrame2: gotoFrame2(payload); return true;
    case A::SetTarget: {
        // An empty target name returns to this timeline.
        Reader in(payload);
        m_otherTarget = !in.string().empty();
        return true;
    }
    case A::SetTarget2: {
        const std::string target = toText(pop());
        // "this" also names this timeline.
        m_otherTarget = !target.empty() && target != "this";
        return true;
    }
    // Everything is loaded: waiting for a frame never skips.
    case A::WaitForFrame: return true;
    // Only the frame argument is popped. There is nothing to skip.
    case A::WaitForFrame2: pop(); return true;

    // No effect on the timeline.
    case A::End: return false;
    case A::StopSounds: emitKind(K::StopSounds, code); return true;
    case A::ToggleQuality: case A::EndDrag: return true;
    case A::GetUrl: return true;
    // GetUrl2 pops its two operands and does nothing else.
    case A::GetUrl2: popMany(2); return true;
    case A::Pop: case A::Trace: case A::RemoveSprite: case A::DefineLocal2: pop(); return true;
    case A::SetVariable: {
        Value v = pop();
        // The value is on top of the stack and the name lies beneath it.
        m_variables[toText(pop())] = std::move(v);
        return true;
    }
    case A::DefineLocal: {
        Value v = pop();
        m_variables[toText(pop())] = std::move(v);
        return true;
    }
    case A::SetProperty: case A::CloneSprite: case A::SetMember: popMany(3); return true;
    case A::Extends: popMany(2); return true;
    case A::StoreRegister: {
        // Copies the top of the stack without popping it. A register number of 4 or more is
        // ignored.
        if (!payload.empty() && payload[0] < 4 && !m_stack.empty())
            m_registers[payload[0]] = m_stack.back();
        return true;
    }
    case A::ConstantPool: {
        Reader in(payload);
        const std::uint16_t count = in.u16();
        // A new pool replaces the old one, and a short read ends the script.
        m_constants.clear();
        for (int i = 0; i < count && in.ok(); ++i)
            m_constants.push_back(in.string());
        return in.ok();
    }
    case A::Push: return push(payload);
    case A::PushDuplicate: push(m_stack.empty() ? Value{} : m_stack.back()); return true;
    case A::StackSwap: {
        Value a = pop();
        Value b = pop();
        push(std::move(a));
        push(std::move(b));
        return true;
    }

    // Values.
    case A::GetVariable: push(property(toText(pop()))); return true;
    case A::GetProperty: {
        const double number = toNumber(pop());
        // A fractional index is truncated. An index outside 0 to 63 becomes -1, which answers
        // undefined.
        const int index = number >= 0 && number < 64 ? int(number) : -1; // property indices are small
        const std::string target = toText(pop());
        // Only this timeline answers, by an empty name, "/", "_root" or "this". Any other target
        // gives undefined.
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
    case A::GetMember: {
        const std::string name = toText(pop());
        pop();
        // The object is popped and ignored. A name that starts with an underscore is read as this
        // timeline's property or variable, and any other name gives undefined.
        push(name.starts_with('_') ? property(name) : Value{});
        return true;
    }
    case A::CallFunction:
    case A::CallMethod: {
        const std::string name = toText(pop());
        if (static_cast<A>(code) == A::CallMethod)
            pop(); // the object
        // Pops the name on top, then the object for CallMethod, then the argument count, then that
        // many arguments. Reporting equal loaded and total byte counts lets a preloader's
        // comparison pass.
        popMany(toNumber(pop()));
        push(name == "getBytesLoaded" || name == "getBytesTotal" ? Value::num(LoadedBytes) : Value{});
        return true;
    }
    case A::NewObject: case A::NewMethod: {
        // Pops the name, and for NewMethod the object too, then the count and the arguments. The
        // new object is pushed as undefined.
        pop();
        if (static_cast<A>(code) == A::NewMethod)
            pop();
        popMany(toNumber(pop()));
        push(Value{});
        return true;
    }
    case A::InitArray: popMany(toNumber(pop())); push(Value{}); return true;
    // Each object member is a name and a value, so twice the count is popped.
    case A::InitObject: popMany(2 * toNumber(pop())); push(Value{}); return true;
    case A::GetTime: push(Value::num(0)); return true;
    case A::Add: case A::Subtract: case A::Multiply: case A::Divide: case A::Modulo: case A::Add2:
    case A::BitAnd: case A::BitOr: case A::BitXor: case A::BitLShift: case A::BitRShift: case A::BitURShift: {
        const Value b = pop();
        const Value a = pop();
        // Add2 joins the two as text when either one is a string, so "a" and 1 give "a1". Add
        // always adds as numbers.
        if (static_cast<A>(code) == A::Add2 && (a.type == Value::Type::String || b.type == Value::Type::String)) {
            push(Value::str(toText(a) + toText(b)));
            return true;
        }
        const double x = toNumber(a), y = toNumber(b);
        double r = 0;
        switch (static_cast<A>(code)) {
        case A::Add: case A::Add2: r = x + y; break;
        case A::Subtract: r = x - y; break;
        case A::Multiply: r = x * y; break;
        case A::Divide: r = x / y; break;
        case A::Modulo: r = std::fmod(x, y); break;
        default: r = 0; break; // bit operations do not steer timelines
        }
        push(Value::num(r));
        return true;
    }
    case A::StringAdd: {
        const Value b = pop();
        // The first operand comes from lower in the stack, so the text reads in push order.
        push(Value::str(toText(pop()) + toText(b)));
        return true;
    }
    // All four equality actions use the loose comparison.
    case A::Equals: case A::Equals2: case A::StrictEquals: case A::StringEquals: {
        const Value b = pop();
        push(Value::boolean(looselyEqual(pop(), b)));
        return true;
    }
    case A::Less: case A::Less2: case A::StringLess: {
        const Value b = pop();
        push(Value::boolean(less(pop(), b)));
        return true;
    }
    case A::Greater: case A::StringGreater: {
        const Value b = pop();
        // Greater is 'less' with the operands swapped.
        push(Value::boolean(less(b, pop())));
        return true;
    }
    // Both operands have already been evaluated. Nothing short-circuits.
    case A::And: case A::Or: {
        const bool b = toBool(pop());
        const bool a = toBool(pop());
        push(Value::boolean(static_cast<A>(code) == A::And ? (a && b) : (a || b)));
        return true;
    }
    case A::Not: push(Value::boolean(!toBool(pop()))); return true;
    case A::ToInteger: push(Value::num(std::trunc(toNumber(pop())))); return true;
    case A::ToNumber: push(Value::num(toNumber(pop()))); return true;
    case A::ToString: push(Value::str(toText(pop()))); return true;
    case A::Increment: push(Value::num(toNumber(pop()) + 1)); return true;
    case A::Decrement: push(Value::num(toNumber(pop()) - 1)); return true;
    // The length is the byte count of the value's text.
    case A::StringLength: case A::MbStringLength: push(Value::num(double(toText(pop()).size()))); return true;
    case A::RandomNumber: case A::CharToAscii: case A::AsciiToChar: case A::MbCharToAscii: case A::MbAsciiToChar: case A::TypeOf: case A::TargetPath: case A::Delete2:
        pop();
        push(Value{});
        return true;
    case A::Delete: case A::InstanceOf: popMany(2); push(Value{}); return true;
    case A::StringExtract: case A::MbStringExtract: popMany(3); push(Value{}); return true;

    // Control flow.
    case A::Jump:
    // The offset is a signed 16-bit value. A false If falls through. A target outside the script
    // ends it. A target exactly at the end is allowed and ends the loop normally.
    case A::If: {
        if (payload.size() < 2)
            return false;
        const auto offset = std::int16_t(payload[0] | (payload[1] << 8));
        if (static_cast<A>(code) == A::If && !toBool(pop()))
            return true;
        const long long target = static_cast<long long>(pc) + offset;
        if (target < 0 || target > static_cast<long long>(m_code.size()))
            return false;
        pc = std::size_t(target);
        return true;
    }
    case A::DefineFunction:
    case A::DefineFunction2: {
        // A function is defined, not run: step over its body.
        bool named = false;
        const std::optional<std::size_t> body = functionBodySize(code, payload, named);
        // The body must fit in the bytes that are left. pc never passes the end here, so the
        // subtraction stays in range.
        if (!body || *body > m_code.size() - pc)
            return false;
        pc += *body;
        // An anonymous function leaves undefined as its value on the stack.
        if (!named)
            push(Value{});
        return true;
    }
    case A::Return: return false;
    default:
        // With, Try, Throw, enumeration, dragging and whatever else needs a
        // real object model.
        m_out.actions.push_back(FrameAction{FrameAction::Kind::Unsupported, 0, {}, code});
        return false;
    }
}

ActionList Script::run()
{
    std::size_t pc = 0;
    // MaxSteps bounds loops whose conditions never change.
    for (int steps = 0; steps < MaxSteps && pc < m_code.size(); ++steps) {
        const std::uint8_t code = m_code[pc++];
        // Code 0 is the end marker.
        if (code == 0)
            break;
        std::span<const std::uint8_t> payload;
        // Codes of 0x80 and above carry a 16-bit length and a payload. A record cut short ends the
        // run.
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

// Each call builds a fresh Script, so no variables or registers outlast one script.
ActionList ActionList::decode(std::span<const std::uint8_t> code, const ActionContext& context)
{
    return Script(code, context).run();
}

} // namespace engine::script
