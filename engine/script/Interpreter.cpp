// The action interpreter: runs action records straight from their bytes.

#include "Builtins.h"
#include "DisplayBinding.h"
#include "FunctionCode.h"
#include "MovieLoads.h"
#include "Frame.h"
#include "NumberText.h"
#include "ScriptAbort.h"
#include "ScriptSounds.h"
#include "Utf16.h"
#include "Vm.h"
#include "io/ActionCode.h"
#include "io/Diagnostics.h"
#include "timeline/ScriptHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace engine::script {

namespace {

using Op = io::ActionCode;

// Result of the SWF 4 division fallback cases and of failed numeric reads elsewhere in the VM.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// execute calls checkTime after this many actions, so the clock is read once per 4096 actions
// rather than on each one.
constexpr std::uint32_t kClockCheckInterval = 4096;
// With blocks nested deeper than this are skipped whole rather than run; the smaller limit applies
// to SWF 5 and earlier.
constexpr int kMaxWithDepthOld = 8; // SWF 5
constexpr int kMaxWithDepth = 16;
// Caps the counts that popArgs, InitArray, InitObject and ImplementsOp read off the stack, so a
// huge or infinite count cannot loop unbounded.
constexpr std::size_t kMaxCallArguments = 65536;
// GotoFrame2 and Try flag bits.
constexpr int kGotoPlay = 0x01;
// When set and the payload is at least 3 bytes long, the U16 after the flag byte is added to the
// computed frame index.
constexpr int kGotoSceneBias = 0x02;
// GetURL2's flags: the target names a clip; the request loads variables.
constexpr int kGetUrlLoadTarget = 0x40;
// With this bit set, GetURL2 always goes to the host, even when the target names a level or clip.
constexpr int kGetUrlLoadVariables = 0x80;
// Any nonzero value here makes a successful load call leaveVariablesBehind for the running
// timeline.
constexpr int kGetUrlSendMethod = 0x03; // 1: GET, 2: POST the timeline's variables
// Try record flag bits: a catch block exists, a finally block exists, and the caught value goes to
// a register rather than a named variable.
constexpr int kTryHasCatch = 0x01;
constexpr int kTryHasFinally = 0x02;
constexpr int kTryCatchInRegister = 0x04;

// GetProperty / SetProperty indices.
const char* const kPropertyNames[] = {
    "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible",
    "_width", "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url",
    "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse",
};

// Little-endian: bytes 0x34, 0x12 give 0x1234.
std::uint16_t readU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// Reads NUL-terminated strings out of an action payload without running past it.
struct PayloadReader {
    // Cursor that advances as values are read; never moves past end.
    const std::uint8_t* p;
    // One past the last payload byte.
    const std::uint8_t* end;
    // Once false it stays false; later reads still run and return empty or zero, so callers check
    // it after a batch of reads.
    bool ok = true;

