// The debugging overlay on the engine's UI toolkit model.
// [SECTION] lookups   [SECTION] MoblileLog   [SECTION] MoblileTester   [SECTION] MoblileDebugger
// [SECTION] DebugTest and ShowFPS
#include "diagnostics/MoblileDebugger.h"

#include <algorithm>
#include <cstdio>

#include "engine/content/BuiltinResources.h"
#include "engine/content/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace AppFramework {

// ---- [SECTION] lookups
namespace {

// Logs a missing child with the component's type, the path and the object's name, then returns
// null so that the caller can carry on without that part.
engine::SceneObject* FindChild(const engine::Component& self, const char* path) {
    engine::Transform* t = self.GetTransform().Find(path);
    if (!t) {
        engine::Log().Error(std::string(self.TypeName()) + ": child \"" + path + "\" not found under \"" +
                            self.Name() + "\"");
        return nullptr;
    }
    return &t->GetSceneObject();
}

// A missing child is logged by FindChild; a child that lacks the component gives null silently.
template <class T>
T* FindComponent(const engine::Component& self, const char* path) {
    engine::SceneObject* o = FindChild(self, path);
    return o ? o->GetComponent<T>() : nullptr;
}

}  // namespace

// ---- [SECTION] MoblileLog

void MoblileLog::Initialization(int capacity, bool stackTrace) {
    // The lower bound keeps the ring from being empty: a capacity of 0 becomes 1. An empty array
    // is what Receive takes to mean not initialised.
    logCapacity = std::clamp(capacity, 1, kMaxCapacity);
    showStackTrace = stackTrace;
    // Drops any messages kept so far; logCount is not reset.
    logArray.assign(static_cast<std::size_t>(logCapacity), std::nullopt);
    logIndex = 0;
}

void MoblileLog::Awake() {
    // The listener holds a handle, not a raw pointer, so a message delivered after this object is
    // gone is ignored. Messages that arrive before Initialization has sized the ring are only
    // counted.
    listener_ = engine::Log().AddMainThreadListener(
        [h = engine::Handle<MoblileLog>(this)](const std::string& m, const std::string& st, engine::LogType t) {
            if (MoblileLog* self = h.Get()) self->Receive(m, st, t);
        });
    if (auto* o = FindChild(*this, "ViewObject")) viewObject = o;
    logTex = FindComponent<engine::ui::Text>(*this, "ViewObject/Viewport/LogText");
    clearBtn = FindComponent<engine::ui::Button>(*this, "ViewObject/ClearBtn");
    enableLogTog = FindComponent<engine::ui::Toggle>(*this, "ViewObject/EnableLog");
    enableWaringTog = FindComponent<engine::ui::Toggle>(*this, "ViewObject/EnableWaring");
    enableErrorTog = FindComponent<engine::ui::Toggle>(*this, "ViewObject/EnableError");
    const engine::Handle<MoblileLog> self(this);
    // Connects one toggle to one setter and skips a toggle that was not found. The handle and the
    // member pointer are captured by value because the listener outlives this call.
    auto bind = [&](const engine::Handle<engine::ui::Toggle>& tog, void (MoblileLog::*set)(bool)) {
        if (auto* t = tog.Get()) t->onValueChanged.AddListener([self, set](bool on) {
            if (MoblileLog* l = self.Get()) (l->*set)(on);
        });
    };
    bind(enableLogTog, &MoblileLog::SetShowLog);
    bind(enableWaringTog, &MoblileLog::SetShowWarning);
    bind(enableErrorTog, &MoblileLog::SetShowError);
    if (auto* b = clearBtn.Get()) b->onClick.AddListener([self] {
        if (MoblileLog* l = self.Get()) l->Clear();
    });
}

void MoblileLog::OnDestroy() {
    if (listener_) engine::Log().RemoveListener(listener_);
    // Zero marks the listener as removed, so a second call would not remove it again.
    listener_ = 0;
}

void MoblileLog::Show() {
    // Activation must come before Refresh, which does nothing while the view is inactive. Messages
    // received while it was closed appear at this point.
    if (auto* v = viewObject.Get()) v->SetActive(true);
    Refresh();
}

void MoblileLog::Close() {
    if (auto* v = viewObject.Get()) v->SetActive(false);
}

void MoblileLog::Clear() {
    // Keeps the capacity and empties the slots. logCount runs on, so the next message continues
    // the numbering instead of starting at 1.
    logArray.assign(logArray.size(), std::nullopt);
    logIndex = 0;
    Refresh();
}

