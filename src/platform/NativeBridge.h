// NativeBridge: the one boundary between the system and a device's native side (the Android
// activity and classes, the iOS functions, the "appvest" protection library). Every call that
// crosses it is a NativeCall: a target, a method name and typed arguments; by-reference
// arguments (the protection library's address record) are written back into the call. The
// native side answers asynchronously only through the engine's native messages (object name,
// method name, one string).
// On a device a platform back-end implements this over JNI / the iOS runtime; on the desktop the
// NativeRecorder stands in for it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// Targets of native calls.
inline constexpr const char* kPlayerClass = "playerClass";   // the engine's Android player class
inline constexpr const char* kActivity = "activity";          // the application's current Android activity
inline constexpr const char* kIos = "ios";                    // the iOS native functions
inline constexpr const char* kAppvest = "appvest";            // the network-protection library
inline constexpr const char* kToolsClass = "ziz.ezedev.adire.Tools";  // album and clipboard (static methods)
inline constexpr const char* kClinkClass = "cn.ay.clinkapi.Api";      // second protection SDK (an instance)

// A value crossing the boundary: nothing, a flag, a 32-bit integer, a text, or raw bytes (a
// native record passed by reference).
using NativeValue = std::variant<std::monostate, bool, std::int32_t, std::string, std::vector<std::uint8_t>>;

struct NativeArg {
    NativeValue value;
    // Secrets (a protection-service key) are passed on but never logged or journaled.
    bool secret = false;
};

struct NativeCall {
    std::string target;
    std::string method;
    std::vector<NativeArg> args;
    // Handed to the Android UI thread ("runOnUiThread"): it returns before it runs and no result
    // comes back; its failure never reaches the caller.
    bool onUiThread = false;
};

// The native side refused or failed a call; reaches the Lua caller as a Lua error.
class NativeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NativeBridge {
public:
    virtual ~NativeBridge() = default;
    // Runs the call and returns its result; may rewrite by-reference arguments. Throws
    // NativeError when the native side fails.
    virtual NativeValue Call(NativeCall& call) = 0;

    // The bridge of the process (a NativeRecorder without journal until one is installed).
    static NativeBridge& Current();
    static std::shared_ptr<NativeBridge> CurrentShared();
    static void SetCurrent(std::shared_ptr<NativeBridge> bridge);
};

// Shorthands for the callers.
NativeValue CallNative(const std::string& target, const std::string& method, std::vector<NativeArg> args = {});
std::int32_t AsInt(const NativeValue& v, std::int32_t fallback);
std::string AsText(const NativeValue& v);
// "text" as a log or journal would show it: texts quoted, bytes as "<N bytes>", secrets hidden.
std::string Describe(const NativeArg& a);

}  // namespace platform
