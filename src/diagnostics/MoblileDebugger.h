// The on-device debugging overlay: MoblileDebugger (the panel with its two buttons), MoblileLog
// (a ring of the most recent log lines with level filters and a clear button, listening to the
// engine's log stream on its own, independent of the file log), MoblileTester (test buttons
// registered at run time from the built-in template "MobileTestButton"), DebugTest (three sample
// buttons) and ShowFPS (the frame-rate readout).
//
// All children are found by name under each component's own object when it awakes; a missing
// child is logged once and that part stays inert. Main thread only: log lines reach the viewer
// through the log stream's main-thread delivery (at the next frame start).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/log/LogStream.h"

namespace engine {
class SceneObject;
namespace ui {
class Button;
class Text;
class Toggle;
}  // namespace ui
}  // namespace engine

namespace AppFramework {

// One viewer line: the engine's log level and the numbered text.
struct MyLog {
    engine::LogType logType = engine::LogType::Log;
    std::string message;
};

class MoblileLog : public engine::Behaviour {
public:
    // Largest ring a scene may ask for; larger capacities are clamped (the ring is allocated whole).
    static constexpr int kMaxCapacity = 100000;

    // Sets the ring size (1 .. kMaxCapacity) and the stack-trace option; allocates an empty ring.
    void Initialization(int capacity, bool showStackTrace);
    void Show();   // activates viewObject and refreshes
    void Close();  // deactivates viewObject
    // Empties the ring (logCount goes on counting) and refreshes.
    void Clear();
    void SetShowLog(bool on);
    void SetShowWarning(bool on);
    void SetShowError(bool on);
    // One line from the log stream.
    void Receive(const std::string& condition, const std::string& stackTrace, engine::LogType type);
    // The lines the view shows, oldest first, as put into logTex (also while closed).
    std::string Compose() const;

    std::vector<std::optional<MyLog>> logArray;  // empty slots are nullopt
    int logIndex = 0;
    int logCount = 0;
    int logCapacity = 0;
    bool enableLog = true;  // kept for the scene; not read
    bool showLog = true, showWarning = true, showError = true;
    bool showStackTrace = false;
    engine::Handle<engine::ui::Text> logTex;
    engine::Handle<engine::ui::Button> clearBtn;
    engine::Handle<engine::ui::Toggle> enableLogTog, enableWaringTog, enableErrorTog;
    engine::Handle<engine::SceneObject> viewObject;

    void Awake() override;
    void OnDestroy() override;

private:
    void Refresh();
    engine::LogStream::ListenerId listener_ = 0;
};

class MoblileTester : public engine::Behaviour {
public:
    // Adds a button labelled buttonName under buttonGroup; a press calls function. False (and one
    // error line) when the template or the group is missing.
    bool AddTestFunction(const std::string& buttonName, std::function<void()> function);
    void Show();
    void Close();

    engine::Handle<engine::SceneObject> viewObject;
    engine::Handle<engine::SceneObject> buttonGroup;

    void Awake() override;
};

class MoblileDebugger : public engine::Behaviour {
public:
    // Adds a test button to the live panel; false when there is none (or it has no test view).
    static bool AddTestFunction(const std::string& functionName, std::function<void()> function);
    static MoblileDebugger* instance() { return instance_.Get(); }

    // scene settings
    bool enableLog = true;
    bool showStackTrace = false;
    int logerCapacity = 100;
    bool enableTest = true;

    engine::Handle<engine::ui::Button> enabelLogBtn;
    engine::Handle<engine::SceneObject> logObject;
    engine::Handle<MoblileLog> log;
    engine::Handle<engine::ui::Button> enableTestBtn;
    engine::Handle<engine::SceneObject> testerObject;
    engine::Handle<MoblileTester> tester;
    bool logerShowing = false, testerShowing = false;

    void ToggleLog();
    void ToggleTester();

    void Awake() override;
    void OnDestroy() override;

private:
    static engine::Handle<MoblileDebugger> instance_;
};

// Registers "打印Log", "打印Warning" and "打印Error", writing "Log", "Warning" and "Error" at
// their levels.
class DebugTest : public engine::Behaviour {
public:
    void Start() override;
};

// The frame-rate readout, on real (unscaled) time.
class ShowFPS : public engine::Behaviour {
public:
    float f_UpdateInterval = 0.5f;
    double f_LastInterval = 0;
    int i_Frames = 0;
    float f_Fps = 0;

    // What the GUI pass drew last: "FPS:" and f_Fps with two decimals, in (x 0, y 50, 200 x 200).
    struct Label {
        float x = 0, y = 50, width = 200, height = 200;
        std::string text;
    };
    const Label& DrawnLabel() const { return label_; }

    void Start() override;
    void Update() override;
    void OnGUI() override;

private:
    Label label_;
};

}  // namespace AppFramework
