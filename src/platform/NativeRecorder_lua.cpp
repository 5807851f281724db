// Script surface of the desktop native side, for demos and script tests: scripted answers,
// messages sent as the native side would, and the calls recorded so far.
//   NativeRecorder.Answer("activity.GetSDKIP", "10.0.0.2-9000" [, repeat])
//   NativeRecorder.AnswerError("activity.LoginWithFB", "no account")
//   NativeRecorder.AnswerMessage("activity.LoginWithFB", "GameManager", "FBLoginSuccess", "id|token")
//   NativeRecorder.Send("CallApp", "ProvideContent", "order-1")
//   NativeRecorder.CallCount("activity.LoginOutFB"), NativeRecorder.Calls() -> array of texts
#include "lua/Bind.h"
#include "platform/NativeRecorder.h"

using platform::NativeAnswer;
using platform::NativeRecorder;

namespace {
// Empty type that only gives the Lua class something to bind to; its functions are static and keep
// no state here.
struct RecorderClass {};

// Looks the recorder up again for each use, so a bridge installed later is honoured; if that one
// is no recorder, the call throws.
NativeRecorder& Recorder() {
    if (NativeRecorder* r = platform::CurrentRecorder()) return *r;
    throw std::runtime_error("the native side is not the desktop recorder");
}

// Turns a script value into a bridge value: missing or nil becomes nothing, a flag stays a flag,
// numbers go through the range check, and what is left is taken as text.
platform::NativeValue FromScript(const std::optional<lua::ScriptValue>& v) {
    if (!v || v->IsNil()) return std::monostate{};
    if (const auto* b = std::get_if<bool>(&v->v)) return *b;
    auto whole = [](double d) -> platform::NativeValue {
        // Written as a negation so that NaN, which fails both comparisons, is refused too.
        if (!(d >= INT32_MIN && d <= INT32_MAX)) throw std::runtime_error("a number answer must fit 32 bits");
        // The cast drops a fraction: 2.9 becomes 2.
        return static_cast<std::int32_t>(d);
    };
    // Every 32-bit integer is exact as a double, so the detour changes nothing that passes the
    // check.
    if (const auto* i = std::get_if<std::int64_t>(&v->v)) return whole(static_cast<double>(*i));
    if (const auto* d = std::get_if<double>(&v->v)) return whole(*d);
    return v->AsString();
}
}  // namespace

QB_LUA_BINDING(NativeRecorder) {
    binder.Class<RecorderClass>("NativeRecorder")
        .Static("Answer", [](const std::string& call, std::optional<lua::ScriptValue> result, std::optional<bool> repeat) {
            NativeAnswer a;
            a.result = FromScript(result);
            a.repeat = repeat.value_or(false);
            Recorder().AddAnswer(call, std::move(a));
        })
        .Static("AnswerError", [](const std::string& call, const std::string& error) {
            NativeAnswer a;
            // An empty error means success to NativeRecorder::Call, so a default text keeps the
            // call failing.
            a.error = error.empty() ? "failed" : error;
            Recorder().AddAnswer(call, std::move(a));
        })
        .Static("AnswerMessage", [](const std::string& call, const std::string& object, const std::string& method,
                                    const std::string& arg) {
            NativeAnswer a;
            a.messages.push_back({object, method, arg});
            Recorder().AddAnswer(call, std::move(a));
        })
        .Static("Send", [](const std::string& object, const std::string& method, std::optional<std::string> arg) {
            // Goes straight to the engine, so it works whichever bridge is installed.
            NativeRecorder::Send({object, method, arg.value_or(std::string())});
        })
        .Static("LoadScript", [](const std::string& path) {
            std::string error;
            const bool ok = Recorder().LoadScript(path, &error);
            // A script problem comes back as values for the caller to test; a missing recorder
            // still throws.
            return std::make_tuple(ok, error);
        })
        .Static("CallCount", [](const std::string& call) { return static_cast<std::int64_t>(Recorder().CountOf(call)); })
        .Static("Calls", [] {
            std::vector<std::string> out;
            for (const auto& c : Recorder().Calls()) out.push_back(c.Describe());
            return out;
        })
        .Static("ClearCalls", [] { Recorder().ClearCalls(); });
}
