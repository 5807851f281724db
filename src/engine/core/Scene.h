// Scene and SceneManager: scenes by name, their root objects, loading and unloading. A scene's
// content comes from a builder registered under its name (the content layer registers builders
// that read stored scenes). Loads and unloads requested during a frame take effect at the start
// of the next frame, before pending Start calls. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AsyncOperation.h"

namespace engine {

class Engine;
class SceneObject;

class Scene {
public:
    const std::string& Name() const { return name_; }
    bool IsLoaded() const { return loaded_; }
    // The scene that holds objects kept across scene loads ("DontDestroyOnLoad").
    bool IsKeptScene() const { return kept_; }
    int Handle() const { return handle_; }
    const std::vector<SceneObject*>& RootObjects() const { return roots_; }
    std::size_t RootCount() const { return roots_.size(); }

private:
    friend class Engine;
    friend class SceneManager;
    friend class SceneObject;
    friend class Transform;
    std::string name_;
    std::vector<SceneObject*> roots_;
    int handle_ = 0;
    bool loaded_ = true;
    bool kept_ = false;
};

enum class LoadSceneMode { Single, Additive };

class SceneManager {
public:
    using Builder = std::function<void(Engine&, Scene&)>;

    explicit SceneManager(Engine& engine);
    ~SceneManager();

    // Registers (or replaces) how the scene `name` is built. The builder creates the scene's
    // objects; objects it creates go to that scene.
    void Register(std::string name, Builder builder);
    bool IsRegistered(std::string_view name) const;

    // Single: every loaded scene except the kept one is unloaded (its objects destroyed) first.
    // Returns false (and logs an error) for an unknown name.
    bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // Same, with an operation that reports done in the frame the scene was loaded (never the
    // calling frame). Null for an unknown name.
    AsyncOperationPtr LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    bool UnloadScene(std::string_view name);

    // The scene new objects go to: the last one loaded (the start-up scene "Untitled" until one is).
    Scene& ActiveScene() const;
    bool SetActiveScene(std::string_view name);
    Scene* GetSceneByName(std::string_view name) const;
    // Loaded scenes in load order, without the kept scene.
    std::vector<Scene*> LoadedScenes() const;
    Scene& KeptScene() const { return *kept_; }
    std::size_t SceneCount() const;

    // Progress relays for the content layer: called after each load and unload.
    using SceneEvent = std::function<void(Scene&)>;
    void OnSceneLoaded(SceneEvent cb) { loadedHandlers_.push_back(std::move(cb)); }
    void OnSceneUnloaded(SceneEvent cb) { unloadedHandlers_.push_back(std::move(cb)); }

    // Engine side.
    void ApplyPending();
    bool HasPending() const { return !pending_.empty(); }
    void UnloadAllForShutdown();

private:
    struct Pending {
        enum Kind { Load, Unload } kind;
        std::string name;
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> op;
    };
    void DoLoad(const Pending& p);
    void DoUnload(Scene& scene);
    Scene& NewScene(std::string name);

    Engine& engine_;
    std::vector<std::pair<std::string, Builder>> builders_;
    std::vector<std::unique_ptr<Scene>> scenes_;  // load order; [0] is the kept scene
    Scene* kept_ = nullptr;
    Scene* active_ = nullptr;
    std::vector<Pending> pending_;
    std::vector<SceneEvent> loadedHandlers_, unloadedHandlers_;
    int nextHandle_ = 1;
};

}  // namespace engine
