/*
 * Registers the platform's manager and scene components, then prepares a recorder and makes it the
 * current native bridge.
 */
#include "platform/PlatformInstall.h"

#include "engine/content/ComponentRegistry.h"
#include "platform/BarcodeRenderer.h"
#include "platform/CallApp.h"
#include "platform/GmManager.h"
#include "platform/NativeRecorder.h"
#include "platform/SDKManager.h"
#include "shell/BootHooks.h"

namespace platform {

std::string Install(const PlatformOptions& options) {
    AppFramework::BootHooks::UseManager<SDKManager>("SDKManager");
    RegisterPlatformComponents(engine::content::ComponentRegistry::Global());
    auto recorder = std::make_shared<NativeRecorder>();
    if (!options.nativeJournal.empty() && !recorder->SetJournal(options.nativeJournal))
        return options.nativeJournal + ": cannot be opened for writing";
    if (!options.nativeScript.empty()) {
        std::string error;
        if (!recorder->LoadScript(options.nativeScript, &error)) return error;
    }
    // Reached only when the journal and the script were usable; after an earlier return the former
    // bridge stays, though the manager and components are already registered.
    NativeBridge::SetCurrent(recorder);
    return {};
}

void RegisterPlatformComponents(engine::content::ComponentRegistry& registry) {
    // Registers only when the name is free, so a second call adds nothing and a type registered
    // earlier under that name is kept.
    if (registry.Find("GmManager") == nullptr) registry.Register<GmManager>("GmManager");
    if (registry.Find("CallApp") == nullptr) registry.Register<CallApp>("CallApp");
    if (registry.Find("BarcodeRenderer") == nullptr) registry.Register<BarcodeRenderer>("BarcodeRenderer");
}

}  // namespace platform
