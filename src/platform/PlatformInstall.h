// PlatformInstall: plugs the platform services into the boot: the SDK facade as the manager
// "SDKManager", the content types scenes may carry ("GmManager", "CallApp", "BarcodeRenderer"),
// and the desktop native side (the recorder, with an optional journal file and answer script).
// Main thread, before the first scene opens.
#pragma once

#include <string>

namespace engine::content {
class ComponentRegistry;
}

namespace platform {

struct PlatformOptions {
    std::string nativeJournal;  // JSON-lines journal of every native call; empty: none
    std::string nativeScript;   // answers of the desktop native side; empty: none
};

// Returns "" or a message naming the file that could not be used.
std::string Install(const PlatformOptions& options = {});
void RegisterPlatformComponents(engine::content::ComponentRegistry& registry);

}  // namespace platform
