/*
 * Brings the player up on an existing engine and, as a separate job that needs no engine, writes
 * the description of the Lua API. The boot is a straight run of steps: a failed check calls Refuse
 * and returns, so nothing after it is installed. Settings are applied first, then content types
 * and decoders are registered, then resources and services are installed, and only then is the
 * first scene registered and loaded. A script runner added at the end is shared with the exit code
 * filter through one file-level handle.
 */
#include "SystemBoot.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include "DeploymentSettings.h"
#include "Player.h"
#include "PlayerAudio.h"
#include "diagnostics/DiagnosticsComponents.h"
#include "engine/content/BuiltinResources.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/EngineTypes.h"
#include "engine/content/SceneLoader.h"
#include "engine/log/LogStream.h"
#include "framework/Facade.h"
#include "framework/PanelManager.h"
#include "lua/ApiDescription.h"
#include "lua/LuaHost.h"
#include "net/ServerNet.h"
#include "audio/AudioInstall.h"
#include "platform/PlatformInstall.h"
#include "presentation/PresentationComponents.h"
#include "resources/ResourcesComponents.h"
#include "shell/AppConst.h"
#include "shell/DeploymentConfig.h"
#include "shell/ScriptExec.h"
#include "shell/ShellComponents.h"
#include "shell/ShellEnv.h"
#include "shell/ShellResources.h"
#include "shell/ShellUpdate.h"
#include "script/NetworkManager.h"
#include "shell/BootHooks.h"
#include "shell/Util.h"
#include "ui/UiComponents.h"
#include "update/AppView.h"
#include "update/LoadingTipsRoll.h"
#include "update/TerminalProgress.h"

#ifndef QB_DEFAULT_CONTENT_DIR
#define QB_DEFAULT_CONTENT_DIR ""
#endif

