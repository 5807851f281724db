// The script test module "quorbel.test": waits over frames and game time, pointer and key input
// injected into the engine's input, and assertions whose failures name the values. Installed
// into the host by the player's --exec runner (tests and checks only; game scripts never see it
// unless they run under --exec). Documented in docs/script-tests.md. Main thread only.
#pragma once

namespace lua {

class LuaHost;

// Makes require("quorbel.test") return the module. Safe to call more than once.
void InstallTestModule(LuaHost& host);

}  // namespace lua
