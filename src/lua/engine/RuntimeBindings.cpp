// Script surface of the engine's run-time state: Time (the frame's view of the clock), Screen,
// Application, Input (keys, mouse, touches, axes) and Debug (the engine log). Class-wide values
// read from the current engine, as scripts expect of them; reading one with no engine running is
// a Lua error naming the member.
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "lua/engine/EngineBindings.h"
#include "lua/engine/ScriptTypes.h"

namespace lua {
namespace {

using namespace engine;

// This and the three accessors below ask CurrentEngine() on every call instead of keeping a
// reference. The bound lambdas therefore hold no engine pointer that could go stale when the
// current engine changes, and each of them throws when there is none.
engine::Time& T() { return CurrentEngine().GetTime(); }
engine::Input& In() { return CurrentEngine().GetInput(); }
engine::Screen& Scr() { return CurrentEngine().GetScreen(); }
engine::Application& App() { return CurrentEngine().GetApplication(); }

// Returns its argument so that a setter can wrap the value inline. 0 and 0.5 come back unchanged;
// -1, NaN and both infinities throw, so the setter behind it is not called.
double NonNegative(double s) {  // the binder names the property in the error
    if (!std::isfinite(s) || s < 0) throw Error("must be a finite number >= 0");
    return s;
}

// Count is an exclusive limit: the last accepted code is Count - 1. The test comes before the
// cast, so the engine's key lookups never get a value outside the enum's span.
KeyCode KeyArg(int code) {
    if (code < 0 || code >= static_cast<int>(KeyCode::Count)) throw Error("key code " + std::to_string(code) + " out of range");
    return static_cast<KeyCode>(code);
}
// The overload for keys given by name. An unknown name is an error that quotes it, so a misspelt
// key does not look like a key that is simply not pressed.
KeyCode KeyArg(const std::string& name) {
    auto k = ParseKeyCode(name);
    if (!k) throw Error("unknown key \"" + name + "\"");
    return *k;
}
// Hands the button back unchanged so the three mouse bindings can check it inside the call.
int Button(int b) {
    if (b < 0 || b > 2) throw Error("mouse button must be 0 (left), 1 (right) or 2 (middle)");
    return b;
}

// What Debug.Log shows for any value: texts and numbers as Lua prints them, objects by class.
std::string Describe(const std::optional<ScriptValue>& v) {
    // A missing argument (empty optional) and an explicit nil both print as nil. This test must
    // stay first, because the lines below dereference v.
    if (!v || v->IsNil()) return "nil";
    // Text is returned without quotes, so the string "5" and the number 5 look the same in the
    // log.
    if (auto* s = std::get_if<std::string>(&v->v)) return *s;
    if (auto* b = std::get_if<bool>(&v->v)) return *b ? "true" : "false";
    // Integers are printed in full by their own branch; the double format below would shorten one
    // of more than 14 digits to an exponent form.
    if (auto* i = std::get_if<std::int64_t>(&v->v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v->v)) {
        char buf[32];
        // %.14g keeps 14 significant digits and drops trailing zeros: 3.0 prints as 3, 0.1 as 0.1
        // and 1e20 as 1e+20. The longest finite result, such as -1.2345678901234e-308, is 21
        // characters, so 32 bytes are enough with the terminator.
        std::snprintf(buf, sizeof buf, "%.14g", *d);
        return buf;
    }
    // Only the class name is printed, not the object's contents; the fixed word stands in when the
    // reference carries no class.
    if (auto* o = std::get_if<ObjectRef>(&v->v)) return o->cls ? o->cls->name : "object";
    if (auto* r = std::get_if<ValueRef>(&v->v)) return r->cls ? r->cls->name : "value";
    // Reached by whatever the tests above did not name, so a new kind of ScriptValue would print
    // as a function until it gets a branch.
    return "function";
}

void BindTime(Binder& b) {
    // Only timeScale and maximumDeltaTime can be set, both through NonNegative. T() is evaluated
    // before the argument, so with no engine running that error comes up ahead of the range error.
    b.Class<engine::Time>("Time")
        .StaticProperty("time", [] { return T().TimeSinceStart(); })
        .StaticProperty("deltaTime", [] { return T().DeltaTime(); })
        .StaticProperty("unscaledTime", [] { return T().UnscaledTime(); })
        .StaticProperty("unscaledDeltaTime", [] { return T().UnscaledDeltaTime(); })
        .StaticProperty("realtimeSinceStartup", [] { return T().RealtimeSinceStartup(); })
        .StaticProperty("frameCount", [] { return T().FrameCount(); })
        .StaticProperty("timeScale", [] { return T().TimeScale(); },
                        [](double s) { T().SetTimeScale(NonNegative(s)); })
        .StaticProperty("maximumDeltaTime", [] { return T().MaximumDeltaTime(); },
                        [](double s) { T().SetMaximumDeltaTime(NonNegative(s)); });
}

void BindScreen(Binder& b) {
    b.Enum<ScreenOrientation>("ScreenOrientation")
        .Value("Unknown", ScreenOrientation::Unknown)
        .Value("Portrait", ScreenOrientation::Portrait)
        .Value("PortraitUpsideDown", ScreenOrientation::PortraitUpsideDown)
        .Value("LandscapeLeft", ScreenOrientation::LandscapeLeft)
        .Value("LandscapeRight", ScreenOrientation::LandscapeRight)
        .Value("AutoRotation", ScreenOrientation::AutoRotation);
    // These constants give names to values for Screen.sleepTimeout, which is bound as a plain int
    // and not as an enum.
    b.Class<SleepTimeout>("SleepTimeout")
        .Constant("NeverSleep", SleepTimeout::NeverSleep)
        .Constant("SystemSetting", SleepTimeout::SystemSetting);
    // fullScreen has no setter of its own in the engine calls used here: it repeats the current
    // size and changes just the mode. At 1280 by 720, assigning true calls SetResolution(1280,
    // 720, true).
    b.Class<engine::Screen>("Screen")
        .StaticProperty("width", [] { return Scr().Width(); })
        .StaticProperty("height", [] { return Scr().Height(); })
        .StaticProperty("dpi", [] { return Scr().Dpi(); })
        .StaticProperty("fullScreen", [] { return Scr().FullScreen(); },
                        [](bool f) { Scr().SetResolution(Scr().Width(), Scr().Height(), f); })
        .StaticProperty("orientation", [] { return Scr().Orientation(); }, [](ScreenOrientation o) {
            // 0 and 5 pass, -1 and 6 throw. The limit is a literal, so an orientation added with a
            // higher value is refused until this line changes too.
            if (static_cast<int>(o) < 0 || static_cast<int>(o) > 5) throw Error("not a ScreenOrientation value");
            Scr().SetOrientation(o);
        })
        .StaticProperty("autorotateToPortrait", [] { return Scr().AutorotateToPortrait(); },
                        [](bool v) { Scr().SetAutorotateToPortrait(v); })
        .StaticProperty("autorotateToPortraitUpsideDown", [] { return Scr().AutorotateToPortraitUpsideDown(); },
                        [](bool v) { Scr().SetAutorotateToPortraitUpsideDown(v); })
        .StaticProperty("autorotateToLandscapeLeft", [] { return Scr().AutorotateToLandscapeLeft(); },
                        [](bool v) { Scr().SetAutorotateToLandscapeLeft(v); })
        .StaticProperty("autorotateToLandscapeRight", [] { return Scr().AutorotateToLandscapeRight(); },
                        [](bool v) { Scr().SetAutorotateToLandscapeRight(v); })
        .StaticProperty("sleepTimeout", [] { return Scr().SleepTimeoutValue(); }, [](int v) { Scr().SetSleepTimeout(v); })
        .Static("SetResolution", [](int w, int h, bool full) {
            // Each side is tested on its own and both ends are allowed, so 1 by 100000 passes and
            // 0 by 720 throws. The engine's resolution is left alone when the test fails.
            if (w <= 0 || h <= 0 || w > 100000 || h > 100000) throw Error("the size must be 1..100000 pixels on each side");
            Scr().SetResolution(w, h, full);
        });
}

void BindApplication(Binder& b) {
    b.Enum<RuntimePlatform>("RuntimePlatform")
        .Value("Android", RuntimePlatform::Android)
        .Value("IPhonePlayer", RuntimePlatform::IPhonePlayer)
        .Value("WindowsPlayer", RuntimePlatform::WindowsPlayer)
        .Value("WindowsEditor", RuntimePlatform::WindowsEditor)
        .Value("OSXEditor", RuntimePlatform::OSXEditor)
        .Value("OSXPlayer", RuntimePlatform::OSXPlayer)
        .Value("LinuxPlayer", RuntimePlatform::LinuxPlayer)
        .Value("Other", RuntimePlatform::Other);
    b.Enum<NetworkReachability>("NetworkReachability")
        .Value("NotReachable", NetworkReachability::NotReachable)
        .Value("ReachableViaCarrierDataNetwork", NetworkReachability::ReachableViaCarrierDataNetwork)
        .Value("ReachableViaLocalAreaNetwork", NetworkReachability::ReachableViaLocalAreaNetwork);
    // Everything but runInBackground and targetFrameRate is bound without a setter. Quit without
    // an argument is the same as Quit(0).
    b.Class<engine::Application>("Application")
        .StaticProperty("platform", [] { return App().Platform(); })
        .StaticProperty("isMobilePlatform", [] { return App().IsMobilePlatform(); })
        .StaticProperty("isEditor", [] { return App().IsEditor(); })
        .StaticProperty("isPlaying", [] { return App().IsPlaying(); })
        .StaticProperty("isFocused", [] { return App().IsFocused(); })
        .StaticProperty("isPaused", [] { return App().IsPaused(); })
        .StaticProperty("productName", [] { return App().ProductName(); })
        .StaticProperty("companyName", [] { return App().CompanyName(); })
        .StaticProperty("version", [] { return App().Version(); })
        .StaticProperty("identifier", [] { return App().Identifier(); })
        .StaticProperty("persistentDataPath", [] { return App().PersistentDataPath(); })
        .StaticProperty("dataPath", [] { return App().DataPath(); })
        .StaticProperty("streamingAssetsPath", [] { return App().StreamingAssetsPath(); })
        .StaticProperty("temporaryCachePath", [] { return App().TemporaryCachePath(); })
        .StaticProperty("internetReachability", [] { return App().InternetReachability(); })
        .StaticProperty("runInBackground", [] { return App().RunInBackground(); }, [](bool v) { App().SetRunInBackground(v); })
        .StaticProperty("targetFrameRate", [] { return App().TargetFrameRate(); }, [](int fps) {
            // Only the upper end is limited here: 10000 passes and 10001 throws, while 0 and
            // negative values are handed to SetTargetFrameRate for the engine to interpret.
            if (fps > 10000) throw Error("Application.targetFrameRate must be 10000 or less");
            App().SetTargetFrameRate(fps);
        })
        .Static("OpenURL", [](std::string url) { App().OpenURL(std::move(url)); })
        .Static("Quit", [] { App().Quit(0); })
        .Static("Quit", [](int code) {
            // The range is one byte because POSIX systems report only the low 8 bits of an exit
            // status: 256 would reach the parent process as 0, which reads as success.
            if (code < 0 || code > 255) throw Error("the exit code must be 0..255");
            App().Quit(code);
        });
}

void BindInput(Binder& b) {
    {
        // The surrounding block ends the life of e before the next type is bound.
        auto e = b.Enum<KeyCode>("KeyCode");
        // The names come from the engine's own table, so a key added there reaches scripts without
        // a change here. The std::string copy supplies a terminated text for c_str(); it lives
        // only until the end of this statement.
        for (const auto& [name, code] : KeyCodeNames()) e.Value(std::string(name).c_str(), code);
    }
    b.Enum<TouchPhase>("TouchPhase")
        .Value("Began", TouchPhase::Began)
        .Value("Moved", TouchPhase::Moved)
        .Value("Stationary", TouchPhase::Stationary)
        .Value("Ended", TouchPhase::Ended)
        .Value("Canceled", TouchPhase::Canceled);
    // Scripts get touches as values with read-only fields, so they cannot alter the engine's input
    // state through one.
    b.Class<Touch>("Touch")
        .ValueType()
        .ReadOnly("fingerId", &Touch::fingerId)
        .ReadOnly("position", &Touch::position)
        .ReadOnly("deltaPosition", &Touch::deltaPosition)
        .ReadOnly("phase", &Touch::phase)
        .ReadOnly("tapCount", &Touch::tapCount);
    // Each key query comes in two forms, by code and by name, which pick the matching KeyArg
    // overload. touchSupported is answered by Application rather than Input: it is true exactly
    // when the platform counts as mobile.
    b.Class<engine::Input>("Input")
        .Static("GetKey", [](int k) { return In().GetKey(KeyArg(k)); })
        .Static("GetKey", [](const std::string& k) { return In().GetKey(KeyArg(k)); })
        .Static("GetKeyDown", [](int k) { return In().GetKeyDown(KeyArg(k)); })
        .Static("GetKeyDown", [](const std::string& k) { return In().GetKeyDown(KeyArg(k)); })
        .Static("GetKeyUp", [](int k) { return In().GetKeyUp(KeyArg(k)); })
        .Static("GetKeyUp", [](const std::string& k) { return In().GetKeyUp(KeyArg(k)); })
        .Static("GetMouseButton", [](int bt) { return In().GetMouseButton(Button(bt)); })
        .Static("GetMouseButtonDown", [](int bt) { return In().GetMouseButtonDown(Button(bt)); })
        .Static("GetMouseButtonUp", [](int bt) { return In().GetMouseButtonUp(Button(bt)); })
        .Static("GetAxis", [](const std::string& axis) { return In().GetAxis(axis); })
        .Static("GetTouch", [](int i) {
            // A null pointer means there is no touch at that index. The error adds the current
            // count, so a script that loops one step too far sees both numbers.
            const Touch* t = In().GetTouch(i);
            if (t == nullptr) throw Error("touch index " + std::to_string(i) + " out of range (touchCount is " +
                                          std::to_string(In().TouchCount()) + ")");
            // The lambda returns Touch by value, so the script keeps a snapshot and not a pointer
            // into the engine's touch list.
            return *t;
        })
        .StaticProperty("touchCount", [] { return In().TouchCount(); })
        .StaticProperty("touches", [] { return In().Touches(); })
        .StaticProperty("anyKey", [] { return In().AnyKey(); })
        .StaticProperty("mousePosition", [] {
            // The engine's position has two parts, but scripts receive a Vector3 with z set to 0:
            // (640, 360) becomes (640, 360, 0).
            Vector2 p = In().MousePosition();
            return Vector3{p.x, p.y, 0};
        })
        .StaticProperty("mouseScrollDelta", [] { return In().MouseScrollDelta(); })
        .StaticProperty("touchSupported", [] { return App().IsMobilePlatform(); });
}

// The class scripts reach the engine log through; it has no instances.
struct DebugLog {};

void BindDebug(Binder& b) {
    // The optional parameter lets Describe turn a missing value into nil. These functions go to
    // engine::Log() directly and not through CurrentEngine(), so they do not raise its no-engine
    // error.
    b.Class<DebugLog>("Debug")
        .Static("Log", [](std::optional<ScriptValue> v) { engine::Log().Info(Describe(v)); })
        .Static("LogWarning", [](std::optional<ScriptValue> v) { engine::Log().Warning(Describe(v)); })
        .Static("LogError", [](std::optional<ScriptValue> v) { engine::Log().Error(Describe(v)); });
}

}  // namespace

// No engine has to be running yet: the accessors are called only inside the bound lambdas, when a
// script uses a member.
void OpenRuntimeBindings(Binder& b) {
    BindTime(b);
    BindScreen(b);
    BindApplication(b);
    BindInput(b);
    BindDebug(b);
}

}  // namespace lua
