// SystemBoot: the player's boot of the system, run once the engine exists. It applies the
// configuration file's "AppConst" settings, registers the content types, installs the built-in
// resources and the content update, registers the first scene and loads it: the scene's
// "GlobalGenerator" then boots the shell at the next frame start. Bundles opened from then on
// decode templates and audio clips. With --exec it adds the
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

// --api-annotations / --api-reference: opens every binding in a fresh Lua state and writes the
// description the binder keeps of them. 0 when written, 2 when a file cannot be written.
int WriteApiFiles(const PlayerOptions& options);

// Registers the template and audio clip decoders with the process-wide bundle decoder registry
// (against the global component registry), once per process; later calls do nothing.
// SystemBoot calls it.
void RegisterProcessDecoders();

}  // namespace player
