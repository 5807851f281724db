// The singleton helpers of the shell:
//   Singleton<T>       plain class, one T made by its default constructor on first use.
//   SceneSingleton<T>  component: an existing T anywhere in the loaded scenes, else a new object
//                      named after T's full type name carrying a new T; kept across scene loads.
//   InitSingletion     one per process: instantiates a list of template objects once, each copy
//                      named like its template and kept across scene loads.
//   DontDestoryObject  component whose creation requests InitSingletion with its templates.
//   BaseBehaviour      component base whose hooks do nothing.
//   GameCore::KeepAcrossScenes  component whose object survives scene loads.
// Main thread only (SceneSingleton, InitSingletion, the components); Singleton<T> is not locked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace AppFramework {

template <class T>
class Singleton {
public:
    static T& Instance() {
        static T* instance = new T();  // lives for the process
        return *instance;
    }
};

template <class T>
class SceneSingleton {
public:
    // Null only when there is no engine.
    static T* Instance() {
        if (T* t = Slot().Get()) return t;
        engine::Engine* e = engine::Engine::Current();
        if (e == nullptr) return nullptr;
        T* found = e->FindObjectOfType<T>(true);
        if (found == nullptr) {
            auto& obj = e->CreateObject(std::string(engine::TypeNameOf(typeid(T))));
            found = &obj.AddComponent<T>();
        }
        if (e->GetApplication().IsPlaying()) e->DontDestroyOnLoad(found->GetSceneObject());
        Slot() = engine::Handle<T>(found);
        return found;
    }

private:
    static engine::Handle<T>& Slot() {
        static engine::Handle<T> slot;
        return slot;
    }
};

class InitSingletion {
public:
    // The first call instantiates the templates; later calls return the same instance and
    // instantiate nothing, whatever list they pass.
    static InitSingletion& Instance(const std::vector<engine::Handle<engine::SceneObject>>& templates);
    static bool Exists();
    const std::vector<engine::Handle<engine::SceneObject>>& Copies() const { return copies_; }
    static void ResetForTests();

private:
    explicit InitSingletion(const std::vector<engine::Handle<engine::SceneObject>>& templates);
    std::vector<engine::Handle<engine::SceneObject>> copies_;
};

class DontDestoryObject : public engine::Behaviour {
public:
    std::vector<engine::Handle<engine::SceneObject>> templates;
    void Awake() override { InitSingletion::Instance(templates); }
};

class BaseBehaviour : public engine::Behaviour {
public:
    void Awake() override {}
    void Start() override {}
    void OnEnable() override {}
    void OnDisable() override {}
    void OnDestroy() override {}
};

// Lobby variables that scripts set through the utility library; nothing here reads them.
struct DaTingVariable {
    static bool needUpdateGameResource;
    static std::string SceneName;
};

}  // namespace AppFramework

namespace GameCore {
class KeepAcrossScenes : public engine::Behaviour {
public:
    void Awake() override { GetEngine().DontDestroyOnLoad(GetSceneObject()); }
};
}  // namespace GameCore
