// PanelManager (key "PanelManager", added on first use, not at start-up): instantiates panel
// templates for scripts. CreatePanel(name, callback) finds the template through the installed
// template source, instantiates it under the panel parent (the scene object "Canvas" when there
// is one), names the copy `name` (no "(Clone)", so its script module is `name`), adds the script
// behaviour to it through the installed behaviour factory, and only then hands the panel to
// the callback. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "lua/LuaFunction.h"

namespace engine::content {
class Template;
}

namespace AppFramework::Manager {

class PanelManager : public engine::Behaviour {
public:
    using TemplateSource = std::function<std::shared_ptr<engine::content::Template>(const std::string& name)>;
    using BehaviourFactory = std::function<void(engine::SceneObject& panel)>;

    // Process-wide: where templates come from (the resource manager, or the built-in
    // resources), and which behaviour each panel gets (the script behaviour).
    static void SetTemplateSource(TemplateSource source);
    static void SetBehaviourFactory(BehaviourFactory factory);
    // The registered panel manager, added to the root object under "PanelManager" on first use.
    static PanelManager* Get();

    // Null (logged) when the template is missing; the callback is then not called.
    engine::SceneObject* CreatePanel(const std::string& name, const std::function<void(engine::SceneObject&)>& callback = {});
    // Script form: the Lua function (if present and not released) receives the panel.
    engine::SceneObject* CreatePanel(const std::string& name, const lua::LuaFunction& callback);
    // Destroys the panel named `name` under the panel parent, if there is one.
    void ClosePanel(const std::string& name);
};

}  // namespace AppFramework::Manager
