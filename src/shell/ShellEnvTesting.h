// Test hooks for the interim ShellEnv (process state instead of the engine).
#pragma once

#include <cstdint>
#include <string>

#include "shell/ShellEnv.h"

namespace AppFramework::ShellEnvTesting {
void SetPlatform(RuntimePlatform p);
void SetFolders(const AppFolders& f);
void SetReachability(NetReachability r);
void SetSceneName(const std::string& n);
void SetUtcNowMicros(int64_t us);
void ClearStore();
}  // namespace AppFramework::ShellEnvTesting
