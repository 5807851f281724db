// ScriptExec: the player's "--exec FILE.lua". Once the scripts have been handed over it runs FILE
// in the booted VM as a coroutine, resumed once per frame (in Update) until it returns or raises:
// a plain coroutine.yield() waits for the next frame, and the test module "quorbel.test" builds
// its waits, input and assertions on that. The verdict becomes the exit code: 0 when the file
// returns nothing or any value but false, 1 (with the error and its traceback on stderr) when it
// raises, returns false or cannot be read. A run that ends first (frame or time limit, a stop
// signal) is a failure too: Unfinished() says where the script was waiting. Main thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace AppFramework {

class ScriptExec : public engine::Behaviour {
public:
    std::string file;

    // What happened (for tests): -1 not finished yet, else the exit code chosen.
    int Result() const { return result_; }
    const std::string& Error() const { return error_; }
    // True once the file runs (its coroutine exists), whether or not it has finished.
    bool Started() const { return started_; }

    // Starts the file if the scripts are up, else does nothing; true once it has started (or
    // failed for good).
    bool TryRun();
    // Resumes the script's coroutine for this frame (starting it first when it can).
    void Step();

    // Why the run ended without a verdict, for the exit line: not started, or the script's
    // traceback where it waits. Call before the engine shuts down.
    std::string Unfinished();

    void Update() override;
    void OnDestroy() override;

private:
    void Finish(int code, const std::string& error);
    int result_ = -1;
    bool started_ = false;
    std::string error_;
};

}  // namespace AppFramework
