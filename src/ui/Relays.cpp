// The relays and small helpers.
#include "ui/Relays.h"

#include "engine/log/LogStream.h"
#include "engine/ui/Graphic.h"
#include "script/ScriptDispatch.h"

namespace AppUI {

void DynamicEvent::OnTriggerEnter(const engine::Contact& c) {
    if (!triggerTagStr.empty()) {
        // With a filter set, a contact whose other object is gone is dropped, as there is no tag
        // to test. The match is by substring: "Play" accepts the tag "Player".
        const engine::SceneObject* other = c.other.Get();
        if (!other || other->Tag().find(triggerTagStr) == std::string::npos) return;
    }
    Call(triggerEnterName, c);
}

void DynamicEvent::Call(const std::string& name, const engine::Contact& c) {
    // A name without a dot, including an empty one for an event not in use, makes no call.
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) return;
    const std::size_t next = name.find('.', dot + 1);
    const std::string module = name.substr(0, dot);
    // For "Battle.OnHit.extra", dot is 6 and next is 12, so the function name is the 5 characters
    // "OnHit".
    const std::string func = name.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
    AppFramework::ScriptDispatch::CallMethod(module, func, {lua::ScriptValue(&GetSceneObject()), lua::ScriptValue(c.other.Get())});
}

void InputChangeNotify::onChange() {
    if (callback) callback();
}

engine::image::SpritePtr ImageList::GetSprite(int index) const {
    if (index < 0 || index >= static_cast<int>(sprites.size())) {
        engine::Log().Error("index is out sprites:" + std::to_string(index));
        return nullptr;
    }
    return sprites[static_cast<std::size_t>(index)];
}

void LanguageComponent::SetLanguage() {
    auto* label = GetSceneObject().GetComponent<engine::ui::Text>();
    if (!label || lanStr.empty()) return;
    // The script call may destroy the label, so a handle is tested afterwards instead of trusting
    // the raw pointer.
    engine::Handle<engine::ui::Text> keep(label);
    auto r = AppFramework::ScriptDispatch::CallMethod("Languange", "GetLanguage", {lanStr});
    // No result, or nil first: the label keeps its text.
    if (r && !r->empty() && !(*r)[0].IsNil() && keep) keep->SetText((*r)[0].AsString());
}

void UIOperate::Show() {
    if (engine::SceneObject* p = panel.Get()) p->SetActive(true);
}

void UIOperate::Hide() {
    if (engine::SceneObject* p = panel.Get()) p->SetActive(false);
}

void UIOperate::MyDestroy() {
    if (engine::SceneObject* p = panel.Get()) GetEngine().Destroy(*p);
    // Clearing the handle turns later Show, Hide and MyDestroy calls into no-ops.
    panel = {};
}

// Points the copy at its own panel, so it does not act on the source's.
void UIOperate::OnCloned(const engine::CloneMap& map) { panel = map.Remap(panel); }

}  // namespace AppUI
