// PlayerOptions: the player's command line and configuration file, turned into engine options.
// Parsing never exits or throws: errors come back as text for the caller to print.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace player {

struct PlayerOptions {
    std::optional<long long> frames;
    std::optional<double> seconds;
    bool help = false;
    bool version = false;
    bool quiet = false;
    std::string configPath;
    std::string configText;  // the configuration file as read, for the layers above the engine
    std::optional<engine::RuntimePlatform> platform;
    std::string persistentDataPath, dataPath, streamingAssetsPath;
    std::string settingsPath;
    std::optional<int> targetFrameRate;
    std::optional<int> screenWidth, screenHeight;
    std::optional<bool> openUrlsWithSystem;
    std::string deviceId;
    // --exec FILE.lua: run after the hand-over in the booted VM, as a coroutine across frames;
    // its verdict is the exit code.
    std::string execFile;
    // Desktop native side: --native-journal FILE (every native call, one JSON object a line) and
    // --native-script FILE (its scripted answers and messages).
    std::string nativeJournal, nativeScript;
    // Audio output: --audio-out FILE.wav records the session's mix; --audio device plays it on
    // the sound device (null output when none); --audio null (default) mixes nothing.
    std::string audioOut;
    std::string audioMode;
    // --test FOLDER: every *_test.lua below FOLDER, each in its own freshly booted player.
    std::string testFolder;
    // --log-level: the lowest level the log echo shows (script output is not affected).
    std::optional<engine::LogType> logLevel;
    // --virtual-clock: time moves 1/fps per frame and frames run back to back.
    bool virtualClock = false;
    // --api-annotations FILE [--api-reference FILE.md]: write the script API and exit.
    std::string apiAnnotations, apiReference;
};

struct ParseResult {
    PlayerOptions options;
    std::string error;  // empty on success
};

// argv[0] is skipped. Reads the configuration file when --config is given; command-line values
// win over the file's.
ParseResult ParseCommandLine(const std::vector<std::string>& args);
// Applies a configuration document (JSON object; unknown keys are left to other layers).
// Values already set in `o` are kept.
std::string ApplyConfigText(const std::string& text, PlayerOptions& o);

std::string UsageText();

// Engine options for a run: folders default per user (the data folder next to the executable),
// settings in "<persistentDataPath>/settings.sqlite3", 60 frames per second.
engine::EngineOptions ToEngineOptions(const PlayerOptions& o, const std::string& exeDir);

}  // namespace player
