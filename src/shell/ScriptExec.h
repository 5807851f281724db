// ScriptExec: runs one Lua file in the booted VM once the scripts have been handed over, then
// ends the run: exit code 0 when the file returns nothing or any value but false, 1 (with the
// error and its traceback on stderr) when it raises, returns false, cannot be read, or the
// hand-over never happens before the run ends. The player's "--exec FILE.lua".
// Main thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace AppFramework {

class ScriptExec : public engine::Behaviour {
public:
    std::string file;

    // What happened (for tests): -1 not run yet, else the exit code chosen.
    int Result() const { return result_; }
    const std::string& Error() const { return error_; }

    // Runs the file now if the scripts are up; true when it ran (or failed for good).
    bool TryRun();

    void Update() override;
    void OnDestroy() override;

private:
    void Finish(int code, const std::string& error);
    int result_ = -1;
    std::string error_;
};

}  // namespace AppFramework
