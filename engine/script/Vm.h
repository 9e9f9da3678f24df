#pragma once

// The ActionScript 1/2 virtual machine of one stage: the heap, the global
// object with its built-in library, the interpreter and the interval timers.
// Nothing here is global; every stage owns its own Vm.

#include "Heap.h"
#include "Object.h"
#include "Value.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::io {
class Diagnostics;
}

namespace engine::script {

struct Frame;
struct CodeBlock;
class DisplayBinding;
class ScriptSounds;
class MediaBinding;

// What scripts reach outside the VM.
class VmHost {
public:
    virtual ~VmHost() = default;
    virtual void trace(std::string_view line) = 0;
    // GetURL / GetURL2 (fscommand included); 'flags' is GetURL2's flag byte.
    virtual void getUrl(std::string_view url, std::string_view target, int flags)
    {
        (void)url, (void)target, (void)flags;
    }
    // The folder of the running movie: LoadVars and XML read files in it.
    virtual std::string movieFolder() const { return {}; }
    // The running movie's address (_url), a file: URL locally.
    virtual std::string movieUrl() const { return {}; }
    // Where SharedObject keeps this movie's data; empty keeps it in memory.
    virtual std::string sharedObjectFolder() const { return {}; }
    // The clipboard a viewer copies from and pastes into text fields, UTF-8;
    // the desktop's in a window, one of its own otherwise.
    virtual std::string clipboardText() const { return clipboard_; }
    virtual void setClipboardText(const std::string& text) { clipboard_ = text; }

private:
    std::string clipboard_;
};

struct VmLimits {
    std::chrono::milliseconds timeout{15000};
    int maxRecursion = 256;
};

struct CallContext {
    Vm& vm;
    Value thisValue;
    std::span<const Value> args;
    Object* callee = nullptr;
    bool constructing = false;

    Value arg(std::size_t i) const { return i < args.size() ? args[i] : Value(); }
    Object* thisObject() const { return thisValue.asObject(); }
};

class Vm {
public:
    Vm(VmHost& host, io::Diagnostics& diagnostics, VmLimits limits = {});
    ~Vm();
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    // Runs one action list with 'timeline' as its timeline and 'this'.
    // Returns false when the list was cut off (a limit, malformed code or an
    // uncaught throw); the reason went to the diagnostics.
    // Running starts at 'entry'; branches may reach anywhere in 'code'.
    bool run(std::span<const std::uint8_t> code, Object* timeline, int swfVersion, std::size_t entry = 0);

    // Calls a script or native function; undefined when 'function' is not one.
    Value call(Value function, Value thisValue, std::span<const Value> args);
    Value construct(Value constructor, std::span<const Value> args);

    // A plain object standing for a timeline; it stays alive while pinned.
    Object* newClipObject();
    void pin(Object* o);
    void unpin(Object* o);
    void setRoot(Object* root) { root_ = root; }
    // The movie's display tree, when the VM runs on a stage: clip objects
    // then find their children by instance name.
    void setDisplay(DisplayBinding* display) { display_ = display; }
    DisplayBinding* display() const { return display_; }
    // The video files scripts play, when the VM runs on a stage.
    void setMedia(MediaBinding* media) { media_ = media; }
    MediaBinding* media() const { return media_; }
    Object* root() const { return root_; }
    // Sound objects' shared state: the sound control, volumes, voices.
    ScriptSounds& sounds() { return *sounds_; }

    // The movie's clock: getTimer() and due interval callbacks.
    void advanceClock(double milliseconds);
    double clock() const { return clockMs_; }

    void collectGarbage();
    Heap& heap() { return heap_; }

    // --- used by the built-in library
    int version() const { return version_; }
    void setVersion(int v) { version_ = v; }
    bool caseSensitive() const { return version_ >= 7; }
    VmHost& host() { return host_; }
    io::Diagnostics& diagnostics() { return diagnostics_; }

    Value str(std::string text) { return Value::string(heap_.string(std::move(text))); }
    // Strings written in code (Push, ConstantPool) are made once per VM.
    Value literal(std::string_view text);
    double toNumber(Value v);
    std::string toString(Value v);
    bool toBoolean(Value v) const;
    Value toPrimitive(Value v, bool stringHint);
    Object* toObject(Value v);
    std::int32_t toInt32(Value v);
    double toInteger(Value v);
    const char* typeOf(Value v) const;
    bool looseEquals(Value a, Value b);
    bool strictEquals(Value a, Value b) const;
    bool instanceOf(Value v, Object* constructor);

    Value get(Value base, std::string_view name);
    void set(Value base, std::string_view name, Value value);
    // The object on 'o''s chain that holds 'name', or null.
    Object* holderOf(Object* o, std::string_view name);
    Value getProperty(Object* o, std::string_view name, Value receiver);
    // Reads 'name' along 'o''s chain into 'out'; false when no object has it.
    bool lookup(Object* o, std::string_view name, Value receiver, Value& out);
    void setProperty(Object* o, std::string_view name, Value value);
    bool deleteProperty(Object* o, std::string_view name);
    bool hasOwn(Object* o, std::string_view name);
    std::vector<std::string> enumerableNames(Object* o);