// The three switches filter only what Compose prints. Hidden messages stay in the ring and show
// again when their switch is turned back on, unless overwritten meanwhile.
void MoblileLog::SetShowLog(bool on) { showLog = on; Refresh(); }
void MoblileLog::SetShowWarning(bool on) { showWarning = on; Refresh(); }
void MoblileLog::SetShowError(bool on) { showError = on; Refresh(); }

// Stores the message in the ring, overwriting the oldest once it is full, and redraws the view if
// it is open.
void MoblileLog::Receive(const std::string& condition, const std::string& stackTrace, engine::LogType type) {
    ++logCount;
    if (logArray.empty()) return;  // not initialised: counted, not kept
    // Wraps just before writing, so logIndex may equal the size between calls. With 3 slots, the
    // third message leaves it at 3 and the fourth goes into slot 0.
    if (logIndex >= static_cast<int>(logArray.size())) logIndex = 0;
    // The running number comes first: the fifth message "abc" is kept as "5:abc".
    std::string message = std::to_string(logCount) + ":" + condition;
    if (showStackTrace) message += "\n->" + stackTrace;
    logArray[static_cast<std::size_t>(logIndex)] = MyLog{type, std::move(message)};
    // The slot after the newest is the oldest kept one, which the view starts from.
    ++logIndex;
    Refresh();
}

// Builds the view's text from oldest to newest, applying the show switches and a colour for each
// severity.
std::string MoblileLog::Compose() const {
    std::string out;
    const std::size_t n = logArray.size();
    for (std::size_t k = 0; k < n; ++k) {
        // With 3 slots and four messages received, logIndex is 1 and the slots are read as 1, 2,
        // 0, which are messages 2, 3, 4. The modulo also turns an index equal to the size into 0.
        // With no slots the loop body never runs, so there is no division by zero.
        const auto& e = logArray[(static_cast<std::size_t>(logIndex) + k) % n];
        // Slots not yet filled are skipped.
        if (!e) continue;
        switch (e->logType) {
            case engine::LogType::Log:
                if (showLog) out += e->message + "\n";
                break;
            case engine::LogType::Warning:
                if (showWarning) out += "<color=orange>" + e->message + "</color>\n";
                break;
            // Every type other than Log and Warning falls here and follows the error switch.
            default:
                if (showError) out += "<color=red>" + e->message + "</color>\n";
                break;
        }
    }
    return out;
}

void MoblileLog::Refresh() {
    engine::SceneObject* v = viewObject.Get();
    // Skips composing the whole text while nobody can see it; Show refreshes when the view opens.
    if (!v || !v->ActiveSelf()) return;
    if (auto* t = logTex.Get()) t->SetText(Compose());
}

// ---- [SECTION] MoblileTester

void MoblileTester::Awake() {
    if (auto* o = FindChild(*this, "ViewObject")) viewObject = o;
    // AddTestFunction puts its buttons under this group and fails without it.
    if (auto* o = FindChild(*this, "ViewObject/Viewport/ButtonGroup")) buttonGroup = o;
}

// Creates a button from the built-in template under the group, labels it and runs the function on
// each click. Returns false when the group or template is missing, or when instantiation gives
// nothing.
bool MoblileTester::AddTestFunction(const std::string& buttonName, std::function<void()> function) {
    engine::SceneObject* group = buttonGroup.Get();
    auto* res = engine::content::BuiltinResources::Of(GetEngine());
    auto tpl = res ? res->LoadTemplateAsset("MobileTestButton") : nullptr;
    if (!group || !tpl) {
        engine::Log().Error("MoblileTester.AddTestFunction: cannot add \"" + buttonName +
                            (group ? "\": the button template \"MobileTestButton\" is missing" : "\": no button group"));
        return false;
    }
    engine::SceneObject* button = tpl->Instantiate(GetEngine(), &group->GetTransform());
    if (!button) return false;
    if (auto* label = button->GetComponentInChildren<engine::ui::Text>(true)) label->SetText(buttonName);
    if (auto* b = button->GetComponent<engine::ui::Button>()) b->onClick.AddListener(std::move(function));
    return true;
}

void MoblileTester::Show() {
    if (auto* v = viewObject.Get()) v->SetActive(true);
}

void MoblileTester::Close() {
    if (auto* v = viewObject.Get()) v->SetActive(false);
}

// ---- [SECTION] MoblileDebugger

engine::Handle<MoblileDebugger> MoblileDebugger::instance_;

// Static entry point that reaches the tester through the live instance. The tester is set only in
// Awake with enableTest on, so earlier calls, or calls with testing off, log a warning and return
// false.
bool MoblileDebugger::AddTestFunction(const std::string& functionName, std::function<void()> function) {
    MoblileDebugger* d = instance_.Get();
    MoblileTester* t = d ? d->tester.Get() : nullptr;
    if (!t) {
        engine::Log().Warning("MoblileDebugger.AddTestFunction: no test panel is live; \"" + functionName + "\" not added");
        return false;
    }
    return t->AddTestFunction(functionName, std::move(function));
}

