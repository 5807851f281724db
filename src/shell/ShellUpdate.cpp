/*
 * Connects the content updater to the shell through a set of callbacks, so the update code asks
 * for settings, stored strings, folders and the manifest hand-over instead of reaching for them
 * itself. InstallUpdate only registers the worker job and sets two hooks; the work begins when the
 * update starter runs with the root behaviour. That hook attaches a holder component, creates the
 * HTTP client and then the driver that borrows it, and runs the first step. UpdateDriverOf later
 * finds the driver through the same component.
 */
#include "shell/ShellUpdate.h"

#include "engine/content/BuiltinResources.h"
#include "engine/core/Engine.h"
#include "engine/http/HttpClient.h"
#include "framework/Facade.h"
#include "framework/ThreadManager.h"
#include "shell/AppConst.h"
#include "shell/BootHooks.h"
#include "shell/GameManager.h"
#include "shell/ShellEnv.h"
#include "shell/ShellResources.h"
#include "shell/Util.h"
#include "update/AppView.h"
#include "update/UpdateDownloadJob.h"
#include "update/UpdateDriver.h"

namespace AppFramework {
namespace {

// The driver and the HTTP client live on the root object, in this component added just
// before the update starts; reverse teardown ends them before the root behaviour.
class UpdateHolder : public engine::Behaviour {
public:
    std::unique_ptr<engine::http::HttpClient> http;
    std::unique_ptr<update::UpdateDriver> driver;
    void OnDestroy() override {
        // The driver goes first because its environment holds a raw pointer to the client.
        driver.reset();
        http.reset();
    }
};

update::UpdateEnv MakeEnv(Manager::GameManager& root, engine::http::HttpClient* http) {
    update::UpdateEnv env;
    engine::Engine& eng = root.GetEngine();
    env.http = http;
    env.send = [](const std::string& name, MessageBody body) {
        Facade::Instance().SendMessageCommand(name, std::move(body));
    };
    // A handle instead of a reference, so a late startScripts call does nothing once the root
    // behaviour is gone.
    engine::Handle<Manager::GameManager> self(&root);
    env.startScripts = [self] {
        if (auto* gm = self.Get()) gm->StartScripts();
    };
    env.scriptsStarted = [] { return LuaBehaviour::initialize; };
    // Missing built-in resources and a missing "version" asset both read as nullopt.
    env.versionResource = [&eng]() -> std::optional<std::string> {
        auto* res = engine::content::BuiltinResources::Of(eng);
        if (res == nullptr) return std::nullopt;
        auto text = res->LoadTextAsset("version");
        if (!text) return std::nullopt;
        return text->Text();
    };
    env.manifestLoaded = [](const engine::assets::BundleManifestPtr& m) { HandManifestToResources(m); };
    env.hotDataPath = [] { return Util::HotDataPath(); };
    env.appContentPath = [] { return Util::AppContentPath(false); };
    // Util builds the stored key with AppConst::UserId, so this value is kept per user.
    env.getStreamAssetMd5 = [] { return Util::GetString("StreamAssetMd5"); };
    env.setStreamAssetMd5 = [](const std::string& v) { Util::SetString("StreamAssetMd5", v); };
    // The settings are functions, so each call reads the current value; platform, curTime and
    // threadManager below are taken once, here.
    env.updateMode = [] { return AppConst::UpdateMode; };
    env.hotfileUrl = [] { return AppConst::hotfileUrl; };
    env.appName = [] { return AppConst::AppName; };
    env.webUrl = [] { return AppConst::WebUrl(); };
    env.language = [] { return AppConst::curHotLanuageFolder(); };
    env.setCheckType = [](std::int32_t v) { AppConst::checkType = v; };
    env.platform = update::PlatformFolder(eng.GetApplication().Platform());
    env.curTime = root.curTime;
    env.threadManager = Facade::Instance().Managers().GetManager<Manager::ThreadManager>("ThreadManager");
    return env;
}

}  // namespace

void InstallUpdate(engine::Engine& engine) {
    update::RegisterUpdateDownloadJob(engine.GetClock());
    BootHooks::SetProgressViewAdder([](engine::SceneObject& gg) { gg.AddComponent<update::AppView>(); });
    BootHooks::SetUpdateStarter([](Manager::GameManager& root) {
        auto& holder = root.GetSceneObject().AddComponent<UpdateHolder>();
        holder.http = std::make_unique<engine::http::HttpClient>(root.GetEngine().MainQueue());
        // Both objects are stored in the holder before the first step runs, so UpdateDriverOf
        // already returns the driver during that step.
        holder.driver = std::make_unique<update::UpdateDriver>(root, MakeEnv(root, holder.http.get()));
        holder.driver->OnUpdateResource();  // step 0 hands over at once when UpdateMode is off
    });
}

update::UpdateDriver* UpdateDriverOf(Manager::GameManager& root) {
    auto* holder = root.GetSceneObject().GetComponent<UpdateHolder>();
    return holder ? holder->driver.get() : nullptr;
}

}  // namespace AppFramework
