// The session's mix of a scripted run, listened to: the real player with --exec, --virtual-clock
// and --audio-out. The script plays over the boot music two effects (a clip it loaded and one by
// path), mutes and unmutes, and prints the times; tests/app/python/session_wav.py reads the WAV
// with Python's wave module and checks its length, the level of each section against the source
// clips, each effect alone (the music loops exactly, so a period earlier is the music without
// it) and exact silence while muted.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& cmd, int* code) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return out;
}

constexpr const char* kScript = R"(
local T = require("quorbel.test")
local mm = AppFramework.Manager.MusicManager.GetMusicManager()
T.ok(mm:isPlaying(), "the boot music plays")
local function mark(name) print(string.format("MARK %s=%.6f", name, Time.unscaledTime)) end
T.seconds(2.5)                       -- more than one loop of the music alone
local clip = mm:LoadAudioClip("Audio/Sound/click")
T.eq(clip.name, "click", "the clip's name")
mark("effects")
T.ok(mm:PlayAssetAudio(clip), "an effect object")
T.seconds(0.5)
mark("effect2")
mm:Play("Audio/Sound/click")
T.seconds(0.5)
mark("mute")
mm:SetPlaySM(false, false)
T.seconds(1)
mark("unmute")
mm:SetPlaySM(true, true)
T.seconds(1)
mark("end")
)";

TEST(ScriptedAudioTest, TheSessionMixOfAScriptedRunSoundsAsTheScriptPlayedIt) {
    const char* src = std::getenv("QB_SOURCE_DIR");
    const char* bin = std::getenv("QB_BINARY_DIR");
    const std::string source = src ? src : ".";
    const fs::path dir = fs::temp_directory_path() / ("qb_scripted_audio_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "off.json") << R"({"AppConst": {"UpdateMode": false}})";
    std::ofstream(dir / "check.lua") << kScript;
    const std::string wav = (dir / "session.wav").string();
    int code = -1;
    const std::string out = Shell(std::string(bin ? bin : ".") + "/bin/quorbel --persistent-data '" + (dir / "pd").string() +
                                    "' --config '" + (dir / "off.json").string() + "' --virtual-clock --quiet --audio-out '" +
                                    wav + "' --exec '" + (dir / "check.lua").string() + "' 2>&1",
                                &code);
    ASSERT_EQ(code, 0) << out;
    std::string marks;
    const std::regex mark("MARK (\\w+=[0-9.]+)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), mark); it != std::sregex_iterator(); ++it)
        marks += " " + (*it)[1].str();
    ASSERT_NE(marks.find("end="), std::string::npos) << out;
    const std::string audio = source + "/content/builtin/Audio/";
    const std::string analysis = Shell("python3 '" + source + "/tests/app/python/session_wav.py' '" + wav + "' '" + audio +
                                         "BGM/music_loading.wav' '" + audio + "Sound/click.wav' 0.8" + marks + " 2>&1",
                                     &code);
    EXPECT_EQ(code, 0) << analysis;
    fs::remove_all(dir);
}

}  // namespace
