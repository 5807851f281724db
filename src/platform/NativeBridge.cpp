/*
 * Holds the process-wide bridge in one shared slot and gives callers short helpers that build a
 * call, send it through that slot and read the typed answer back.
 */
#include "platform/NativeBridge.h"

#include "platform/NativeRecorder.h"

namespace platform {
namespace {
std::shared_ptr<NativeBridge>& Slot() {
    // Built on first use, so a call made before any SetCurrent still finds a recorder.
    static std::shared_ptr<NativeBridge> bridge = std::make_shared<NativeRecorder>();
    return bridge;
}
}  // namespace

NativeBridge& NativeBridge::Current() { return *Slot(); }
std::shared_ptr<NativeBridge> NativeBridge::CurrentShared() { return Slot(); }
void NativeBridge::SetCurrent(std::shared_ptr<NativeBridge> bridge) {
    // Null puts in a fresh recorder, so the slot is never empty and Current can dereference it
    // unchecked.
    Slot() = bridge ? std::move(bridge) : std::make_shared<NativeRecorder>();
}

NativeRecorder* CurrentRecorder() { return dynamic_cast<NativeRecorder*>(&NativeBridge::Current()); }

NativeValue CallNative(const std::string& target, const std::string& method, std::vector<NativeArg> args) {
    // The call is a local, so arguments the native side rewrites are lost here; only the result
    // comes back.
    NativeCall call{target, method, std::move(args), false};
    return NativeBridge::Current().Call(call);
}

std::int32_t AsInt(const NativeValue& v, std::int32_t fallback) {
    // Nothing is converted: a text "5" or a flag gives the fallback.
    if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
    return fallback;
}

std::string AsText(const NativeValue& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

std::string Describe(const NativeArg& a) {
    if (a.secret) return "<secret>";
    struct V {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int32_t i) const { return std::to_string(i); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const std::vector<std::uint8_t>& b) const {
            return "<" + std::to_string(b.size()) + " bytes>";
        }
    };
    return std::visit(V{}, a.value);
}

}  // namespace platform
