// SystemBoot: the player's boot of the system, run once the engine exists. It applies the
// configuration file's "AppConst" settings, registers the content types, installs the built-in
// resources and the content update, registers the first scene and loads it: the scene's
// "GlobalGenerator" then boots the shell at the next frame start. With --exec it adds the
// ScriptExec runner, whose verdict becomes the exit code. Main thread only.
#pragma once

#include <string>

#include "PlayerOptions.h"
#include "engine/core/Engine.h"

namespace player {

// The folder holding "scenes/" and "builtin/": <data>/content when it exists, else the
// content folder of the source tree the player was built from.
std::string ContentRoot(engine::Engine& engine);

void SystemBoot(engine::Engine& engine, const PlayerOptions& options);

}  // namespace player