void MoblileDebugger::Awake() {
    engine::SceneObject& self = GetSceneObject();
    engine::Transform* parent = self.GetTransform().Parent();
    // The overlay is the parent object when there is one, so destroying or preserving it covers
    // the siblings too.
    engine::SceneObject& overlay = parent ? parent->GetSceneObject() : self;
    // Tested before any button is wired or instance_ is changed, so a duplicate leaves the first
    // overlay's state untouched.
    if (instance_.Get() && instance_.Get() != this) {
        // A second overlay (a later scene carrying its own): remove it whole; the first stays.
        GetEngine().Destroy(overlay);
        return;
    }
    instance_ = this;
    const engine::Handle<MoblileDebugger> h(this);
    // With enableLog off, the button is not wired and log stays empty, so nothing here sizes the
    // message ring.
    if (enableLog) {
        enabelLogBtn = FindComponent<engine::ui::Button>(*this, "EnableLogBtn");
        if (auto* b = enabelLogBtn.Get()) b->onClick.AddListener([h] { if (auto* d = h.Get()) d->ToggleLog(); });
        if (auto* o = FindChild(*this, "LogerObject")) {
            logObject = o;
            log = o->GetComponent<MoblileLog>();
        }
        // Gives the ring its size; until this runs, the log panel counts messages without keeping
        // them.
        if (auto* l = log.Get()) l->Initialization(logerCapacity, showStackTrace);
    }
    // The same wiring for the test panel. With enableTest off, tester stays empty and
    // AddTestFunction refuses.
    if (enableTest) {
        enableTestBtn = FindComponent<engine::ui::Button>(*this, "EnableTestBtn");
        if (auto* b = enableTestBtn.Get()) b->onClick.AddListener([h] { if (auto* d = h.Get()) d->ToggleTester(); });
        if (auto* o = FindChild(*this, "TesterObject")) {
            testerObject = o;
            tester = o->GetComponent<MoblileTester>();
        }
    }
    GetEngine().DontDestroyOnLoad(overlay);
}

void MoblileDebugger::OnDestroy() {
    // A duplicate being destroyed is not the published instance, so it must not clear the first
    // one's entry.
    if (instance_.Get() == this) instance_ = nullptr;
}

void MoblileDebugger::ToggleLog() {
    if (auto* l = log.Get()) {
        // The flag decides between opening and closing, not the panel's real active state, so
        // calling Show or Close directly elsewhere would put the two out of step.
        if (logerShowing) l->Close();
        else l->Show();
    }
    logerShowing = !logerShowing;
}

void MoblileDebugger::ToggleTester() {
    if (auto* t = tester.Get()) {
        // Works from its own flag, independent of the log panel, so both panels can be open
        // together.
        if (testerShowing) t->Close();
        else t->Show();
    }
    testerShowing = !testerShowing;
}

// ---- [SECTION] DebugTest and ShowFPS

void DebugTest::Start() {
    // Adds one button for each severity to try out the log panel. Without a live test panel, each
    // call only logs a warning.
    MoblileDebugger::AddTestFunction("打印Log", [] { engine::Log().Info("Log"); });
    MoblileDebugger::AddTestFunction("打印Warning", [] { engine::Log().Warning("Warning"); });
    MoblileDebugger::AddTestFunction("打印Error", [] { engine::Log().Error("Error"); });
}

void ShowFPS::Start() {
    // Starts the first measuring window here, so time before this component started does not lower
    // the first reading.
    f_LastInterval = GetEngine().GetTime().RealtimeSinceStartup();
    i_Frames = 0;
}

void ShowFPS::Update() {
    ++i_Frames;
    const double now = GetEngine().GetTime().RealtimeSinceStartup();
    // Averages over a window instead of a single frame: with an interval of 0.5, 31 frames in 0.51
    // s give about 60.78. For an interval of zero or more, the strict comparison keeps the divisor
    // below above zero.
    if (now > f_LastInterval + f_UpdateInterval) {
        f_Fps = static_cast<float>(i_Frames / (now - f_LastInterval));
        // Count and start time are reset together, so each window counts only its own frames;
        // f_Fps holds its value until the next window ends.
        i_Frames = 0;
        f_LastInterval = now;
    }
}

void ShowFPS::OnGUI() {
    char buf[64];
    // snprintf is bounded by the buffer size and ends the text with a null. Two decimals are
    // shown, such as "FPS:60.78".
    std::snprintf(buf, sizeof buf, "FPS:%.2f", f_Fps);
    label_.text = buf;
}

}  // namespace AppFramework