namespace player {
namespace {

constexpr const char* kFirstScene = "Main";

// Set only when a script file was given. The exit code filter reads it when the run ends, and by
// then it may be empty, so Get is checked for null there.
engine::Handle<AppFramework::ScriptExec> g_exec;

// Reports to both stderr and the engine log, then asks the application to quit with code 2. It
// does not stop the caller by itself, so each use in SystemBoot is written as "return
// Refuse(...)".
void Refuse(engine::Engine& e, const std::string& why) {
    std::fprintf(stderr, "quorbel: %s\n", why.c_str());
    engine::Log().Error("quorbel: " + why);
    e.GetApplication().Quit(2);
}

void RegisterContentTypes() {
    auto& reg = engine::content::ComponentRegistry::Global();
    AppFramework::RegisterShellComponents(reg);
    AppUI::RegisterUiComponents(reg);
    presentation::RegisterPresentationComponents(reg);
    GameCore::RegisterResourcesComponents(reg);
    AppFramework::RegisterDiagnosticsComponents(reg);
    // The registry is the global one and outlives a single boot, so the name is looked up first
    // and a second boot in the same process does not register it again.
    if (reg.Find("LoadingTipsRoll") == nullptr) {
        reg.Register<update::LoadingTipsRoll>("LoadingTipsRoll")
            .Field("tips", &update::LoadingTipsRoll::tips)
            .Field("time", &update::LoadingTipsRoll::time);
    }
}

}  // namespace

// Writes the annotations first and the reference only if its path was given. A failure of the
// second file still returns 2 and leaves the first one on disk.
int WriteApiFiles(const PlayerOptions& o) {
    lua::LuaHost host;
    host.OpenBindings();
    const lua::ApiDescription api = lua::DescribeApi(host.L());
    auto write = [](const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        // Buffered text may reach the disk only here, so the flush has to come before the stream
        // test. That one test also catches a file that could not be opened.
        out.flush();
        if (!out) {
            std::fprintf(stderr, "quorbel: cannot write \"%s\"\n", path.c_str());
            return false;
        }
        return true;
    };
    if (!write(o.apiAnnotations, lua::WriteLuaAnnotations(api))) return 2;
    if (!o.apiReference.empty() && !write(o.apiReference, lua::WriteMarkdownReference(api))) return 2;
    std::printf("quorbel: %zu classes, %zu enumerations, %zu functions written to %s\n", api.classes.size(), api.enums.size(),
                api.functions.size(), o.apiAnnotations.c_str());
    return 0;
}

void RegisterProcessDecoders() {
    // The process-wide registry outlives every engine of the process, and bundles on any thread
    // read it, so the decoders go in once, before the first bundle can open.
    static std::once_flag once;
    std::call_once(once, [] { engine::content::RegisterContentDecoders(engine::assets::AssetDecoderRegistry::Default()); });
}

// With a data path of /opt/p the result is /opt/p/content, but only if /opt/p/content/scenes is a
// folder. The error_code overload turns an unreadable path into "not there" instead of an
// exception.
std::string ContentRoot(engine::Engine& engine) {
    std::error_code ec;
    const std::string installed = engine.GetApplication().DataPath() + "/content";
    if (std::filesystem::is_directory(installed + "/scenes", ec)) return installed;
    return QB_DEFAULT_CONTENT_DIR;
}

void SystemBoot(engine::Engine& e, const PlayerOptions& o) {
    using namespace AppFramework;
    DefaultBoot(e, o);  // the frame meter: first-frame and frame-count lines
    if (const std::string audio = ApplyAudioOptions(e, o); !audio.empty()) return Refuse(e, "audio: " + audio);
    Facade::Instance().Managers().BindEngine(&e);
    // The defaults go in before the configuration text, so a key the text leaves out has its
    // default and not a value left by an earlier boot.
    AppConst::ResetToDefaults();
    if (!o.configText.empty()) {
        // The second argument names the source of the text; "configuration" is used when the text
        // came without a path.
        const auto r = DeploymentConfig::ApplyText(o.configText, o.configPath.empty() ? "configuration" : o.configPath);
        if (!r.ok) return Refuse(e, r.error);
    }
    if (const auto d = LoadDeploymentSettings(o); !d.error.empty()) return Refuse(e, d.error);

    RegisterContentTypes();
    RegisterProcessDecoders();  // bundles decode templates and audio clips from here on
    const std::string content = ContentRoot(e);
    // Checked before any path is built from it: with an empty root the joins below would point at
    // /builtin and /scenes.
    if (content.empty()) return Refuse(e, "no content folder (looked in " + e.GetApplication().DataPath() + "/content)");
    engine::content::BuiltinResources::Install(e, content + "/builtin");
    // Panel templates from the built-in resources until a resource manager supplies them.
    engine::Engine* eng = &e;
    // The source keeps a plain pointer to the engine, so it must not be called after that engine
    // is gone. Without built-in resources on the engine it yields a null template.
    Manager::PanelManager::SetTemplateSource([eng](const std::string& name) -> std::shared_ptr<engine::content::Template> {
        auto* res = engine::content::BuiltinResources::Of(*eng);
        return res ? res->LoadTemplateAsset(name) : nullptr;
    });
    InstallResources();
    InstallUpdate(e);
    InstallAudio();
    const std::string nativeError = platform::Install({o.nativeJournal, o.nativeScript});
    if (!nativeError.empty()) return Refuse(e, "the desktop native side cannot start: " + nativeError);
    BootHooks::UseManager<Manager::NetworkManager>("NetworkManager");
    Manager::NetworkManager::SetDataPathProvider([] { return Util::DataPath(); });
    // Reads AppConst each time it is called, not once here, so an address changed after the boot
    // is still picked up.
    SocketClient::SetConfiguredAddress([] { return SocketClient::Address{AppConst::SocketAddress, AppConst::SocketPort}; });
    if (!o.quiet) update::AppView::SetTerminal(std::make_shared<update::TerminalProgress>(stdout));

    const std::string err = engine::content::RegisterSceneFile(e, content + "/scenes/" + kFirstScene + ".scene.json");
    if (!err.empty()) return Refuse(e, "the first scene cannot be used: " + err);
    e.Scenes().LoadScene(kFirstScene);

    // The link manager lives on its own object that survives scene changes.
    e.CreateObject("ServerNet").AddComponent<net::ServerNet>();

    if (!o.execFile.empty()) {
        auto& obj = e.CreateObject("ScriptExec");
        // The runner has to outlast scene changes because its result is read when the run ends.
        e.DontDestroyOnLoad(obj);
        auto& exec = obj.AddComponent<ScriptExec>();
        exec.file = o.execFile;
        g_exec = engine::Handle<ScriptExec>(&exec);
        // Decides the exit code of a scripted run. A missing runner or a negative result (scripts
        // not finished) gives 1, whatever code was passed in. Otherwise 2 is kept, and any other
        // code is replaced by the script result: code 0 with result 3 gives 3, code 2 with result
        // 0 gives 2.
        SetExitCodeFilter([](int code) {
            ScriptExec* x = g_exec.Get();
            if (x == nullptr) {
                std::fprintf(stderr, "quorbel: --exec: the scripts were not started before the run ended\n");
                return 1;
            }
            if (x->Result() < 0) {
                std::fprintf(stderr, "quorbel: --exec: %s\n", x->Unfinished().c_str());
                return 1;
            }
            return code == 2 ? code : x->Result();
        });
    }
}

}  // namespace player
