// SharedObject.getLocal: data kept per movie and name in the player's data
// folder, written as AMF0 values (numbers, booleans, strings, null,
// undefined, objects, arrays); functions and clips are skipped.

#include "Builtins.h"
#include "Vm.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace engine::script {

namespace {

enum Amf : std::uint8_t {
    AmfNumber = 0x00,
    AmfBoolean = 0x01,
    AmfString = 0x02,
    AmfObject = 0x03,
    AmfNull = 0x05,
    AmfUndefined = 0x06,
    AmfEcmaArray = 0x08,
    AmfObjectEnd = 0x09,
};

constexpr int kMaxDepth = 64;
// getLocal refuses any name containing one of these characters.
constexpr const char* kInvalidNameCharacters = "~%&\\;:\"',<>?# ";

// A big-endian 16-bit length.
void writeU16(std::string& out, std::size_t n)
{
    out.push_back(char((n >> 8) & 0xFF));
    out.push_back(char(n & 0xFF));
}

void writeKey(std::string& out, const std::string& key)
{
    // Keys longer than 65535 bytes are cut so their length fits 16 bits.
    std::string k = key.substr(0, 0xFFFF);
    writeU16(out, k.size());
    out += k;
}

bool writeValue(Vm& vm, Value v, std::string& out, int depth)
{
    switch (v.type()) {
    case Type::Undefined:
        out.push_back(char(AmfUndefined));
        return true;
    case Type::Null:
        out.push_back(char(AmfNull));
        return true;
    case Type::Boolean:
        out.push_back(char(AmfBoolean));
        out.push_back(v.asBoolean() ? 1 : 0);
        return true;
    case Type::Number: {
        out.push_back(char(AmfNumber));
        double d = v.asNumber();
        std::uint64_t bits;
        // The number's 8 bytes are written most significant first.
        std::memcpy(&bits, &d, 8);
        for (int i = 7; i >= 0; --i)
            out.push_back(char((bits >> (8 * i)) & 0xFF));
        return true;
    }
    case Type::String:
        out.push_back(char(AmfString));
        writeKey(out, v.asString());
        return true;
    case Type::Object: {
        Object* o = v.asObject();
        // Functions, clips and nesting deeper than kMaxDepth are refused. The caller then drops
        // that member rather than failing the whole object.
        if (o->isCallable() || o->kind == ObjectKind::Clip || depth > kMaxDepth)
            return false;
        bool array = o->kind == ObjectKind::Array;
        out.push_back(char(array ? AmfEcmaArray : AmfObject));
        // An ECMA array carries a 32-bit big-endian element count before its named members; the
        // reader skips it.
        if (array)
            for (int i = 3; i >= 0; --i)
                out.push_back(char((o->elements.size() >> (8 * i)) & 0xFF));
        std::vector<std::string> names = vm.enumerableNames(o);
        // Members are written in the reverse of enumerableNames' order.
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            std::string pair;
            // Each key and value pair is built aside, so a refused value leaves no orphan key in
            // the output.
            writeKey(pair, *it);
            if (writeValue(vm, vm.get(v, *it), pair, depth + 1))
                out += pair;
        }
        // An empty key followed by the end marker closes the object.
        writeU16(out, 0);
        out.push_back(char(AmfObjectEnd));
        return true;
    }
    }
    return false;
}

struct AmfReader {
    Vm& vm;
    const std::string& s;
    std::size_t i = 0;
    bool ok = true;

    bool need(std::size_t n)
    {
        // Once any read runs short, ok stays false and later reads return empty values.
        if (s.size() - i < n)
            ok = false;
        return ok;
    }
    std::size_t u16()
    {
        if (!need(2))
            return 0;
        std::size_t n = (std::size_t(std::uint8_t(s[i])) << 8) | std::uint8_t(s[i + 1]);
        i += 2;
        return n;
    }
    std::string key()
    {
        std::size_t n = u16();
        if (!need(n))
            return {};
        std::string k = s.substr(i, n);
        i += n;
        return k;
    }
    void members(Object* o, int depth)
    {
        while (ok) {
            std::string k = key();
            // An empty key ends the members. It must be followed by the end marker or the whole
            // read fails, so a member with an empty name can't be read back.
            if (k.empty()) {
                if (need(1) && std::uint8_t(s[i]) == AmfObjectEnd)
                    ++i;
                else
                    ok = false;
                return;
            }
            Value v = value(depth + 1);
            // A value that failed to read is not stored.
            if (ok)
                vm.setProperty(o, k, v);
        }
    }
    Value value(int depth)
    {
        // Nesting beyond kMaxDepth fails the read.
        if (depth > kMaxDepth || !need(1)) {
            ok = false;
            return {};
        }
        auto type = std::uint8_t(s[i++]);
        switch (type) {
        case AmfNumber: {
            if (!need(8))
                return {};
            std::uint64_t bits = 0;
            for (int k = 0; k < 8; ++k)
                bits = (bits << 8) | std::uint8_t(s[i + std::size_t(k)]);
            i += 8;
            double d;
            std::memcpy(&d, &bits, 8);
            return Value::number(d);
        }
        case AmfBoolean:
            if (!need(1))
                return {};
            return Value::boolean(s[i++] != 0);
        case AmfString:
            return vm.str(key());
        case AmfNull:
            return Value::null();
        case AmfUndefined:
            return {};
        case AmfObject: {
            Object* o = vm.newObject();
            members(o, depth);
            return Value::object(o);
        }
        case AmfEcmaArray: {
            if (!need(4))
                return {};
            // The element count is skipped. The elements come back as named members, set through
            // setProperty.
            i += 4;
            Object* a = vm.newArray();
            members(a, depth);
            return Value::object(a);
        }
        default:
            ok = false;
            return {};
        }
    }
};