    std::string string()
    {
        const std::uint8_t* start = p;
        // Stops at the terminator or at end, whichever comes first.
        while (p < end && *p)
            ++p;
        // No terminator before end: the string is rejected and p is left at end.
        if (p >= end) {
            ok = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(start), std::size_t(p - start));
        // Step over the NUL so the next read starts on the following field.
        ++p;
        return s;
    }
    std::uint8_t u8()
    {
        // Reading would pass end, so the payload is short; report failure and yield zero.
        if (p + 1 > end) {
            ok = false;
            return 0;
        }
        return *p++;
    }
    std::uint16_t u16()
    {
        if (p + 2 > end) {
            ok = false;
            return 0;
        }
        std::uint16_t v = readU16(p);
        p += 2;
        return v;
    }
};

// Only plain decimal digits count, so "12" is a frame number while "-1", "+3" and "" fall through
// to label lookup in gotoFrame2.
bool isDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

// How an execute call ended. Jump carries a branch target outside the executed range so the
// enclosing With or Try level can take it, and Abort marks a malformed or out-of-range block.
struct Vm::Completion {
    enum Kind { Normal, Return, Jump, Abort } kind = Normal;
    std::size_t target = 0;
};

// ---------------------------------------------------------------- entry points

bool Vm::run(std::span<const std::uint8_t> code, Object* timeline, int swfVersion, std::size_t entry)
{
    // The bytes are copied into a shared block because functions defined here keep a pointer to it
    // after this run returns.
    auto block = std::make_shared<CodeBlock>();
    block->bytes.assign(code.begin(), code.end());
    Frame frame;
    frame.block = block;
    frame.constants = std::make_shared<std::vector<Value>>();
    // Non-function code gets four registers; Push and StoreRegister ignore or yield undefined for
    // indexes past them.
    frame.registers.resize(4);
    // Lookups walk the scope from the back, so the timeline is searched before the global object.
    frame.scope = {global_, timeline};
    frame.thisValue = Value::object(timeline);
    frame.timeline = timeline;
    frame.version = swfVersion;
    // pop never goes below this mark, so this run cannot consume values its caller left on the
    // stack.
    frame.stackBase = stack_.size();

    int savedVersion = version_;
    version_ = swfVersion;
    // Only the outermost run starts the clock and resets the action counter; nested runs share the
    // outer run's time limit.
    bool outermost = !running_;
    if (outermost) {
        running_ = true;
        runStarted_ = std::chrono::steady_clock::now();
        actionsSinceClockCheck_ = 0;
    }
    frames_.push_back(&frame);
    bool completed = true;
    try {
        // The entry offset is clamped to the block size; an entry equal to the size runs nothing
        // and completes normally.
        Completion c = execute(frame, 0, block->bytes.size(), 0, std::min(entry, block->bytes.size()));
        if (c.kind == Completion::Jump)
            diagnostics_.report("script", "action list ended early: branch outside its block");
        completed = c.kind == Completion::Normal || c.kind == Completion::Return;
    } catch (const ScriptAbort&) {
        completed = false;
        // A nested run restores its own state and passes the abort up so the whole outer script
        // stops; the outermost run swallows it.
        if (!outermost) {
            frames_.pop_back();
            version_ = savedVersion;
            stack_.resize(frame.stackBase);
            throw;
        }
    } catch (const ScriptThrow& t) {
        completed = false;
        // An uncaught script throw ends this run but does not propagate to native callers.
        diagnostics_.report("script", "uncaught exception: " + toString(t.value));
    }
    // Cleanup runs on every path that does not rethrow, in the reverse order of setup.
    frames_.pop_back();
    version_ = savedVersion;
    stack_.resize(frame.stackBase);
    if (outermost)
        running_ = false;
    // False for aborts, throws and malformed code, true when the code ended normally or by Return.
    return completed;
}

Value Vm::call(Value function, Value thisValue, std::span<const Value> args)
{
    Object* fn = function.asObject();
    // Values that are not callable objects yield undefined rather than an error.
    if (!fn || !fn->isCallable())
        return {};
    // Inside a running script, errors pass straight through to the script's own Try handlers.
    if (running_)
        return callFunction(fn, thisValue, args, nullptr, false);
    // Called from outside any script (a timer, the host): this call is the
    // run that the limits apply to.
    running_ = true;
    runStarted_ = std::chrono::steady_clock::now();
    actionsSinceClockCheck_ = 0;
    // Stack height is remembered so anything the aborted or thrown call left behind is dropped.
    std::size_t base = stack_.size();
    Value result;
    try {
        result = callFunction(fn, thisValue, args, nullptr, false);
    } catch (const ScriptAbort&) {
    } catch (const ScriptThrow& t) {
        diagnostics_.report("script", "uncaught exception: " + toString(t.value));
    }
    stack_.resize(base);
    running_ = false;
    return result;
}

Value Vm::construct(Value constructor, std::span<const Value> args)
{
    Object* ctor = constructor.asObject();
    if (!ctor || !ctor->isCallable())
        return {};
    // The prototype is read through getProperty, so an inherited or getter-backed prototype counts
    // too.
    Object* proto = getProperty(ctor, "prototype", constructor).asObject();
    // A constructor whose prototype is not an object still yields an object inheriting from
    // Object.prototype.
    Object* o = heap_.allocate(ObjectKind::Plain, proto ? proto : objectPrototype_);
    // SWF 6 and later store the constructor under __constructor__, which CallMethod reads for
    // super() calls; older versions use constructor.
    if (version_ >= 6)
        o->defineOwn("__constructor__", constructor, DontEnum);
    else
        o->defineOwn("constructor", constructor, DontEnum);
    // proto becomes the call's home, so super inside the constructor resolves against the
    // prototype's own proto.
    Value result = callFunction(ctor, Value::object(o), args, proto, true);
    // Native constructors of wrapper kinds may hand back a different object.
    if (ctor->native && result.isObject())
        return result;
    return Value::object(o);
}

Vm::NestingGuard Vm::enterNested()
{
    // Throws a script abort once maxRecursion calls are active; Call also goes through here, so
    // frame scripts that keep calling frames stop too.
    if (depth_ >= limits_.maxRecursion)
        abortScript("script stopped: more than " + std::to_string(limits_.maxRecursion) + " nested calls");
    ++depth_;
    return NestingGuard{depth_};
}

Value Vm::callFunction(Object* fn, Value thisValue, std::span<const Value> args, Object* home, bool constructing)
{
    // The guard is held for the whole call, including native ones.
    NestingGuard nested = enterNested();
    if (fn->native) {
        CallContext context{*this, thisValue, args, fn, constructing};
        // Natives get the constructing flag so they can tell new X() from X().
        return fn->native(context);
    }
    // A non-native function with no code returns undefined.
    if (!fn->code)
        return {};
    return runFunction(fn, thisValue, args, home);
}

Value Vm::runFunction(Object* fn, Value thisValue, std::span<const Value> args, Object* home)
{
    const FunctionCode& code = *fn->code;
    Frame frame;
    frame.block = code.block;
    frame.constants = code.constants;
    // Function2 bodies get the declared register count with a minimum of one; older functions get
    // four.
    frame.registers.resize(std::size_t(code.isFunction2 ? std::max(code.registerCount, 1) : 4));
    frame.scope = fn->scope;
    frame.thisValue = thisValue;
    frame.timeline = fn->definingTimeline;
    frame.version = code.swfVersion;
    frame.callee = fn;
    frame.home = home;
    // The caller is the function running in the frame below, recorded for arguments.caller.
    frame.caller = frames_.empty() ? nullptr : frames_.back()->callee;
    frame.stackBase = stack_.size();

    frame.inFunction = true;
    // The activation slot is the end of the closure's scope, so when it is created lazily it sits
    // beneath any With objects pushed since.
    frame.activationSlot = frame.scope.size();
    // DefineFunction2 bodies that keep everything in registers get their
    // activation only if they come to need one.
    bool needsActivation = !code.isFunction2 ||
                           !(code.flags & FunctionCode::SuppressArguments) ||
                           !(code.flags & FunctionCode::SuppressSuper) ||
                           !(code.flags & (FunctionCode::SuppressThis | FunctionCode::PreloadThis));
    // Function2 bodies skip the activation only if arguments, super and this are all suppressed or
    // preloaded and every parameter lives in a register.
    for (const auto& param : code.params)
        needsActivation = needsActivation || param.reg == 0;
    if (needsActivation)
        activationOf(frame);
    Object* activation = frame.activation;

    int savedVersion = version_;
    version_ = code.swfVersion;

    auto makeArguments = [&] {
        Object* a = newArray(std::vector<Value>(args.begin(), args.end()));
        a->defineOwn("callee", Value::object(fn), DontEnum);
        a->defineOwn("caller", frame.caller ? Value::object(frame.caller) : Value::null(), DontEnum);
        return Value::object(a);
    };
    auto makeSuper = [&] {
        // The super object inherits from the home prototype's proto, so member reads on super skip
        // the home's own methods.
        Object* s = heap_.allocate(ObjectKind::Super, home ? home->proto : nullptr);
        s->home = home;
        s->boundThis = thisValue;
        return Value::object(s);
    };
    auto setRegister = [&](std::size_t r, Value v) {
        // Register numbers past the frame's register count are silently ignored.
        if (r < frame.registers.size())
            frame.registers[r] = v;
    };

    if (code.isFunction2) {
        // Preloaded values fill consecutive registers from 1 in a fixed order: this, arguments,
        // super, _root, _parent, _global. With PreloadThis and PreloadRoot set, this goes in r1
        // and _root in r2.
        std::size_t r = 1;
        if (code.flags & FunctionCode::PreloadThis)
            setRegister(r++, thisValue);
        // Preloading wins over suppression; arguments lands on the activation only when neither
        // flag is set.
        if (code.flags & FunctionCode::PreloadArguments)
            setRegister(r++, makeArguments());
        else if (!(code.flags & FunctionCode::SuppressArguments))
            activation->defineOwn("arguments", makeArguments(), DontEnum);
        if (code.flags & FunctionCode::PreloadSuper)
            setRegister(r++, makeSuper());
        else if (!(code.flags & FunctionCode::SuppressSuper))
            activation->defineOwn("super", makeSuper(), DontEnum);
        if (code.flags & FunctionCode::PreloadRoot)
            setRegister(r++, Value::object(root_));
        // _parent is read from the timeline the function was defined on, not from the caller's
        // timeline.
        if (code.flags & FunctionCode::PreloadParent)
            setRegister(r++, fn->definingTimeline ? get(Value::object(fn->definingTimeline), "_parent") : Value());
        if (code.flags & FunctionCode::PreloadGlobal)
            setRegister(r++, Value::object(global_));
        // this goes on the activation only when it is neither suppressed nor preloaded.
        if (!(code.flags & FunctionCode::SuppressThis) && !(code.flags & FunctionCode::PreloadThis))
            activation->defineOwn("this", thisValue, DontEnum);
    } else {
        activation->defineOwn("arguments", makeArguments(), DontEnum);
        // Plain DefineFunction bodies get super only from SWF 6 on.
        if (version_ >= 6)
            activation->defineOwn("super", makeSuper(), DontEnum);
    }
    for (std::size_t i = 0; i < code.params.size(); ++i) {
        // Missing arguments bind as undefined; extra arguments appear only in arguments.
        Value v = i < args.size() ? args[i] : Value();
        // Register zero means the parameter is a named local on the activation.
        if (code.params[i].reg)
            setRegister(code.params[i].reg, v);
        else
            activation->defineOwn(code.params[i].name, v);
    }

    frames_.push_back(&frame);
    try {
        // A branch that leaves the body ends the function, and its return value stays as left.
        if (execute(frame, code.start, code.end, 0).kind == Completion::Jump)
            diagnostics_.report("script", "function ended early: branch outside its body");
    } catch (...) {
        // Any exception, whether a script throw or an abort, first undoes this frame's state so
        // the handler above sees a consistent VM.
        frames_.pop_back();
        version_ = savedVersion;
        stack_.resize(frame.stackBase);
        throw;
    }
    frames_.pop_back();
    version_ = savedVersion;
    stack_.resize(frame.stackBase);
    // Set by a Return action; otherwise whatever the frame started with.
    return frame.returnValue;
}

void Vm::checkTime()
{
    // Reset first so the next check comes kClockCheckInterval actions later even if this one
    // passes.
    actionsSinceClockCheck_ = 0;
    if (std::chrono::steady_clock::now() - runStarted_ > limits_.timeout)
        abortScript("script stopped: it ran longer than the movie's time limit");
}

// ---------------------------------------------------------------- helpers

Value Vm::pop(Frame& frame)
{
    // Popping at or below this frame's base yields undefined, so malformed code cannot reach into
    // a caller's operands.
    if (stack_.size() <= frame.stackBase)
        return {};
    Value v = stack_.back();
    stack_.pop_back();
    return v;
}

Object* Vm::timelineOf(Frame& frame)
{
    // After SetTarget names a clip that does not exist, timeline actions have no timeline and do
    // nothing.
    if (frame.targetMissing)
        return nullptr;
    return frame.target ? frame.target : frame.timeline;
}

bool Vm::splitPath(std::string_view name, std::string_view& target, std::string_view& member) const
{
    // A colon wins over any other separator, and the last colon splits: "a/b:x" gives target
    // "a/b", member "x".
    auto colon = name.rfind(':');
    if (colon != std::string_view::npos) {
        target = name.substr(0, colon);
        member = name.substr(colon + 1);
        return true;
    }
    auto dot = name.rfind('.');
    // Dot syntax applies only without slashes and with a dot past the first character: "a.b.c"
    // gives target "a.b", member "c", while ".x" is an ordinary name.
    if (dot != std::string_view::npos && dot > 0 && name.find('/') == std::string_view::npos) {
        target = name.substr(0, dot);
        member = name.substr(dot + 1);
        return true;
    }
    // A pure slash path names the clip itself, which getVariable returns and setVariable ignores.
    if (name.find('/') != std::string_view::npos) {
        target = name;
        member = {};
        return true;
    }
    return false;
}

Value Vm::resolveTarget(Frame& frame, std::string_view path)
{
    // Relative paths start from the SetTarget target if any, else the frame's timeline.
    Object* base = frame.target ? frame.target : frame.timeline;
    Value current = Value::object(base);
    if (path.empty())
        return current;
    std::size_t i = 0;
    if (path[0] == '/') {
        // A leading slash starts from the root clip, or from the base when there is none.
        current = Value::object(root_ ? root_ : base);
        i = 1;
    }
    bool first = i == 0;
    while (i < path.size()) {
        // Both slash and dot separate segments, so "a/b" and "a.b" walk the same way.
        std::size_t next = path.find_first_of("/.", i);
        // ".." is a segment, not two separators.
        if (path.compare(i, 2, "..") == 0) {
            next = i + 2;
        } else if (next == std::string_view::npos) {
            next = path.size();
        }
        std::string_view segment = path.substr(i, next - i);
        i = next < path.size() ? next + 1 : next;
        // Empty segments from doubled or trailing separators are skipped.
        if (segment.empty())
            continue;
        if (segment == ".." || segment == "_parent") {
            current = get(current, "_parent");
        } else if (first) {
            // Only the first segment of a relative path goes through the scope chain; later ones
            // are member reads on the clip reached so far.
            current = lookupName(frame, segment);
        } else {
            current = get(current, segment);
        }
        first = false;
        // Any step that does not land on an object makes the whole path undefined.
        if (!current.isObject())
            return {};
    }
    return current;
}

bool Vm::loadIntoTarget(Frame& frame, std::string url, std::string_view target, bool targetIsClip)
{
    constexpr std::string_view fsCommand = "fscommand:";
    // Without an attached display, or for fscommand: URLs of any letter case, the request is left
    // to the caller, which hands it to the host.
    if (!display_ || !display_->attached()
        || (url.size() >= fsCommand.size() && sameNameIgnoringCase(std::string_view(url).substr(0, fsCommand.size()), fsCommand)))
        return false;
    // A level target counts as handled even when its number is too high; that case is only
    // reported.
    if (std::optional<int> level = levelNumber(target)) {
        if (*level > kMaxLevel)
            diagnostics_.report("script", "loadMovie: only levels 0 to " + std::to_string(kMaxLevel) + " take a movie");
        else
            display_->loads().request({nullptr, *level}, std::move(url));
        return true;
    }
    // Plain GetURL targets that are not levels are window names, not clips.
    if (!targetIsClip)
        return false;
    Object* clip = resolveTarget(frame, target).asObject();
    // A target that resolves to something other than a clip is reported, yet still counts as
    // handled so nothing reaches the host.
    if (!clip || clip->kind != ObjectKind::Clip)
        diagnostics_.report("script", "loadMovie: no clip at '" + std::string(target) + "'");
    else
        display_->loads().request({clip, 0}, std::move(url));
    return true;
}

Value Vm::lookupName(Frame& frame, std::string_view name, Value* thisForCall)
{
    bool cs = caseSensitive();
    // Special names are only tried when the first character could start one, so most lookups skip
    // these string comparisons.
    if (!name.empty() && (name[0] == 't' || name[0] == 'T' || name[0] == '_')) {
        auto is = [&](std::string_view special) { return cs ? name == special : sameNameIgnoringCase(name, special); };
        if (is("this"))
            return frame.thisValue;
        if (is("_global") && version_ >= 6)
            return Value::object(global_);
        if (is("_root"))
            return Value::object(root_ ? (display_ ? display_->rootFor(frame.timeline) : root_) : frame.timeline);
        if (is("_level0"))
            return Value::object(root_ ? root_ : frame.timeline);
        // Levels are only reachable through a display; a level with no clip loaded yields
        // undefined.
        if (std::optional<int> level = display_ ? levelNumber(name) : std::nullopt) {
            Object* clip = display_->levelObject(*level);
            return clip ? Value::object(clip) : Value();
        }
    }
    Value out;
    // A valid SetTarget target is searched before the scope chain.
    if (frame.target && !frame.targetMissing && lookup(frame.target, name, Value::object(frame.target), out))
        return out;
    for (auto it = frame.scope.rbegin(); it != frame.scope.rend(); ++it) {
        Object* s = *it;
        if (s && lookup(s, name, Value::object(s), out)) {
            // Only With objects and timelines supply this for a call; finding the name on the
            // activation or the global leaves thisForCall unchanged.
            if (thisForCall && s->kind != ObjectKind::Activation && s != global_)
                *thisForCall = Value::object(s);
            return out;
        }
    }
    return {};
}

Object* Vm::activationOf(Frame& frame)
{
    // Outside a function there is no activation and this returns null, so callers fall back to the
    // timeline or setVariable.
    if (!frame.activation && frame.inFunction) {
        frame.activation = heap_.allocate(ObjectKind::Activation, nullptr);
        // Inserting at the recorded slot keeps the activation under any With objects pushed after
        // the function started.
        frame.scope.insert(frame.scope.begin() + std::ptrdiff_t(frame.activationSlot), frame.activation);
    }
    return frame.activation;
}

Value Vm::getVariable(Frame& frame, std::string_view name)
{
    std::string_view targetPart, member;
    if (splitPath(name, targetPart, member)) {
        Value target = resolveTarget(frame, targetPart);
        // A slash-only path such as "/a/b" reads the clip itself.
        if (member.empty())
            return target;
        return get(target, member);
    }
    return lookupName(frame, name);
}

void Vm::setVariable(Frame& frame, std::string_view name, Value value)
{
    std::string_view targetPart, member;
    if (splitPath(name, targetPart, member)) {
        // A path whose member part is empty names a clip and cannot be assigned, so the write is
        // dropped.
        if (!member.empty())
            set(resolveTarget(frame, targetPart), member, value);
        return;
    }
    // While SetTarget names an existing clip, unqualified writes go to that clip.
    if (frame.target && !frame.targetMissing) {
        setProperty(frame.target, name, value);
        return;
    }
    // The innermost scope that has the name takes it; otherwise the timeline.
    for (auto it = frame.scope.rbegin(); it != frame.scope.rend(); ++it) {
        Object* s = *it;
        // The global object never takes an implicit write; new names go to the timeline instead.
        if (!s || s == global_)
            continue;
        // An activation must own the name, while With objects and timelines count inherited names
        // through holderOf.
        if (s->kind == ObjectKind::Activation ? hasOwn(s, name) : holderOf(s, name) != nullptr) {
            setProperty(s, name, value);
            return;
        }
    }
    if (frame.timeline)
        setProperty(frame.timeline, name, value);
}

Object* Vm::defineFunction(Frame& frame, std::shared_ptr<const FunctionCode> code)
{
    // A closure sees the locals its definer has yet to create.
    activationOf(frame);
    Object* fn = heap_.allocate(ObjectKind::Function, functionPrototype_);
    fn->code = std::move(code);
    fn->scope = frame.scope;
    fn->definingTimeline = frame.timeline;
    Object* prototype = newObject();
    prototype->defineOwn("constructor", Value::object(fn), DontEnum);
    // Each function gets a fresh prototype whose constructor points back at it.
    fn->defineOwn("prototype", Value::object(prototype), DontEnum | DontDelete);
    return fn;
}

void Vm::enumerate(Frame&, Value object)
{
    // The null goes first as a sentinel: the code reading the names stops when it pops it, and a
    // non-object leaves only the sentinel.
    stack_.push_back(Value::null());
    Object* o = object.asObject();
    if (!o)
        return;
    for (auto& name : enumerableNames(o))
        stack_.push_back(str(std::move(name)));
}

// ---------------------------------------------------------------- the loop

Vm::Completion Vm::execute(Frame& frame, std::size_t start, std::size_t end, int withDepth,
                            std::optional<std::size_t> entry)
{
    const std::uint8_t* bytes = frame.block->bytes.data();
    // A range past the block cannot be executed, so it aborts without running anything.
    if (end > frame.block->bytes.size())
        return {Completion::Abort};
    // entry lets a run start mid-block while start still bounds where branches may land.
    std::size_t pc = entry.value_or(start);
    const int v = frame.version;
    auto push = [&](Value x) { stack_.push_back(x); };
    auto num = [&](double d) { push(Value::number(d)); };
    // SWF 4 gives 1/0 where later versions give booleans.
    auto logical = [&](bool b) { push(v <= 4 ? Value::number(b ? 1 : 0) : Value::boolean(b)); };
    auto popValue = [&] { return pop(frame); };
    auto popNumber = [&] { return toNumber(pop(frame)); };
    auto popString = [&] { return toString(pop(frame)); };
    // A clip named by a path or given as itself.
    auto targetObject = [&](Value v) {
        return v.isObject() ? v.asObject() : resolveTarget(frame, toString(v)).asObject();
    };
    auto callMethod = [&](Object* o, std::string_view name, std::span<const Value> args) {
        call(getProperty(o, name, Value::object(o)), Value::object(o), args);
    };
    auto malformed = [&](const char* why) {
        diagnostics_.report("script", std::string("action list ended early: ") + why);
        return Completion{Completion::Abort};
    };
    // The count comes off the top first; NaN, zero and negative counts give no arguments and large
    // ones are capped. The first value popped becomes args[0].
    auto popArgs = [&](std::vector<Value>& args) {
        double n = popNumber();
        args.clear();
        std::size_t count = n > 0 ? std::size_t(std::min<double>(n, double(kMaxCallArguments))) : 0;
        for (std::size_t i = 0; i < count; ++i)
            args.push_back(pop(frame));
    };
    // Timelines other than the running one are reached through the display
    // binding; its control lasts until the next timeline action asks again.
    std::unique_ptr<timeline::TimelineControl> heldControl;
    // A timeline's own control is used when it has one; otherwise the display builds one, and with
    // no display the action is a no-op.
    auto controlOf = [&](Object* t) -> timeline::TimelineControl* {
        if (!t)
            return nullptr;
        if (t->control || !display_)
            return t->control;
        heldControl = display_->controlFor(t);
        return heldControl.get();
    };
    auto control = [&]() -> timeline::TimelineControl* { return controlOf(timelineOf(frame)); };
    // Handles GotoFrame2's operand: a string may carry a "clip:frame" prefix and may be a frame
    // number or a label; a number is a 1-based frame.
    auto gotoFrame2 = [&](Value frameValue, bool play, int bias) {
        timeline::TimelineControl* c = control();
        if (frameValue.isString()) {
            std::string s = frameValue.asString();
            std::string_view text = s;
            auto colon = text.rfind(':');
            if (colon != std::string_view::npos) {
                c = controlOf(resolveTarget(frame, text.substr(0, colon)).asObject());
                text = text.substr(colon + 1);
            }
            // Without a timeline to control, nothing moves and play state is untouched.
            if (!c)
                return;
            // Frame text is 1-based, so "5" with no bias goes to index 4; unknown labels leave the
            // playhead and play state alone.
            if (isDigits(text))
                c->gotoFrame(std::atoi(std::string(text).c_str()) - 1 + bias);
            else if (c->hasLabel(text))
                c->gotoLabel(text);
            else
                return;
        } else {
            if (!c)
                return;
            double n = toNumber(frameValue);
            // A NaN frame is ignored entirely.
            if (std::isnan(n))
                return;
            // Clamping keeps the int conversion defined; for 3 with bias 0 the index is 2.
            c->gotoFrame(int(std::clamp(n, -1e9, 1e9)) - 1 + bias);
        }
        if (play)
            c->play();
        else
            c->stop();
    };

    std::vector<Value> args;
    while (pc < end) {
        // Every action counts toward the time check, including those inside nested With, Try and
        // function bodies.
        if (++actionsSinceClockCheck_ >= kClockCheckInterval)
            checkTime();
        const std::uint8_t code = bytes[pc];
        std::size_t length = 0;
        std::size_t payload = pc + 1;
        // Codes with a payload carry a U16 length right after the code byte; others are a single
        // byte and their payload offset is unused.
        if (io::hasPayload(code)) {
            if (pc + 3 > end)
                return malformed("truncated action record");
            length = readU16(bytes + pc + 1);
            payload = pc + 3;
            // A record whose payload would cross the block end stops the block rather than reading
            // past it.
            if (payload + length > end)
                return malformed("truncated action record");
        }
        std::size_t next = payload + length;
        const std::uint8_t* p = bytes + payload;
        auto branchTo = [&](std::size_t target) -> std::optional<Completion> {
            // A target equal to end is allowed and simply ends this range; anything outside is
            // handed up as a Jump for an enclosing level to place.
            if (target >= start && target <= end) {
                pc = target;
                return std::nullopt;
            }
            return Completion{Completion::Jump, target};
        };
        auto branchOffset = [&]() -> std::ptrdiff_t {
            // The offset is signed 16-bit and counts from the next record: offset -10 with next at
            // 50 branches to 40.
            return static_cast<std::int16_t>(readU16(p));
        };

        const auto op = static_cast<Op>(code);
        switch (op) {
        case Op::End:
            // End finishes the range as a normal completion, even if bytes remain.
            return {};
        // ---- timeline
        case Op::NextFrame:
        case Op::PreviousFrame:
            if (auto* c = control()) {
                // The move is relative to the current frame and the playhead stops there.
                c->gotoFrame(c->currentFrame() + (op == Op::NextFrame ? 1 : -1));
                c->stop();
            }
            break;
        case Op::Play:
            if (auto* c = control())
                c->play();
            break;
        case Op::Stop:
            if (auto* c = control())
                c->stop();
            break;
        case Op::ToggleQuality:
            toggleQuality(*this);
            break;
        case Op::StopSounds:
            if (auto* c = control())
                c->stopAllSounds();
            break;
        case Op::GotoFrame:
            // The playhead stops there; compilers add a Play for gotoAndPlay.
            if (length >= 2)
                if (auto* c = control()) {
                    // The payload index is passed unchanged, unlike GotoFrame2, which subtracts
                    // one.
                    c->gotoFrame(readU16(p));
                    c->stop();
                }
            break;
        case Op::GoToLabel: {
            PayloadReader r{p, p + length};
            std::string label = r.string();
            // A label that does not exist leaves the playhead and play state alone.
            if (auto* c = control(); c && c->hasLabel(label)) {
                c->gotoLabel(label);
                c->stop();
            }
            break;
        }
        case Op::GotoFrame2: {
            if (length < 1)
                return malformed("GotoFrame2 without flags");
            int flags = p[0];
            // The bias is read only when its flag is set and the payload is long enough.
            int bias = (flags & kGotoSceneBias) && length >= 3 ? readU16(p + 1) : 0;
            gotoFrame2(popValue(), flags & kGotoPlay, bias);
            break;
        }
        case Op::SetTarget: { // SetTarget
            PayloadReader r{p, p + length};
            std::string name = r.string();
            // An empty name returns to the frame's own timeline.
            if (name.empty()) {
                frame.target = nullptr;
                frame.targetMissing = false;
            } else {
                Object* t = resolveTarget(frame, name).asObject();
                frame.target = t;
                // An unresolvable name sets targetMissing, which turns timeline actions into
                // no-ops and makes variable reads skip the target.
                frame.targetMissing = t == nullptr;
            }
            break;
        }
        case Op::SetTarget2: { // SetTarget2
            Value t = popValue();
            // An object operand is used as the target directly; anything else is treated as a
            // path.
            Object* o = t.isObject() ? t.asObject() : nullptr;
            if (!o) {
                std::string name = toString(t);
                if (name.empty()) {
                    frame.target = nullptr;
                    frame.targetMissing = false;
                    break;
                }
                o = resolveTarget(frame, name).asObject();
            }
            frame.target = o;
            frame.targetMissing = o == nullptr;
            break;
        }
        case Op::WaitForFrame: // WaitForFrame: every frame is loaded
        case Op::WaitForFrame2:
            // No actions are skipped; WaitForFrame2 only pops its frame operand to keep the stack
            // balanced.
            if (op == Op::WaitForFrame2)
                popValue();
            break;
        case Op::Call: {
            // Another frame's actions run now, on that frame's timeline, and
            // the playhead stays where it is.
            Value frameValue = popValue();
            Object* clip = timelineOf(frame);
            // A number is truncated to an integer string, so 3.7 becomes "3"; the clamp keeps the
            // cast defined.
            std::string name = frameValue.isNumber() ? std::to_string(std::int64_t(std::clamp(
                                                           toInteger(frameValue), -1e9, 1e9)))
                                                     : toString(frameValue);
            std::string_view text = name;
            // A "clip:frame" operand runs the named clip's frame instead of the current
            // timeline's.
            if (auto colon = text.rfind(':'); colon != std::string_view::npos) {
                clip = resolveTarget(frame, text.substr(0, colon)).asObject();
                text = text.substr(colon + 1);
            }
            if (!display_ || !clip)
                break;
            // The guard counts this call as nesting, so frames that call each other forever stop
            // at the recursion limit.
            NestingGuard nested = enterNested();
            for (const model::SharedActions& code : display_->frameActions(clip, text))
                run(code->bytes, clip, frame.version, code->start);
            break;
        }
        case Op::GetUrl: { // GetURL
            PayloadReader r{p, p + length};
            std::string url = r.string();
            std::string target = r.string();
            // Only when no level or clip load took the URL is it offered to the player-command
            // handler and the host.
            if (!loadIntoTarget(frame, url, target, false)) {
                heedPlayerCommand(*this, url, target);
                host_.getUrl(url, target, 0);
            }
            break;
        }
        case Op::GetUrl2: { // GetURL2
            int flags = length >= 1 ? p[0] : 0;
            // The target is on top of the stack with the URL beneath it.
            std::string target = popString();
            std::string url = popString();
            // A variables load always goes to the host; otherwise a level, or a clip when the flag
            // says the target is one, loads directly.
            if ((flags & kGetUrlLoadVariables) || !loadIntoTarget(frame, url, target, flags & kGetUrlLoadTarget)) {
                heedPlayerCommand(*this, url, target);
                host_.getUrl(url, target, flags);
            } else if (flags & kGetUrlSendMethod) {
                // loadIntoTarget only returns true with a display attached, so display_ is set
                // here.
                display_->loads().leaveVariablesBehind(frame.timeline, url);
            }
            break;
        }
        // The SWF 4 clip actions are the clip methods under other names.
        case Op::CloneSprite: {
            // Operands come off as depth, new name, then the source clip.
            const double depth = popNumber();
            Value name = str(popString());
            if (Object* source = targetObject(popValue())) {
                // The action's depth counts from the bottom of the placement depths.
                const Value args[] = {name, Value::number(depth - kScriptDepthOffset)};
                callMethod(source, "duplicateMovieClip", args);
            }
            break;
        }
        case Op::RemoveSprite:
            if (Object* clip = targetObject(popValue()))
                callMethod(clip, "removeMovieClip", {});
            break;
        case Op::StartDrag: {
            Object* clip = targetObject(popValue());
            // The lock flag is popped first and passed first; the constrain flag decides whether
            // four bounds follow.
            std::vector<Value> args{popValue()};
            if (toBoolean(popValue())) {
                // Bounds are popped in reverse, y2 first, and passed as x1, y1, x2, y2.
                Value y2 = popValue(), x2 = popValue(), y1 = popValue(), x1 = popValue();
                args.insert(args.end(), {x1, y1, x2, y2});
            }
            if (clip)
                callMethod(clip, "startDrag", args);
            break;
        }
        case Op::EndDrag:
            if (display_)
                display_->stopDrag();
            break;

        // ---- arithmetic (SWF 4 set)
        case Op::Add: {
            // a is the top of the stack, so each binary operator computes second-from-top op top,
            // e.g. 7 then 2 gives 5 for Subtract.
            double a = popNumber(), b = popNumber();
            num(b + a);
            break;
        }
        case Op::Subtract: {
            double a = popNumber(), b = popNumber();
            num(b - a);
            break;
        }
        case Op::Multiply: {
            double a = popNumber(), b = popNumber();
            num(b * a);
            break;
        }
        case Op::Divide: {
            double a = popNumber(), b = popNumber();
            // Only SWF 4 turns division by zero into the error string; later versions give
            // infinity or NaN.
            if (a == 0 && v <= 4)
                push(str("#ERROR#"));
            else
                num(b / a);
            break;
        }
        case Op::Equals: {
            double a = popNumber(), b = popNumber();
            logical(b == a);
            break;
        }
        case Op::Less: {
            double a = popNumber(), b = popNumber();
            logical(b < a);
            break;
        }
        case Op::And: {
            bool a = toBoolean(popValue()), b = toBoolean(popValue());
            logical(b && a);
            break;
        }
        case Op::Or: {
            bool a = toBoolean(popValue()), b = toBoolean(popValue());
            logical(b || a);
            break;
        }
        case Op::Not:
            logical(!toBoolean(popValue()));
            break;
        case Op::StringEquals: {
            // Comparison is byte-wise on the UTF-8 text.
            std::string a = popString(), b = popString();
            logical(b == a);
            break;
        }
        case Op::StringLess: {
            std::string a = popString(), b = popString();
            logical(b < a);
            break;
        }
        case Op::StringGreater: {
            std::string a = popString(), b = popString();
            logical(b > a);
            break;
        }
        case Op::StringLength:
        case Op::MbStringLength: {
            std::string s = popString();
            // SWF 6 and later, and the multibyte action, count UTF-16 units; older files count
            // bytes, so "é" is 1 or 2.
            num(double(v >= 6 || op == Op::MbStringLength ? utf16Length(s) : s.size()));
            break;
        }
        case Op::StringExtract:
        case Op::MbStringExtract: {
            // Operands come off as count, then 1-based index, then the string.
            double count = toInteger(popValue());
            double index = toInteger(popValue());
            std::u16string s = toUtf16(popString());
            // Indexes below 1 clamp to 1; "hello" with index 2 and count 3 gives "ell".
            double from = std::max(index, 1.0) - 1;
            if (from >= double(s.size())) {
                push(str(""));
                break;
            }
            // A negative count takes the rest of the string; substr clamps any overlong length.
            double n = count < 0 ? double(s.size()) : std::min(count, double(s.size()) - from);
            push(str(toUtf8(std::u16string_view(s).substr(std::size_t(from), std::size_t(n)))));
            break;
        }
        case Op::Pop:
            popValue();
            break;
        case Op::ToInteger: {
            double d = popNumber();
            // NaN becomes 0 and other values wrap to 32 bits.
            num(std::isnan(d) ? 0 : double(toInt32(Value::number(d))));
            break;
        }
        case Op::StringAdd: {
            std::string a = popString(), b = popString();
            push(str(b + a));
            break;
        }
        case Op::Trace: {
            Value x = popValue();
            // Undefined always prints as "undefined", whatever the file version.
            host_.trace(x.isUndefined() ? std::string("undefined") : toString(x));
            break;
        }
        case Op::RandomNumber: {
            double max = toInteger(popValue());
            // A limit of zero or less always yields 0.
            num(max <= 0 ? 0 : std::floor(random() * max));
            break;
        }
        case Op::CharToAscii:
        case Op::MbCharToAscii: {
            std::string s = popString();
            // An empty string gives 0; otherwise the first UTF-16 unit or, for old files, the
            // first byte.
            if (s.empty())
                num(0);
            else if (v >= 6 || op == Op::MbCharToAscii)
                num(double(toUtf16(s)[0]));
            else
                num(double(static_cast<unsigned char>(s[0])));
            break;
        }
        case Op::AsciiToChar:
        case Op::MbAsciiToChar: {
            // Only the low 16 bits of the code are kept.
            auto unit = static_cast<char16_t>(static_cast<std::uint32_t>(toInt32(popValue())) & 0xFFFF);
            // Code 0 yields an empty string; old files also keep just the low byte, so 0x141 gives
            // "A".
            if (unit == 0)
                push(str(""));
            else if (v >= 6 || op == Op::MbAsciiToChar)
                push(str(toUtf8(std::u16string(1, unit))));
            else
                push(str(std::string(1, char(unit & 0xFF))));
            break;
        }
        case Op::GetTime:
            num(std::floor(clockMs_));
            break;

        // ---- variables
        case Op::GetVariable: {
            std::string name = popString();
            push(getVariable(frame, name));
            break;
        }
        case Op::SetVariable: {
            Value value = popValue();
            std::string name = popString();
            setVariable(frame, name, value);
            break;
        }
        case Op::DefineLocal: { // DefineLocal
            Value value = popValue();
            std::string name = popString();
            // Inside a function the name becomes a local; at timeline level it is an ordinary
            // variable assignment.
            if (Object* activation = activationOf(frame))
                activation->defineOwn(name, value);
            else
                setVariable(frame, name, value);
            break;
        }
        case Op::DefineLocal2: { // DefineLocal2
            std::string name = popString();
            Object* where = frame.inFunction ? activationOf(frame) : timelineOf(frame);
            // An existing own value is kept; only missing names are declared as undefined.
            if (where && !hasOwn(where, name))
                where->defineOwn(name, Value());
            break;
        }
        case Op::Delete: { // Delete
            std::string name = popString();
            Object* o = popValue().asObject();
            // A non-object operand reports false without deleting anything.
            push(Value::boolean(o && deleteProperty(o, name)));
            break;
        }
        case Op::Delete2: { // Delete2
            std::string name = popString();
            bool deleted = false;
            // Only the innermost scope owning the name is tried; outer scopes are left alone even
            // if deletion fails.
            for (auto it = frame.scope.rbegin(); it != frame.scope.rend(); ++it)
                if (*it && hasOwn(*it, name)) {
                    deleted = deleteProperty(*it, name);
                    break;
                }
            push(Value::boolean(deleted));
            break;
        }
        case Op::GetProperty: { // GetProperty
            double index = toInteger(popValue());
            Value targetValue = popValue();
            Object* t = targetValue.isObject() ? targetValue.asObject()
                                               : resolveTarget(frame, toString(targetValue)).asObject();
            // The index is truncated and must fall within the property name table; e.g. 13 reads
            // "_name".
            if (!t || index < 0 || index >= double(std::size(kPropertyNames))) {
                push(Value());
                break;
            }
            push(getProperty(t, kPropertyNames[std::size_t(index)], Value::object(t)));
            break;
        }
        case Op::SetProperty: { // SetProperty
            Value value = popValue();
            double index = toInteger(popValue());
            Value targetValue = popValue();
            Object* t = targetValue.isObject() ? targetValue.asObject()
                                               : resolveTarget(frame, toString(targetValue)).asObject();
            if (t && index >= 0 && index < double(std::size(kPropertyNames)))
                setProperty(t, kPropertyNames[std::size_t(index)], value);
            break;
        }

        // ---- stack and constants
        case Op::Push: { // Push
            const std::uint8_t* q = p;
            const std::uint8_t* qend = p + length;
            while (q < qend) {
                std::uint8_t type = *q++;
                // Each value's bytes are checked before reading; a short value ends the record,
                // keeping the values already pushed.
                auto need = [&](std::size_t n) { return std::size_t(qend - q) >= n; };
                switch (type) {
                case 0: {
                    const std::uint8_t* s = q;
                    while (q < qend && *q)
                        ++q;
                    // A string with no terminator ends the record.
                    if (q >= qend) {
                        q = qend;
                        break;
                    }
                    push(literal(std::string_view(reinterpret_cast<const char*>(s), std::size_t(q - s))));
                    ++q;
                    break;
                }
                case 1: {
                    if (!need(4)) {
                        q = qend;
                        break;
                    }
                    float f;
                    std::memcpy(&f, q, 4);
                    q += 4;
                    num(f);
                    break;
                }
                case 2:
                    push(Value::null());
                    break;
                case 3:
                    push(Value());
                    break;
                case 4: {
                    if (!need(1)) {
                        q = qend;
                        break;
                    }
                    std::size_t r = *q++;
                    push(r < frame.registers.size() ? frame.registers[r] : Value());
                    break;
                }
                case 5:
                    if (!need(1)) {
                        q = qend;
                        break;
                    }
                    push(Value::boolean(*q++ != 0));
                    break;
                case 6: {
                    if (!need(8)) {
                        q = qend;
                        break;
                    }
                    // High word first, each word little-endian.
                    std::uint8_t swapped[8];
                    std::memcpy(swapped, q + 4, 4);
                    std::memcpy(swapped + 4, q, 4);
                    double d;
                    std::memcpy(&d, swapped, 8);
                    q += 8;
                    num(d);
                    break;
                }
                case 7: {
                    if (!need(4)) {
                        q = qend;
                        break;
                    }
                    // Assembled byte by byte, so the little-endian value reads the same on any
                    // host.
                    std::int32_t i = std::int32_t(std::uint32_t(q[0]) | (std::uint32_t(q[1]) << 8) |
                                                  (std::uint32_t(q[2]) << 16) | (std::uint32_t(q[3]) << 24));
                    q += 4;
                    num(i);
                    break;
                }
                case 8:
                case 9: {
                    std::size_t index = 0;
                    // Type 8 indexes the constant pool with one byte and type 9 with two; an index
                    // past the pool pushes undefined.
                    if (type == 8) {
                        if (!need(1)) {
                            q = qend;
                            break;
                        }
                        index = *q++;
                    } else {
                        if (!need(2)) {
                            q = qend;
                            break;
                        }
                        index = readU16(q);
                        q += 2;
                    }
                    push(index < frame.constants->size() ? (*frame.constants)[index] : Value());
                    break;
                }
                default:
                    q = qend; // the rest cannot be parsed
                    break;
                }
            }
            break;
        }
        case Op::PushDuplicate: {
            // On an empty stack this pushes two undefineds.
            Value x = popValue();
            push(x);
            push(x);
            break;
        }
        case Op::StackSwap: {
            Value a = popValue(), b = popValue();
            push(a);
            push(b);
            break;
        }
        case Op::StoreRegister: { // StoreRegister
            if (length < 1)
                break;
            // The value is copied, not popped, so it stays on the stack.
            Value top = stack_.size() > frame.stackBase ? stack_.back() : Value();
            // Register numbers past the frame's register count are ignored.
            if (p[0] < frame.registers.size())
                frame.registers[p[0]] = top;
            break;
        }
        case Op::ConstantPool: { // ConstantPool
            PayloadReader r{p, p + length};
            std::size_t count = r.u16();
            // A new pool replaces the frame's; functions defined earlier keep the pool they
            // captured.
            auto pool = std::make_shared<std::vector<Value>>();
            // The declared count is trusted only up to the payload length when reserving memory.
            pool->reserve(std::min<std::size_t>(count, length));
            // Parsing stops at the first unterminated string, keeping the strings read so far.
            for (std::size_t i = 0; i < count && r.ok; ++i) {
                std::string s = r.string();
                if (r.ok)
                    pool->push_back(literal(s));
            }
            frame.constants = std::move(pool);
            break;
        }

        // ---- control flow
        case Op::Jump: {
            if (length < 2)
                return malformed("Jump without offset");
            if (auto c = branchTo(std::size_t(std::ptrdiff_t(next) + branchOffset())))
                return *c;
            // continue skips the pc = next step so the branch target stands.
            continue;
        }
        case Op::If: {
            if (length < 2)
                return malformed("If without offset");
            Value cond = popValue();
            // SWF 4 tests the number; later versions use boolean conversion.
            bool taken = v <= 4 ? toNumber(cond) != 0 : toBoolean(cond);
            if (taken) {
                if (auto c = branchTo(std::size_t(std::ptrdiff_t(next) + branchOffset())))
                    return *c;
                continue;
            }
            break;
        }
        case Op::DefineFunction:
        case Op::DefineFunction2: { // DefineFunction, DefineFunction2
            PayloadReader r{p, p + length};
            auto fc = std::make_shared<FunctionCode>();
            // The function shares the enclosing block and the current constant pool, so its body
            // runs from the same bytes.
            fc->block = frame.block;
            fc->constants = frame.constants;
            fc->swfVersion = v;
            fc->name = r.string();
            std::size_t paramCount = r.u16();
            if (op == Op::DefineFunction2) {
                fc->isFunction2 = true;
                fc->registerCount = r.u8();
                std::uint8_t f1 = r.u8();
                std::uint8_t f2 = r.u8();
                // The flag enum follows the two flag bytes bit for bit.
                std::uint16_t flags = std::uint16_t(f1 | (f2 << 8));
                fc->flags = flags;
            }
            for (std::size_t i = 0; i < paramCount && r.ok; ++i) {
                FunctionCode::Param param;
                if (op == Op::DefineFunction2)
                    param.reg = r.u8();
                param.name = r.string();
                fc->params.push_back(std::move(param));
            }
            std::size_t size = r.u16();
            if (!r.ok)
                return malformed("bad function definition");
            // The body follows the record directly and must lie inside the current range.
            if (next + size > end)
                return malformed("function body past the end of its block");
            fc->start = next;
            fc->end = next + size;
            std::string name = fc->name;
            Object* fn = defineFunction(frame, std::move(fc));
            // An anonymous function is pushed as a value; a named one is assigned as a variable.
            if (name.empty())
                push(Value::object(fn));
            else
                setVariable(frame, name, Value::object(fn));
            // The body is skipped here and runs only when the function is called.
            pc = next + size;
            continue;
        }
        case Op::CallFunction: { // CallFunction
            std::string name = popString();
            popArgs(args);
            // this is always the frame's own timeline, even while SetTarget points elsewhere.
            Value thisValue = Value::object(frame.timeline);
            Value fn = getVariable(frame, name);
            Object* f = fn.asObject();
            push(f && f->isCallable() ? callFunction(f, thisValue, args, nullptr, false) : Value());
            break;
        }
        case Op::CallMethod: { // CallMethod
            Value nameValue = popValue();
            Value object = popValue();
            popArgs(args);
            std::string name = nameValue.isUndefined() ? std::string() : toString(nameValue);
            Object* o = object.asObject();
            // An empty or undefined name calls the object itself; on a super object this is
            // super(...).
            if (name.empty()) {
                if (o && o->kind == ObjectKind::Super) {
                    Object* home = o->home;
                    // super() runs the home's __constructor__ with the original this and moves the
                    // home one prototype up, so chained super calls climb the hierarchy.
                    Value ctor = home ? getProperty(home, "__constructor__", Value::object(home)) : Value();
                    Object* c = ctor.asObject();
                    push(c && c->isCallable() ? callFunction(c, o->boundThis, args, home ? home->proto : nullptr,
                                                             false)
                                              : Value());
                } else {
                    // A direct call passes undefined as this.
                    push(o && o->isCallable() ? callFunction(o, Value(), args, nullptr, false) : Value());
                }
                break;
            }
            Value thisValue = object;
            Object* holder = nullptr;
            Value method;
            if (o && o->kind == ObjectKind::Super) {
                thisValue = o->boundThis;
                // Named calls through super look up from the super object's proto but keep the
                // original this.
                holder = o->proto ? holderOf(o->proto, name) : nullptr;
                method = holder ? getProperty(holder, name, thisValue) : Value();
            } else {
                if (o)
                    holder = holderOf(o, name);
                method = get(object, name);
            }
            Object* m = method.asObject();
            // The holder becomes the call's home, so super inside the method resolves against the
            // prototype that held it.
            push(m && m->isCallable() ? callFunction(m, thisValue, args, holder, false) : Value());
            break;
        }
        case Op::NewObject: { // NewObject
            std::string name = popString();
            popArgs(args);
            // construct yields undefined when the name does not resolve to something callable.
            push(construct(getVariable(frame, name), args));
            break;
        }
        case Op::NewMethod: { // NewMethod
            Value nameValue = popValue();
            Value object = popValue();
            popArgs(args);
            std::string name = nameValue.isUndefined() ? std::string() : toString(nameValue);
            // An empty name constructs the object itself instead of one of its members.
            push(construct(name.empty() ? object : get(object, name), args));
            break;
        }
        case Op::Return: // Return
            frame.returnValue = popValue();
            // The return value is kept on the frame for runFunction; enclosing With and Try levels
            // pass this completion up.
            return {Completion::Return};

        // ---- objects
        case Op::InitArray: { // InitArray
            double n = popNumber();
            std::vector<Value> elements;
            // The first value popped becomes element 0.
            for (double i = 0; i < n && i < double(kMaxCallArguments); ++i)
                elements.push_back(popValue());
            push(Value::object(newArray(std::move(elements))));
            break;
        }
        case Op::InitObject: { // InitObject
            double n = popNumber();
            Object* o = newObject();
            // Each pair comes off as value then name; a later duplicate name overwrites the
            // earlier one.
            for (double i = 0; i < n && i < double(kMaxCallArguments); ++i) {
                Value value = popValue();
                std::string name = popString();
                setProperty(o, name, value);
            }
            push(Value::object(o));
            break;
        }
        case Op::TypeOf:
            push(str(typeOf(popValue())));
            break;
        case Op::TargetPath: { // TargetPath
            Value x = popValue();
            Object* o = x.asObject();
            // The root reports "_level0"; non-clips give undefined.
            push(o && o->kind == ObjectKind::Clip ? (o == root_ ? str("_level0") : get(x, "_target")) : Value());
            break;
        }
        case Op::Enumerate: { // Enumerate
            std::string name = popString();
            enumerate(frame, getVariable(frame, name));
            break;
        }
        case Op::Enumerate2:
            enumerate(frame, popValue());
            break;
        case Op::GetMember: { // GetMember
            Value nameValue = popValue();
            Value object = popValue();
            std::string name = toString(nameValue);
            // A super object reads members from its proto with the original this, so getters see
            // the real instance.
            Object* o = object.asObject();
            if (o && o->kind == ObjectKind::Super)
                push(o->proto ? getProperty(o->proto, name, o->boundThis) : Value());
            else
                push(get(object, name));
            break;
        }
        case Op::SetMember: { // SetMember
            Value value = popValue();
            std::string name = popString();
            Value object = popValue();
            set(object, name, value);
            break;
        }
        // The subclass gets a new prototype inheriting from the superclass's prototype, with
        // __constructor__ pointing at the superclass for super() calls.
        case Op::Extends: { // Extends
            Object* superclass = popValue().asObject();
            Object* subclass = popValue().asObject();
            // Either operand not being an object makes this a no-op.
            if (!superclass || !subclass)
                break;
            Object* proto = heap_.allocate(ObjectKind::Plain,
                                           getProperty(superclass, "prototype", Value::object(superclass)).asObject());
            proto->defineOwn("__constructor__", Value::object(superclass), DontEnum);
            setProperty(subclass, "prototype", Value::object(proto));
            break;
        }
        case Op::ImplementsOp: { // ImplementsOp
            Object* ctor = popValue().asObject();
            double n = popNumber();
            std::vector<Object*> interfaces;
            // Operands come off as constructor, count, then interfaces; non-objects are dropped
            // and the list replaces any previous one.
            for (double i = 0; i < n && i < double(kMaxCallArguments); ++i)
                if (Object* o = popValue().asObject())
                    interfaces.push_back(o);
            if (ctor)
                if (Object* proto = getProperty(ctor, "prototype", Value::object(ctor)).asObject())
                    proto->interfaces = std::move(interfaces);
            break;
        }
        case Op::InstanceOf: { // InstanceOf
            Object* ctor = popValue().asObject();
            Value object = popValue();
            push(Value::boolean(instanceOf(object, ctor)));
            break;
        }
        case Op::CastOp: { // CastOp
            Value object = popValue();
            // CastOp pops the object first, the reverse of InstanceOf; a failed cast yields null.
            Object* ctor = popValue().asObject();
            push(instanceOf(object, ctor) ? object : Value::null());
            break;
        }

        // ---- SWF 5 operators
        case Op::Add2: { // Add2
            Value a = toPrimitive(popValue(), false);
            Value b = toPrimitive(popValue(), false);
            // If either primitive is a string the result is concatenation, so 1 and "2" give "12".
            if (a.isString() || b.isString())
                push(str(toString(b) + toString(a)));
            else
                num(toNumber(b) + toNumber(a));
            break;
        }
        case Op::Less2:
        case Op::Greater: { // Less2, Greater
            Value a = toPrimitive(popValue(), false);
            Value b = toPrimitive(popValue(), false);
            // Swapping makes Greater ask the same b < a question as Less2.
            if (op == Op::Greater)
                std::swap(a, b);
            // Now the question is b < a.
            if (a.isString() && b.isString()) {
                // Strings compare byte-wise only when both sides are strings; otherwise both
                // become numbers.
                push(Value::boolean(b.asString() < a.asString()));
            } else {
                double x = toNumber(b), y = toNumber(a);
                // Comparing with NaN yields undefined rather than false.
                if (std::isnan(x) || std::isnan(y))
                    push(Value());
                else
                    push(Value::boolean(x < y));
            }
            break;
        }
        case Op::Equals2: {
            Value a = popValue(), b = popValue();
            push(Value::boolean(looseEquals(b, a)));
            break;
        }
        case Op::StrictEquals: {
            Value a = popValue(), b = popValue();
            push(Value::boolean(strictEquals(b, a)));
            break;
        }
        case Op::ToNumber:
            num(popNumber());
            break;
        case Op::ToString:
            push(str(popString()));
            break;
        case Op::Increment:
            num(popNumber() + 1);
            break;
        case Op::Decrement:
            num(popNumber() - 1);
            break;
        case Op::Modulo: {
            double a = popNumber(), b = popNumber();
            // fmod keeps the dividend's sign: -7 modulo 3 gives -1.
            num(std::fmod(b, a));
            break;
        }
        case Op::BitAnd:
        case Op::BitOr:
        case Op::BitXor: {
            std::int32_t a = toInt32(popValue()), b = toInt32(popValue());
            num(op == Op::BitAnd ? (b & a) : op == Op::BitOr ? (b | a) : (b ^ a));
            break;
        }
        case Op::BitLShift:
        case Op::BitRShift:
        case Op::BitURShift: {
            // Only the low five bits of the count apply, so shifting by 33 shifts by 1.
            std::uint32_t count = std::uint32_t(toInt32(popValue())) & 31;
            std::int32_t value = toInt32(popValue());
            if (op == Op::BitLShift)
                num(std::int32_t(std::uint32_t(value) << count));
            else if (op == Op::BitRShift)
                num(value >> count);
            else
                num(std::uint32_t(value) >> count);
            break;
        }

        // ---- blocks
        case Op::With: { // With
            if (length < 2)
                return malformed("With without size");
            std::size_t size = readU16(p);
            // The operand is converted with toObject; if no object comes back, the block is
            // skipped.
            Object* o = toObject(popValue());
            std::size_t blockEnd = next + size;
            if (blockEnd > end)
                return malformed("With block past the end of its block");
            int limit = v <= 5 ? kMaxWithDepthOld : kMaxWithDepth;
            // A missing object or too deep a nesting skips the block whole without running it.
            if (!o || withDepth >= limit) {
                pc = blockEnd;
                continue;
            }
            // The object is the innermost scope for the block and is popped on every exit path,
            // including exceptions.
            frame.scope.push_back(o);
            Completion c;
            try {
                c = execute(frame, next, blockEnd, withDepth + 1);
            } catch (...) {
                frame.scope.pop_back();
                throw;
            }
            frame.scope.pop_back();
            if (c.kind == Completion::Normal) {
                pc = blockEnd;
                continue;
            }
            if (c.kind == Completion::Jump) {
                // A branch out of the With body is retried at this level and may climb further.
                if (auto out = branchTo(c.target))
                    return *out;
                continue;
            }
            return c;
        }
        case Op::Try: { // Try
            PayloadReader r{p, p + length};
            std::uint8_t flags = r.u8();
            std::size_t trySize = r.u16();
            std::size_t catchSize = r.u16();
            std::size_t finallySize = r.u16();
            bool catchInRegister = flags & kTryCatchInRegister;
            std::string catchName;
            std::uint8_t catchRegister = 0;
            if (catchInRegister)
                catchRegister = r.u8();
            else
                catchName = r.string();
            if (!r.ok)
                return malformed("bad Try record");
            // The try, catch and finally bodies follow the record back to back, sized by the three
            // lengths.
            std::size_t tryStart = next;
            std::size_t catchStart = tryStart + trySize;
            std::size_t finallyStart = catchStart + catchSize;
            std::size_t after = finallyStart + finallySize;
            if (after > end)
                return malformed("Try blocks past the end of their block");
            bool hasCatch = flags & kTryHasCatch;
            bool hasFinally = flags & kTryHasFinally;
            // Stack height at entry, restored when a throw escapes the try body.
            std::size_t depth = stack_.size();

            Completion c;
            std::optional<ScriptThrow> pending;
            try {
                c = execute(frame, tryStart, catchStart, withDepth);
            } catch (const ScriptThrow& t) {
                // Values the try body left behind are dropped, never below this frame's base.
                stack_.resize(std::max(depth, frame.stackBase));
                if (hasCatch) {
                    if (catchInRegister) {
                        if (catchRegister < frame.registers.size())
                            frame.registers[catchRegister] = t.value;
                    } else if (Object* activation = activationOf(frame)) {
                        activation->defineOwn(catchName, t.value);
                    } else {
                        setVariable(frame, catchName, t.value);
                    }
                    try {
                        c = execute(frame, catchStart, finallyStart, withDepth);
                    } catch (const ScriptThrow& again) {
                        // A throw from the catch body is held until finally has run.
                        pending = again;
                    }
                } else {
                    // With no catch the throw is held and rethrown after finally.
                    pending = t;
                }
            }
            // Finally runs after a normal end, a return, a jump, or a caught or held throw; aborts
            // and throws from finally itself bypass it.
            if (hasFinally) {
                Value savedReturn = frame.returnValue;
                Completion f = execute(frame, finallyStart, after, withDepth);
                if (f.kind != Completion::Normal) {
                    // A return or jump from finally replaces the try's result and cancels any held
                    // throw.
                    c = f; // a return or jump in finally wins
                    pending.reset();
                } else {
                    // A normal finally keeps the return value from the try or catch body.
                    frame.returnValue = savedReturn;
                }
            }
            if (pending)
                throw *pending;
            // Normal completion resumes after the finally body.
            if (c.kind == Completion::Normal) {
                pc = after;
                continue;
            }
            if (c.kind == Completion::Jump) {
                if (auto out = branchTo(c.target))
                    return *out;
                continue;
            }
            return c;
        }
        case Op::Throw: // Throw
            // The throw unwinds to the nearest Try in this or a calling execute; with none, the
            // run or call entry point reports it.
            throw ScriptThrow{popValue()};

        default:
            // Unknown and mobile-only codes are skipped.
            break;
        }
        // Cases that set pc themselves use continue to skip this.
        pc = next;
    }
    // Running off the end of the range is a normal completion.
    return {};
}

} // namespace engine::script
