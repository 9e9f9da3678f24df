// System.capabilities, System.security and the player version, with this
// player's own facts.

#include "Builtins.h"
#include "Vm.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace engine::script {

namespace {

constexpr const char* kVersion = "LNX 10,0,45,2";

// Returns the same string as capabilities.version, since both read kVersion.
Value getVersion(CallContext& c) { return c.vm.str(kVersion); }
// Shared by the three security methods and showSettings: it accepts any arguments and returns
// undefined.
Value noOp(CallContext&) { return {}; }

std::string localeLanguage()
{
    // The first variable that is set, non-empty and neither "C" nor "POSIX" decides the result;
    // later variables are not read, even when the chosen one ends in "xu".
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v && std::string(v) != "C" && std::string(v) != "POSIX") {
            std::string lang(v);
            // Cuts at the first '_', '.' or '@', so "de_DE.UTF-8" gives "de"; a value with none of
            // them is kept whole.
            lang = lang.substr(0, lang.find_first_of("_.@"));
            if (lang == "zh") {
                std::string full(v);
                // "TW" is searched for anywhere in the full value: "zh_TW.UTF-8" gives "zh-TW",
                // while "zh_HK" or a bare "zh" gives "zh-CN".
                return full.find("TW") != std::string::npos ? "zh-TW" : "zh-CN";
            }
            // Codes that are not two letters long, such as "ast" from "ast_ES", read as "xu".
            return lang.size() == 2 ? lang : "xu";
        }
    }
    // Used when none of the three variables is usable.
    return "en";
}

} // namespace

void installSystemLibrary(Vm& vm)
{
    Object* g = vm.global();
    vm.method(g, "getVersion", getVersion);
    Object* system = vm.newObject();
    g->defineOwn("System", Value::object(system), DontEnum);
    Object* caps = vm.newObject();
    system->defineOwn("capabilities", Value::object(caps), DontEnum);
    std::string language = localeLanguage();
    // The language is read once above, so capabilities.language and the L= field of serverString
    // always agree.
    const std::pair<const char*, Value> facts[] = {
        {"version", vm.str(kVersion)},
        {"os", vm.str("Linux")},
        {"manufacturer", vm.str("Florvane Linux")},
        {"playerType", vm.str("StandAlone")},
        {"screenResolutionX", Value::number(1920)},
        {"screenResolutionY", Value::number(1080)},
        {"screenDPI", Value::number(72)},
        {"pixelAspectRatio", Value::number(1)},
        {"screenColor", vm.str("color")},
        {"language", vm.str(language)},
        {"hasAudio", Value::boolean(true)},
        {"hasMP3", Value::boolean(true)},
        {"hasStreamingAudio", Value::boolean(true)},
        {"hasStreamingVideo", Value::boolean(true)},
        {"hasEmbeddedVideo", Value::boolean(true)},
        {"hasAudioEncoder", Value::boolean(false)},
        {"hasVideoEncoder", Value::boolean(false)},
        {"hasPrinting", Value::boolean(false)},
        {"hasAccessibility", Value::boolean(false)},
        {"hasScreenBroadcast", Value::boolean(false)},
        {"hasScreenPlayback", Value::boolean(false)},
        {"hasIME", Value::boolean(false)},
        {"isDebugger", Value::boolean(false)},
        {"avHardwareDisable", Value::boolean(false)},
        {"localFileReadDisable", Value::boolean(false)},
        {"serverString", vm.str("A=t&SA=t&MP3=t&AE=f&VE=f&ACC=f&PR=f&SP=f&SB=f&DEB=f&V=LNX%2010%2C0%2C45%2C2"
                                "&M=Florvane%20Linux&R=1920x1080&DP=72&COL=color&AR=1.0&OS=Linux&L=" +
                                language + "&PT=StandAlone")},
    };
    // Each fact is read-only and undeletable but stays enumerable, unlike System and capabilities
    // themselves, which are DontEnum.
    for (const auto& [name, value] : facts)
        caps->defineOwn(name, value, ReadOnly | DontDelete);
    Object* security = vm.newObject();
    system->defineOwn("security", Value::object(security), DontEnum);
    vm.method(security, "allowDomain", noOp);
    vm.method(security, "allowInsecureDomain", noOp);
    vm.method(security, "loadPolicyFile", noOp);
    // Read-only but still deletable and enumerable.
    security->defineOwn("sandboxType", vm.str("localTrusted"), ReadOnly);
    // A plain writable property, so scripts may set it, though nothing here reads it.
    system->defineOwn("useCodepage", Value::boolean(false));
    vm.method(system, "showSettings", noOp);
}

} // namespace engine::script
