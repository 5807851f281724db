// Player: the executable's main loop. Parses the command line, creates the engine, runs the boot
// (the first objects of the run), then frames until a limit, quit or SIGINT/SIGTERM, and shuts
// the engine down (every object destroyed with its destroy events).
#pragma once

#include <functional>
#include <string>

#include "PlayerOptions.h"
#include "engine/core/Engine.h"

namespace player {

// What the player does once the engine exists, before the first frame. The default creates a
// "Player" object with a frame meter. The boot of the system replaces it.
using BootFn = std::function<void(engine::Engine&, const PlayerOptions&)>;
void SetBoot(BootFn boot);
void DefaultBoot(engine::Engine& engine, const PlayerOptions& options);

// Exit codes of a run whose scripts would not stop: interrupted by the player (the run then
// shut down cleanly), and stuck even after the interrupt (the process left without shutdown).
inline constexpr int kInterruptedExitCode = 3;
inline constexpr int kStuckExitCode = 4;

// Returns the process exit code: 0 after a clean run, 2 for a command-line error (a bad option,
// an --exec file or --test folder that cannot be read). --test runs the test runner instead.
int RunPlayer(int argc, char** argv);

// Lets the boot decide the exit code once the run has ended (before the engine shuts down):
// called with the code the run would return.
using ExitCodeFn = std::function<int(int)>;
void SetExitCodeFilter(ExitCodeFn filter);

std::string ExecutableDir();

// Writes the script API files of --api-annotations / --api-reference; returns the exit code.
// The executable sets it (it is the one that links every binding).
using ApiExportFn = std::function<int(const PlayerOptions&)>;
void SetApiExport(ApiExportFn fn);
// The running executable's full path (/proc/self/exe).
std::string ExecutablePath();

}  // namespace player