    Object* newObject();
    Object* newArray(std::vector<Value> elements = {});
    Object* newFunction(NativeFunction fn, Object* prototypeObject = nullptr);
    // Adds a native method (DontEnum) to 'on'.
    Object* method(Object* on, std::string_view name, NativeFunction fn);

    Object* global() const { return global_; }
    Object* objectPrototype() const { return objectPrototype_; }
    Object* functionPrototype() const { return functionPrototype_; }
    Object* arrayPrototype() const { return arrayPrototype_; }
    Object* stringPrototype() const { return stringPrototype_; }
    Object* numberPrototype() const { return numberPrototype_; }
    Object* booleanPrototype() const { return booleanPrototype_; }
    Object* clipPrototype() const { return clipPrototype_; }
    void setPrototypes(Object* array, Object* string, Object* number, Object* boolean, Object* clip)
    {
        arrayPrototype_ = array, stringPrototype_ = string, numberPrototype_ = number, booleanPrototype_ = boolean;
        clipPrototype_ = clip;
    }

    // Timers (setInterval / setTimeout).
    int addTimer(Value function, Value thisValue, std::string method, double interval, std::vector<Value> args,
                 bool repeat);
    void removeTimer(int id);

    // LoadVars / XML loads: the file arrives at the next clock step, through
    // the target's onData (undefined when it could not be read).
    void queueLoad(Object* target, std::string url);

    // Aborts the running script with a diagnostic (limits).
    [[noreturn]] void abortScript(std::string_view why);

private:
    // One more nested call or called frame; stops the script past the
    // limit. The guard it returns counts it out again.
    struct NestingGuard {
        int& depth;
        ~NestingGuard() { --depth; }
    };
    [[nodiscard]] NestingGuard enterNested();
    struct Timer;
    struct Completion;
    friend struct Frame;

    Value callFunction(Object* fn, Value thisValue, std::span<const Value> args, Object* home, bool constructing);
    Value runFunction(Object* fn, Value thisValue, std::span<const Value> args, Object* home);
    // Runs [start, end) from 'entry' (from 'start' when none is given).
    Completion execute(Frame& frame, std::size_t start, std::size_t end, int withDepth,
                       std::optional<std::size_t> entry = std::nullopt);
    void checkTime();

    Value pop(Frame& frame);
    Value getVariable(Frame& frame, std::string_view name);
    void setVariable(Frame& frame, std::string_view name, Value value);
    Value resolveTarget(Frame& frame, std::string_view path);
    // GetURL to a level or a clip: a movie load (an empty url unloads).
    // False when the target names neither, for the host to open.
    bool loadIntoTarget(Frame& frame, std::string url, std::string_view target, bool targetIsClip);
    bool splitPath(std::string_view name, std::string_view& target, std::string_view& member) const;
    Value lookupName(Frame& frame, std::string_view name, Value* thisForCall = nullptr);
    Object* defineFunction(Frame& frame, std::shared_ptr<const struct FunctionCode> code);
    Object* timelineOf(Frame& frame);
    // A display property of a clip whose prototype chain misses MovieClip's.
    Property* nativeClipProperty(Object* o, std::string_view name);
    Object* activationOf(Frame& frame);
    void enumerate(Frame& frame, Value object);

    Heap heap_;
    VmHost& host_;
    io::Diagnostics& diagnostics_;
    VmLimits limits_;
    int version_ = 6;
    int depth_ = 0;
    std::uint32_t actionsSinceClockCheck_ = 0;
    std::chrono::steady_clock::time_point runStarted_;
    bool running_ = false;
    std::vector<Value> stack_;
    std::vector<Frame*> frames_;
    std::vector<Object*> pinned_;
    std::vector<std::unique_ptr<Timer>> timers_;
    std::vector<std::pair<Object*, std::string>> pendingLoads_;
    std::unordered_map<std::string, const StringCell*, NameHash, std::equal_to<>> literals_;
    void deliverLoads();
    int nextTimerId_ = 1;
    double clockMs_ = 0;
    std::uint64_t randomState_ = 0x9E3779B97F4A7C15ULL;

    Object* global_ = nullptr;
    Object* root_ = nullptr;
    DisplayBinding* display_ = nullptr;
    std::unique_ptr<ScriptSounds> sounds_;
    MediaBinding* media_ = nullptr;
    Object* objectPrototype_ = nullptr;
    Object* functionPrototype_ = nullptr;
    Object* arrayPrototype_ = nullptr;
    Object* stringPrototype_ = nullptr;
    Object* numberPrototype_ = nullptr;
    Object* booleanPrototype_ = nullptr;
    Object* clipPrototype_ = nullptr;

public:
    double random(); // uniform in [0, 1)
};

} // namespace engine::script
