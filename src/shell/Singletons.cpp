/*
 * Holds the one InitSingletion in a function-local slot, filled on first use with persistent
 * copies of the templates, and defines two script-set variables.
 */
#include "shell/Singletons.h"

namespace AppFramework {
namespace {
InitSingletion*& InitSlot() {
    static InitSingletion* slot = nullptr;
    return slot;
}
}  // namespace

bool DaTingVariable::needUpdateGameResource = false;
std::string DaTingVariable::SceneName;

InitSingletion::InitSingletion(const std::vector<engine::Handle<engine::SceneObject>>& templates) {
    engine::Engine* e = engine::Engine::Current();
    // With no engine the instance is still stored, empty, so later Instance calls do not try the
    // templates again.
    if (e == nullptr) return;
    for (const auto& t : templates) {
        engine::SceneObject* tpl = t.Get();
        // Dead templates are skipped, so positions in Copies() need not match the list.
        if (tpl == nullptr) continue;
        engine::SceneObject& copy = e->Instantiate(*tpl);
        copy.SetName(tpl->Name());
        e->DontDestroyOnLoad(copy);
        copies_.push_back(copy.GetHandle());
    }
}

InitSingletion& InitSingletion::Instance(const std::vector<engine::Handle<engine::SceneObject>>& templates) {
    if (InitSlot() == nullptr) InitSlot() = new InitSingletion(templates);
    return *InitSlot();
}

bool InitSingletion::Exists() { return InitSlot() != nullptr; }

void InitSingletion::ResetForTests() {
    delete InitSlot();
    InitSlot() = nullptr;
}

}  // namespace AppFramework
