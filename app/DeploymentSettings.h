// DeploymentSettings: the settings a deployment shares with its game servers, loaded once at
// start from the files the player configuration names: "cipherFile" (the packet cipher's fixed
// values, docs/cipher.md) and "protocolFile" (gateway address and game codes,
// docs/protocol-codec.md), and "linkServers", the link manager's initial address table
// (docs/game-server-link.md). Relative paths are taken from the configuration file's folder.
// Values are never logged; errors name the file and the fault. Main thread, before the boot.
#pragma once

#include <string>

#include "PlayerOptions.h"

namespace player {

struct DeploymentSettingsResult {
    std::string error;       // empty on success; names the file
    bool cipherLoaded = false;
    bool protocolLoaded = false;
    int linkServers = 0;     // address records seeded into the link manager
};

// Reads the two keys from the configuration text and installs what they name. A key that is
// absent leaves that part as it is (no cipher installed: game-server links refuse to start).
DeploymentSettingsResult LoadDeploymentSettings(const PlayerOptions& options);

}  // namespace player
