// The player's command line and configuration file.
#include "PlayerOptions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using player::ParseCommandLine;

namespace {
// ParseCommandLine takes the whole argument vector with the program in slot 0, so this puts a name
// there and lets the tests list real options only. The list is taken by value, so the insertion
// leaves the caller's copy alone.
player::ParseResult Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "quorbel");
    return ParseCommandLine(args);
}
}  // namespace

TEST(PlayerOptions, GoodCommandLines) {
    // Both spellings are mixed on purpose, "--name value" and "--name=value", and the platform is
    // in lower case, so its name has to match regardless of case. "/p d" shows that a path with a
    // space stays one argument.
    auto r = Parse({"--frames", "120", "--seconds=2.5", "--platform", "windowsplayer", "--fps", "30", "--screen",
                    "800x600", "--persistent-data", "/p d", "--data=/d", "--streaming-assets", "/s", "--settings",
                    "/p d/s.db", "--quiet"});
    ASSERT_EQ(r.error, "");
    const auto& o = r.options;
    EXPECT_EQ(o.frames, 120);
    // Seconds is an optional value; dereferencing it is valid here because the command line sets
    // it.
    EXPECT_DOUBLE_EQ(*o.seconds, 2.5);
    EXPECT_EQ(o.platform, engine::RuntimePlatform::WindowsPlayer);
    EXPECT_EQ(o.targetFrameRate, 30);
    EXPECT_EQ(o.screenWidth, 800);
    EXPECT_EQ(o.screenHeight, 600);
    EXPECT_EQ(o.persistentDataPath, "/p d");
    EXPECT_EQ(o.dataPath, "/d");
    EXPECT_TRUE(o.quiet);
    auto e = player::ToEngineOptions(o, "/opt/q");
    EXPECT_EQ(e.application.platform, engine::RuntimePlatform::WindowsPlayer);
    EXPECT_EQ(e.settingsPath, "/p d/s.db");
    EXPECT_EQ(e.application.streamingAssetsPath, "/s");
    EXPECT_EQ(e.targetFrameRate, 30);
    EXPECT_FALSE(e.consoleLog);
}

TEST(PlayerOptions, DefaultsAreAndroidAtSixtyFramesWithSettingsInThePersistentFolder) {
    auto r = Parse({"--persistent-data", "/home/u/pd"});
    ASSERT_EQ(r.error, "");
    auto e = player::ToEngineOptions(r.options, "/opt/q/bin");
    EXPECT_EQ(e.application.platform, engine::RuntimePlatform::Android);
    EXPECT_EQ(e.targetFrameRate, 60);
    EXPECT_EQ(e.settingsPath, "/home/u/pd/settings.sqlite3");
    // With no --data, the folder is derived from the second argument of ToEngineOptions:
    // "/opt/q/bin" gives "/opt/q/bin/quorbel_Data".
    EXPECT_EQ(e.application.dataPath, "/opt/q/bin/quorbel_Data");
    EXPECT_TRUE(e.consoleLog);
}

TEST(PlayerOptions, BadCommandLinesAreErrorsNotCrashes) {
    // Each case pairs arguments with a fragment of the expected message. "12x" must fail as a
    // whole instead of being read as 12, "1e999" overflows a double, "0x10" is a width of zero,
    // and the twenty digits exceed 64 bits.
    struct Case {
        std::vector<std::string> args;
        const char* contains;
    } cases[] = {
        {{"--frames"}, "needs a value"},
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--seconds", "nan"}, "--seconds"},
        {{"--seconds", "1e999"}, "--seconds"},
        {{"--platform", "Amiga"}, "unknown platform"},
        {{"--screen", "800"}, "--screen"},
        {{"--screen", "0x10"}, "--screen"},
        {{"--fps", "99999999999999999999"}, "--fps"},
        {{"--what"}, "unknown option"},
        {{"--config", "/nonexistent/q.json"}, "cannot read"},
    };
    for (const auto& c : cases) {
        auto r = Parse(c.args);
        // An accepted command line fails this check too: its error is empty, so no fragment is
        // found in it.
        EXPECT_NE(r.error.find(c.contains), std::string::npos) << c.args[0] << ": " << r.error;
    }
}

TEST(PlayerOptions, ConfigurationFileWithCommandLineOverrides) {
    auto dir = std::filesystem::temp_directory_path() / ("player_cfg_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = (dir / "q.json").string();
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the player code reads it.
        std::ofstream(file) << R"({"platform": "IPhonePlayer", "folders": {"persistentData": "/cfg/pd", "data": "/cfg/d"},
                                  "targetFrameRate": 24, "screen": {"width": 750, "height": 1334},
                                  "shell": {"anything": "for the layers above"}})";
    }
    auto r = Parse({"--config", file, "--fps", "50"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.platform, engine::RuntimePlatform::IPhonePlayer);
    EXPECT_EQ(r.options.persistentDataPath, "/cfg/pd");
    EXPECT_EQ(r.options.targetFrameRate, 50);  // the command line wins
    EXPECT_EQ(r.options.screenWidth, 750);
    // The raw text is kept along with the parsed values, so a section this parser does not use,
    // such as "shell", still reaches other readers.
    EXPECT_NE(r.options.configText.find("\"shell\""), std::string::npos);

    // Some numbers are picked for how they would wrap: 99999999999 cut to 32 bits is 1215752191, a
    // positive width that a plain sign check would accept, and 18446744073709551615 would become
    // -1 as a signed 64-bit value. 10001 is the first rate above the limit.
    struct Bad {
        const char* text;
        const char* contains;
    } bad[] = {
        {"[1,2]", "not a JSON object"},
        {"{\"platform\": 3}", "platform"},
        {"{\"folders\": {\"data\": 1}}", "data"},
        {"{\"screen\": {\"width\": -1, \"height\": 5}}", "screen"},
        {"{\"targetFrameRate\": \"fast\"}", "targetFrameRate"},
        // out of range, and too large for an int (it used to wrap into range)
        {"{\"targetFrameRate\": -5}", "targetFrameRate\" must be an integer from 0 to 10000"},
        {"{\"targetFrameRate\": 99999999999}", "targetFrameRate\" must be an integer from 0 to 10000"},
        {"{\"targetFrameRate\": 18446744073709551615}", "targetFrameRate"},
        {"{\"targetFrameRate\": 10001}", "targetFrameRate"},
        {"{\"screen\": {\"width\": 99999999999, \"height\": 5}}", "screen"},
        {"{not json", "not a JSON object"},
    };
    for (const auto& b : bad) {
        // Fresh options for each text, so nothing applied by one case can leak into the next.
        player::PlayerOptions o;
        EXPECT_NE(player::ApplyConfigText(b.text, o).find(b.contains), std::string::npos) << b.text;
    }
    // Through the command line the error names the file and the key.
    { std::ofstream(file) << R"({"targetFrameRate": -5})"; }
    auto refused = Parse({"--config", file});
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the message begins with the file name followed by the key.
    EXPECT_EQ(refused.error.rfind(file + ": \"targetFrameRate\"", 0), 0u) << refused.error;
    std::filesystem::remove_all(dir);
}
