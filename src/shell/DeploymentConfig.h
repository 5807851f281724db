// DeploymentConfig: reads the deployment settings (server addresses and the few AppConst
// switches a deployment may set) from a JSON configuration file and applies them to AppConst.
// The values are deployment data: they are never logged. Main thread, before the boot.
#pragma once

#include <string>

namespace AppFramework {

struct ConfigResult {
    bool ok = true;
    std::string error;  // names the file and the problem; never quotes a value
};

namespace DeploymentConfig {

// Applies the application's settings from a JSON configuration text shared with the player:
// top-level keys that name a setting (see docs/configuration.md), and every key of the
// "AppConst" object, where an unknown key is an error. Values must have their setting's type.
// Other top-level keys belong to the player and are left alone. On any error nothing is applied.
ConfigResult ApplyText(const std::string& jsonText, const std::string& sourceName);
// Reads the file and applies it. A missing file is an error.
ConfigResult ApplyFile(const std::string& path);

}  // namespace DeploymentConfig
}  // namespace AppFramework
