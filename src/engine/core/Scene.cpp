/*
 * Keeps the list of scenes and carries out load and unload requests in two steps. A request checks
 * the name and queues an entry in pending_; ApplyPending later runs DoLoad or DoUnload for the
 * entries in request order and marks their operations done. DoLoad makes the engine's building
 * scene point at the new scene while the registered builder runs. Lookups by name can find the
 * kept scene, so the paths that unload or activate by name test kept_ themselves.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {

namespace {
class SceneOperation final : public AsyncOperation {
public:
    void Done() { MarkDone(); }
};
}  // namespace

SceneManager::SceneManager(Engine& engine) : engine_(engine) {
    // This must be the first scene made: it takes slot 0 of scenes_, and SceneCount counts on one
    // kept entry always being present.
    Scene& kept = NewScene("DontDestroyOnLoad");
    kept.kept_ = true;
    kept_ = &kept;
    active_ = &NewScene("Untitled");
}

SceneManager::~SceneManager() = default;

// Scenes are held by unique_ptr, so the returned reference stays valid when scenes_ grows or other
// entries are erased.
Scene& SceneManager::NewScene(std::string name) {
    auto s = std::make_unique<Scene>();
    s->name_ = std::move(name);
    s->handle_ = nextHandle_++;
    scenes_.push_back(std::move(s));
    return *scenes_.back();
}

void SceneManager::Register(std::string name, Builder builder) {
    for (auto& [n, b] : builders_)
        if (n == name) {
            b = std::move(builder);
            return;
        }
    builders_.emplace_back(std::move(name), std::move(builder));
}

bool SceneManager::IsRegistered(std::string_view name) const {
    return std::any_of(builders_.begin(), builders_.end(), [&](auto& e) { return e.first == name; });
}

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    QB_ASSERT_MAIN_THREAD(engine_);
    if (!IsRegistered(name)) {
        Log().Write(LogType::Error, "LoadScene: no scene named '" + std::string(name) + "'");
        return false;
    }
    pending_.push_back({Pending::Load, std::string(name), mode, nullptr});
    return true;
}

AsyncOperationPtr SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    if (!LoadScene(name, mode)) return nullptr;
    auto op = std::make_shared<SceneOperation>();
    // LoadScene has just appended its entry, so the back of pending_ is the request this operation
    // belongs to.
    pending_.back().op = op;
    return op;
}

bool SceneManager::UnloadScene(std::string_view name) {
    QB_ASSERT_MAIN_THREAD(engine_);
    Scene* s = GetSceneByName(name);
    if (!s || s->kept_) return false;
    pending_.push_back({Pending::Unload, std::string(name), LoadSceneMode::Additive, nullptr});
    return true;
}

Scene& SceneManager::ActiveScene() const { return active_ ? *active_ : *kept_; }

bool SceneManager::SetActiveScene(std::string_view name) {
    Scene* s = GetSceneByName(name);
    if (!s || s->kept_) return false;
    active_ = s;
    return true;
}

// Searches from the newest scene, so when a name is loaded twice the later one is found, and
// unloading that name removes the later one first.
Scene* SceneManager::GetSceneByName(std::string_view name) const {
    for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it)
        if ((*it)->name_ == name) return it->get();
    return nullptr;
}

std::vector<Scene*> SceneManager::LoadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_)
        if (!s->kept_) out.push_back(s.get());
    return out;
}

std::size_t SceneManager::SceneCount() const { return scenes_.size() - 1; }

void SceneManager::ApplyPending() {
    std::vector<Pending> batch;
    // Requests made by builders or handlers during this pass land in the emptied pending_ and wait
    // for the next call.
    batch.swap(pending_);
    for (auto& p : batch) {
        if (p.kind == Pending::Load) {
            DoLoad(p);
        } else if (Scene* s = GetSceneByName(p.name); s && !s->kept_) {
            DoUnload(*s);
            if (LoadedScenes().empty()) active_ = &NewScene("Untitled");
        }
        if (p.op) static_cast<SceneOperation&>(*p.op).Done();
    }
}

void SceneManager::DoLoad(const Pending& p) {
    // A copy, so a builder that registers scenes while it runs cannot replace or move the function
    // being executed.
    Builder builder;
    for (auto& [n, b] : builders_)
        if (n == p.name) builder = b;
    if (p.mode == LoadSceneMode::Single) {
        // LoadedScenes returns its own vector, so DoUnload can erase from scenes_ during the loop.
        for (Scene* s : LoadedScenes()) DoUnload(*s);
    }
    Scene& scene = NewScene(p.name);
    active_ = &scene;
    Scene* previous = engine_.BuildingScene();
    engine_.SetBuildingScene(&scene);
    {
        // The scene comes alive only once it is fully built: Awake runs afterwards, in order.
        Engine::AwakeDeferral defer(engine_);
        try {
            // An exception caught here is logged but does not cancel the load: the scene stays in
            // the list with what was built, and the loaded handlers still run.
            if (builder) builder(engine_, scene);
        } catch (const std::exception& e) {
            Log().Write(LogType::Exception, "LoadScene '" + p.name + "': " + e.what());
        }
        engine_.SetBuildingScene(previous);
    }
    for (auto& cb : loadedHandlers_) cb(scene);
}

void SceneManager::DoUnload(Scene& scene) {
    engine_.DestroySceneContents(scene);
    scene.loaded_ = false;
    // Handlers run while the scene is still in scenes_, with IsLoaded already false.
    for (auto& cb : unloadedHandlers_) cb(scene);
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == &scene; });
    // Holds the scene until the function returns, because the reference is still compared with
    // active_ after the erase.
    std::unique_ptr<Scene> keep;
    if (it != scenes_.end()) {
        keep = std::move(*it);
        scenes_.erase(it);
    }
    if (active_ == &scene) {
        auto loaded = LoadedScenes();
        active_ = loaded.empty() ? nullptr : loaded.back();
    }
}

void SceneManager::UnloadAllForShutdown() {
    // Scenes in reverse load order, the kept scene last.
    auto loaded = LoadedScenes();
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) engine_.DestroySceneContents(**it);
    engine_.DestroySceneContents(*kept_);
}

}  // namespace engine
