// TestRunner: the player's "--test FOLDER". Runs every *_test.lua below FOLDER (sorted by path),
// each as "--exec FILE" in a freshly started player process on a virtual clock, with the other
// options of the command line, a fresh data folder unless one was given, and a time limit.
// Prints one line per file (the failing ones followed by their output: the error with its
// traceback) and a summary to stdout. Main thread of the parent process; no engine is created.
#pragma once

#include <string>
#include <vector>

#include "PlayerOptions.h"

namespace player {

// Real seconds one test file may take before it is stopped (a script stuck in a loop).
inline constexpr double kTestFileRealTimeout = 120;
// The game-time limit each file gets when the command line sets neither --frames nor --seconds.
inline constexpr double kTestFileDefaultSeconds = 300;

// The command line of the player that runs one file: `args` (argv, argv[0] included) without
// --test, plus --exec FILE, --virtual-clock, --quiet (unless --log-level was given) and the
// default time limit where none was given.
std::vector<std::string> TestFileCommand(const std::vector<std::string>& args, const PlayerOptions& o,
                                         const std::string& file, const std::string& freshDataDir);

// The *_test.lua files below `folder`, sorted; an error text when the folder cannot be read.
std::vector<std::string> FindTestFiles(const std::string& folder, std::string& error);

// Returns the exit code: 0 when every file passed, 1 when one failed, 2 for a bad folder.
int RunTestFolder(const std::vector<std::string>& args, const PlayerOptions& o);

}  // namespace player