std::filesystem::path storePath(Vm& vm, Object* so)
{
    std::string folder = vm.host().sharedObjectFolder();
    // With no data folder the path is empty, so nothing is read, written or removed.
    if (folder.empty())
        return {};
    // The file is the folder plus the hidden __storeName with ".sol" added.
    return std::filesystem::path(folder) / (vm.toString(vm.get(Value::object(so), "__storeName")) + ".sol");
}

Value flush(CallContext& c)
{
    Object* so = c.thisObject();
    if (!so)
        return Value::boolean(false);
    std::filesystem::path path = storePath(c.vm, so);
    bool written = false;
    if (!path.empty()) {
        std::string body;
        Value data = c.vm.get(c.thisValue, "data");
        // Only an object 'data' is written, and the file is truncated and rewritten whole.
        if (data.isObject() && writeValue(c.vm, data, body, 0)) {
            std::error_code error;
            std::filesystem::create_directories(path.parent_path(), error);
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(body.data(), std::streamsize(body.size()));
            // Success follows the stream state after the write; an error from directory creation
            // is only kept in 'error'.
            written = bool(out);
        }
    }
    Object* status = c.vm.newObject();
    status->defineOwn("code", c.vm.str(written ? "SharedObject.Flush.Success" : "SharedObject.Flush.Failed"));
    status->defineOwn("level", c.vm.str(written ? "status" : "error"));
    Value arg = Value::object(status);
    // onStatus hears the outcome whether or not anything was written.
    c.vm.call(c.vm.get(c.thisValue, "onStatus"), c.thisValue, std::span<const Value>(&arg, 1));
    return Value::boolean(written);
}

Value clear(CallContext& c)
{
    Object* so = c.thisObject();
    if (!so)
        return {};
    // Replaces 'data' with an empty object, then deletes the stored file.
    so->defineOwn("data", Value::object(c.vm.newObject()), DontDelete);
    std::filesystem::path path = storePath(c.vm, so);
    std::error_code error;
    if (!path.empty())
        std::filesystem::remove(path, error);
    return {};
}

Value getSize(CallContext& c)
{
    std::string body;
    Value data = c.vm.get(c.thisValue, "data");
    Object* d = data.asObject();
    // An empty data object reports 0 rather than the size of its empty encoding.
    if (!d || c.vm.enumerableNames(d).empty())
        return Value::number(0);
    // The size is that of the encoding flush would write, not of any file on disk.
    writeValue(c.vm, data, body, 0);
    return Value::number(double(body.size()));
}

// One store per movie and name: the name is made file-safe and kept short.
std::string storeName(const std::string& name, const std::string& localPath)
{
    std::string out;
    for (char ch : localPath + "#" + name)
        out.push_back(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '.' ? ch : '_');
    return out.substr(0, 200);
}

Value getLocal(CallContext& c)
{
    std::string name = c.vm.toString(c.arg(0));
    if (name.empty() || name.find_first_of(kInvalidNameCharacters) != std::string::npos)
        return Value::null();
    std::string localPath = c.arg(1).isNullish() ? std::string() : c.vm.toString(c.arg(1));
    // The same object for the same name and path within a session.
    Object* registry = c.vm.get(c.vm.get(Value::object(c.vm.global()), "SharedObject"), "__stores").asObject();
    std::string key = storeName(name, localPath);
    if (registry) {
        Value existing = c.vm.get(Value::object(registry), key);
        if (existing.isObject())
            return existing;
    }
    Object* proto = c.vm.get(c.vm.get(Value::object(c.vm.global()), "SharedObject"), "prototype").asObject();
    // The store is a plain object on SharedObject.prototype, made without running the constructor.
    Object* so = c.vm.heap().allocate(ObjectKind::Plain, proto);
    so->defineOwn("__storeName", c.vm.str(key), DontEnum);
    Object* data = c.vm.newObject();
    std::filesystem::path path = storePath(c.vm, so);
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            AmfReader reader{c.vm, body};
            Value stored = reader.value(0);
            // A missing, short or non-object file leaves data as a fresh empty object.
            if (reader.ok && stored.isObject())
                data = stored.asObject();
        }
    }
    so->defineOwn("data", Value::object(data), DontDelete);
    // The object is registered under its store key, so later getLocal calls with the same name and
    // path return it.
    if (registry)
        registry->defineOwn(key, Value::object(so), DontEnum);
    return Value::object(so);
}

Value sharedObjectConstructor(CallContext& c) { return c.thisValue; }

} // namespace

void installSharedObjectLibrary(Vm& vm)
{
    Object* proto = vm.newObject();
    Object* ctor = defineClass(vm, "SharedObject", proto, sharedObjectConstructor);
    vm.method(ctor, "getLocal", getLocal);
    // A hidden registry of the stores made so far, keyed by store name.
    ctor->defineOwn("__stores", Value::object(vm.newObject()), DontEnum);
    vm.method(proto, "flush", flush);
    vm.method(proto, "clear", clear);
    vm.method(proto, "getSize", getSize);
}

} // namespace engine::script
