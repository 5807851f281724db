/*
 * Builds panels from named templates and destroys them again by name. Two process-wide hooks, a
 * template source and a behaviour factory, are installed from outside and read on every creation,
 * so the source has to be set before the first panel is asked for. Creation runs in a fixed order:
 * find the template, instantiate it under "Canvas", name it, add the behaviour, call back. Closing
 * searches the same place by the same name, and no list of open panels is kept.
 */
#include "framework/PanelManager.h"

#include "engine/content/SceneLoader.h"
#include "engine/core/Engine.h"
#include "framework/Facade.h"
#include "framework/FrameworkLog.h"

namespace AppFramework::Manager {
namespace {
// A function-local static is built on first use, so a setter may run during static initialisation
// of another source file.
PanelManager::TemplateSource& Source() {
    static PanelManager::TemplateSource s;
    return s;
}
PanelManager::BehaviourFactory& Factory() {
    static PanelManager::BehaviourFactory f;
    return f;
}
}  // namespace

void PanelManager::SetTemplateSource(TemplateSource source) { Source() = std::move(source); }
void PanelManager::SetBehaviourFactory(BehaviourFactory factory) { Factory() = std::move(factory); }

PanelManager* PanelManager::Get() { return Facade::Instance().Managers().AddManager<PanelManager>("PanelManager"); }

engine::SceneObject* PanelManager::CreatePanel(const std::string& name,
                                               const std::function<void(engine::SceneObject&)>& callback) {
    // An unset source gives a null template and so ends in the same logged error as an unknown
    // name.
    auto tpl = Source() ? Source()(name) : nullptr;
    if (!tpl) {
        FrameworkLog::Error("PanelManager.CreatePanel: no template \"" + name + "\"");
        return nullptr;
    }
    engine::Engine& eng = GetEngine();
    engine::SceneObject* parent = eng.Find("Canvas");
    engine::SceneObject* panel = tpl->Instantiate(eng, parent ? &parent->GetTransform() : nullptr);
    if (panel == nullptr) {
        FrameworkLog::Error("PanelManager.CreatePanel: template \"" + name + "\" could not be instantiated");
        return nullptr;
    }
    panel->SetName(name);
    // The name is already set here, so the factory can read it from the panel; the factory is
    // optional.
    if (Factory()) Factory()(*panel);
    if (callback) callback(*panel);
    return panel;
}

engine::SceneObject* PanelManager::CreatePanel(const std::string& name, const lua::LuaFunction& callback) {
    // The Lua function is captured by value in a wrapper that is never empty, so the check in the
    // other overload passes and the Lua function is called with the panel before this returns.
    return CreatePanel(name, [callback](engine::SceneObject& panel) { callback(&panel); });
}

void PanelManager::ClosePanel(const std::string& name) {
    engine::Engine& eng = GetEngine();
    engine::SceneObject* parent = eng.Find("Canvas");
    engine::SceneObject* panel = nullptr;
    if (parent != nullptr) {
        // Only direct children are compared, and the loop runs to the end, so among equal names
        // the last child is taken.
        for (engine::SceneObject* c : parent->Children())
            if (c->Name() == name) panel = c;
    } else {
        // Without a "Canvas", CreatePanel leaves panels unparented, so the search covers the whole
        // scene.
        panel = eng.Find(name);
    }
    if (panel != nullptr) eng.Destroy(*panel);
}

}  // namespace AppFramework::Manager
