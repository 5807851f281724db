/*
 * Runs the boot sequence of the first scene. Repair comes before the facade starts, so the
 * managers never start on hot data that is about to be deleted.
 */
#include "shell/GlobalGenerator.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Engine.h"
#include "shell/AppConst.h"
#include "shell/BootHooks.h"
#include "shell/ShellEnv.h"
#include "shell/StartUpCommand.h"
#include "shell/Util.h"

namespace AppFramework {

// The stored request is reset last, so a boot cut off halfway through the deletion repeats the
// repair next time.
void GlobalGenerator::ApplyRepairRequest() {
    if (Util::GetInt("fixGame") != 1) return;
    const std::filesystem::path hot = std::filesystem::u8path(Util::HotDataPath());
    std::error_code ec;
    if (std::filesystem::exists(hot, ec)) {
        std::filesystem::remove_all(hot, ec);
        if (ec) ShellEnv::LogError("GlobalGenerator: could not delete the hot data folder: " + ec.message());
    }
    if (auto clear = BootHooks::GetBundleCacheClearer()) clear();
    Util::SetString("StreamAssetMd5", "");
    Util::SetInt("fixGame", 0);
}

// Can only switch protection off: serverType 1 clears the flag, any other value leaves it as
// configured.
void GlobalGenerator::ApplyNetworkProtectionSwitch() {
    if (AppConst::UseAppvest && Util::GetInt("serverType") == 1) AppConst::UseAppvest = false;
}

void GlobalGenerator::Awake() {
    engine::Engine& eng = GetEngine();
    if (engine::SceneObject* panel = eng.Find("loginPanel")) loginPanel_ = panel->GetHandle();
    ApplyRepairRequest();
    ApplyNetworkProtectionSwitch();
    if (eng.Find("GameManager") != nullptr) return;
    eng.CreateObject("GameManager");
    if (eng.GetApplication().Platform() == engine::RuntimePlatform::WindowsPlayer)
        eng.GetScreen().SetResolution(1334, 750, false);
    // The engine is bound before StartUp because the start-up commands create the managers.
    Facade& facade = AppFacade::Instance();
    facade.Managers().BindEngine(&eng);
    facade.StartUp();
}

}  // namespace AppFramework
