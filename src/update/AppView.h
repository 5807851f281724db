// AppView: the update's progress view on the loading panel "loginPanel": the bar fill, the
// figure that travels along it, the progress text, the version text and the modal tips panel
// that offers a new application. It subscribes to the update messages; until the scripts have
// taken over (LuaBehaviour::initialize) it draws them itself, afterwards it forwards most of
// them to the script module "GameManager". Every handler touches only the parts it found at
// creation. When a TerminalProgress is installed (the headless player), the panel's bar and
// text are also drawn as one terminal line. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "framework/View.h"

namespace update {

class TerminalProgress;

// Counters of the per-file progress ("UpdateProgress" before hand-over).
struct UpdateFileInfo {
    static std::int32_t FileCount;
    static std::int32_t DownFileCount;
    static float CurProgress;
    static float PreProgress;
};

class AppView : public AppFramework::View {
public:
    static const std::vector<std::string>& MessageList();

    // The headless player's terminal line; null (the default) draws nothing there.
    static void SetTerminal(std::shared_ptr<TerminalProgress> terminal);

    void Awake() override;
    void OnDestroy() override;
    void OnMessage(const AppFramework::IMessage& message) override;

    // Shows the tips panel with [text, link].
    void ShowTipsPanel(const AppFramework::MessageBody& body);
    // The tips button: opens updateApkUrl, then quits.
    void OnCloseTips();

    engine::Handle<engine::SceneObject> LoadObj;
    engine::Handle<engine::ui::Text> progressText;
    engine::Handle<engine::ui::Image> loading;
    engine::Handle<engine::SceneObject> LoadObjSprite;
    engine::Handle<engine::ui::Text> versionTxt;
    engine::Handle<engine::SceneObject> tipsPanel;
    engine::Handle<engine::ui::Text> tip_text;
    engine::Handle<engine::ui::Button> tip_CloseBtn;
    std::string updateApkUrl;
    engine::Vector3 start{-357, 0, 0};
    engine::Vector3 endpos{350, 0, 0};
    std::vector<engine::Vector3> v3l{engine::Vector3{0, 0, 0}, engine::Vector3{0, 0, 0}};

private:
    void SetFill(float fraction, const std::string& text);
    void Forward(const std::string& name, const AppFramework::MessageBody& body);
};

}  // namespace update
