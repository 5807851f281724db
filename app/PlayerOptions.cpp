/*
 * Gathers the run's settings from the arguments and an optional JSON file, then maps them to
 * engine options. ParseCommandLine stores the arguments first and passes the file's text to
 * ApplyConfigText, which fills only fields that are still unset; this order is what lets the
 * command line win. An unset field is an empty optional or an empty text, so defaults must not be
 * written in before ToEngineOptions supplies them. Failures travel as message texts, and an empty
 * text means success.
 */
#include "PlayerOptions.h"

#include <nlohmann/json.hpp>

#include "engine/log/ConsoleSink.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace player {

namespace {

// Bounds both --fps and "targetFrameRate". The --fps error message spells the number out, so it
// has to change together with this constant.
constexpr long long kMaxFrameRate = 10000;

// The whole text must be a number: "12x" stops at the x and is refused, as are an empty text, a
// leading space or plus sign, and a value that does not fit 64 bits.
bool ParseInt(const std::string& s, long long& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// std::from_chars also reads "inf" and "nan", which the isfinite test turns away.
bool ParseDouble(const std::string& s, double& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

}  // namespace

// This text is written by hand and nothing derives it from the parser. A new option needs a line
// here and a branch in ParseCommandLine, and a changed default, such as the 60 in ToEngineOptions,
// must be changed here too.
std::string UsageText() {
    return "Usage: quorbel [options]\n"
           "  --frames N              stop after N frames\n"
           "  --seconds S             stop after S seconds\n"
           "  --config FILE           read settings from a JSON configuration file\n"
           "  --platform NAME         Android (default), IPhonePlayer, WindowsPlayer, WindowsEditor,\n"
           "                          OSXEditor, OSXPlayer, LinuxPlayer, Other\n"
           "  --persistent-data DIR   writable data folder (default ~/.local/share/quorbel/quorbel)\n"
           "  --data DIR              application data folder (default <exe dir>/quorbel_Data)\n"
           "  --streaming-assets DIR  built-in content folder (default <data>/StreamingAssets)\n"
           "  --settings FILE         stored settings database (default <persistent-data>/settings.sqlite3)\n"
           "  --fps N                 target frame rate (default 60; 0 runs frames back to back)\n"
           "  --screen WxH            screen size in pixels (default 1334x750)\n"
           "  --exec FILE.lua         after the hand-over run FILE in the booted VM as a coroutine,\n"
           "                          frame by frame (coroutine.yield() waits a frame); exit 0 when it\n"
           "                          returns nothing or true, 1 (printing the error) when it raises,\n"
           "                          returns false or the run's limit ends it first\n"
           "  --native-journal FILE   append every call to the native side to FILE (JSON lines)\n"
           "  --native-script FILE    answers and messages of the desktop native side (JSON)\n"
           "  --audio-out FILE.wav    write the whole session's audio mix to FILE (16-bit PCM, 48 kHz)\n"
           "  --audio MODE            null (default: nothing is mixed) or device (the sound device;\n"
           "                          null with one warning when there is none)\n"
           "  --test FOLDER           run every *_test.lua below FOLDER, each with --exec in a freshly\n"
           "                          booted player on a virtual clock; one line per file and a\n"
           "                          summary; exit 0 only when all pass (docs/script-tests.md)\n"
           "  --virtual-clock         game time moves 1/fps per frame and frames run back to back\n"
           "  --quiet                 do not echo the log to stderr (what scripts print still shows)\n"
           "  --log-level LEVEL       lowest level the log echo shows: info (default), warning, error\n"
           "  --api-annotations FILE  write the script API as Lua language-server annotations and exit\n"
           "  --api-reference FILE    with --api-annotations: also write the API as a Markdown reference\n"
           "  --version               print the version and exit\n"
           "  --help                  print this text and exit\n"
           "The player exits cleanly on its frame or time limit, on quit, and on SIGINT or SIGTERM.\n"
           "The configuration file's \"AppConst\" object sets the application's settings\n"
           "(docs/configuration.md).\n";
}

// Returns an empty text on success. Keys are applied one after another, so an error in "screen"
// leaves an already accepted "platform" in `o`; use the options only when no error came back.
// Messages don't name the file: ParseCommandLine puts the path in front.
std::string ApplyConfigText(const std::string& text, PlayerOptions& o) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return "the configuration file is not a JSON object";
    // Copies an optional text key into dst. The type is checked even when dst is already set, so a
    // wrong type is reported although the command line overrides the value. An empty dst counts as
    // unset, so "--data=" lets the file's folder through.
    auto str = [&](const nlohmann::json& node, const char* key, std::string& dst) -> std::string {
        if (!node.contains(key)) return {};
        if (!node[key].is_string()) return std::string("\"") + key + "\" must be a text";
        // The contains test above has to come first: operator[] on a const JSON object requires
        // the key to exist.
        if (dst.empty()) dst = node[key].get<std::string>();
        return {};
    };
    std::string err;
    if (j.contains("platform")) {
        if (!j["platform"].is_string()) return "\"platform\" must be a text";
        auto p = engine::ParseRuntimePlatform(j["platform"].get<std::string>());
        if (!p) return "unknown platform \"" + j["platform"].get<std::string>() + "\"";
        // The name was checked before this point, so an unknown platform in the file is an error
        // even when --platform is given.
        if (!o.platform) o.platform = p;
    }
    if (j.contains("folders")) {
        const auto& f = j["folders"];
        if (!f.is_object()) return "\"folders\" must be an object";
        if (!(err = str(f, "persistentData", o.persistentDataPath)).empty()) return err;
        if (!(err = str(f, "data", o.dataPath)).empty()) return err;
        if (!(err = str(f, "streamingAssets", o.streamingAssetsPath)).empty()) return err;
    }
    if (!(err = str(j, "settings", o.settingsPath)).empty()) return err;
    if (!(err = str(j, "deviceId", o.deviceId)).empty()) return err;
    if (j.contains("targetFrameRate")) {
        // Read as a 64-bit number first: a huge value must be refused, not wrapped into range.
        const auto& v = j["targetFrameRate"];
        // Values written with a fraction, such as 60.0, are floats to the JSON library and are
        // refused. Numbers above the signed range are stored as unsigned and change when read as
        // signed (18446744073709551615 reads as -1), hence the separate unsigned comparison.
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > kMaxFrameRate ||
            (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(kMaxFrameRate)))
            return "\"targetFrameRate\" must be an integer from 0 to " + std::to_string(kMaxFrameRate) + " (0: frames back to back)";
        if (!o.targetFrameRate) o.targetFrameRate = static_cast<int>(v.get<long long>());
    }
    if (j.contains("screen")) {
        const auto& s = j["screen"];
        // The order of the tests matters: both keys must be known to exist, and to hold integers,
        // before their values are read.
        if (!s.is_object() || !s.contains("width") || !s.contains("height") || !s["width"].is_number_integer() ||
            !s["height"].is_number_integer() || s["width"].get<long long>() <= 0 || s["height"].get<long long>() <= 0 ||
            s["width"].get<long long>() > 100000 || s["height"].get<long long>() > 100000)
            return "\"screen\" must be {\"width\": W, \"height\": H} with positive sizes";
        // Each side is filled on its own, but --screen sets both at once, so a command-line size
        // is never mixed with the file's.
        if (!o.screenWidth) o.screenWidth = s["width"].get<int>();
        if (!o.screenHeight) o.screenHeight = s["height"].get<int>();
    }
    if (j.contains("openUrlsWithSystem")) {
        if (!j["openUrlsWithSystem"].is_boolean()) return "\"openUrlsWithSystem\" must be true or false";
        // The optional keeps an explicit false apart from "not set".
        if (!o.openUrlsWithSystem) o.openUrlsWithSystem = j["openUrlsWithSystem"].get<bool>();
    }
    return {};
}

// Stops at the first bad argument, with the options before it already stored, so callers must look
// at error first. When an option is repeated the last value wins. The configuration file is read
// after the loop, so the position of --config among the arguments doesn't matter.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    PlayerOptions& o = r.options;
    // Returns a copy of the result with the message set, so a branch can record the error and
    // leave in one statement.
    auto fail = [&](std::string message) {
        r.error = std::move(message);
        return r;
    };
    // Expects that `is` has matched args[i]. "--fps=30" yields "30" and leaves i alone; "--fps 30"
    // moves i onto the value, so the loop then skips it. The next argument is taken whatever it
    // looks like: "--config --quiet" makes "--quiet" the file name. Returns false, with the error
    // set, when nothing follows.
    auto value = [&](std::size_t& i, const std::string& name, std::string& out) -> bool {
        // "--name=value" or "--name value"
        const std::string& a = args[i];
        if (a.size() > name.size() && a[name.size()] == '=') {
            out = a.substr(name.size() + 1);
            return true;
        }
        if (i + 1 >= args.size()) {
            r.error = name + " needs a value";
            return false;
        }
        out = args[++i];
        return true;
    };
    // Matches the bare name or the name followed by '='. A mere prefix is not enough, so
    // "--audio-out=x.wav" doesn't match "--audio" and the branches below can stand in any order.
    auto is = [&](const std::string& a, const char* name) {
        std::string n(name);
        return a == n || (a.size() > n.size() && a.compare(0, n.size(), n) == 0 && a[n.size()] == '=');
    };
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        // Switches without a value are compared whole, so "--quiet=1" ends up as an unknown
        // option.
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (is(a, "--frames")) {
            if (!value(i, "--frames", v)) return r;
            long long n = 0;
            if (!ParseInt(v, n) || n < 0) return fail("--frames needs a whole number >= 0, not \"" + v + "\"");
            // Zero is stored as a real limit, distinct from the empty optional that means no limit
            // was given.
            o.frames = n;
        } else if (is(a, "--seconds")) {
            if (!value(i, "--seconds", v)) return r;
            double s = 0;
            if (!ParseDouble(v, s) || s < 0) return fail("--seconds needs a number >= 0, not \"" + v + "\"");
            o.seconds = s;
        } else if (is(a, "--fps")) {
            if (!value(i, "--fps", v)) return r;
            long long n = 0;
            if (!ParseInt(v, n) || n < 0 || n > kMaxFrameRate) return fail("--fps needs 0..10000, not \"" + v + "\"");
            o.targetFrameRate = static_cast<int>(n);
        } else if (is(a, "--screen")) {
            if (!value(i, "--screen", v)) return r;
            auto x = v.find('x');
            long long w = 0, h = 0;
            // For "1334x750" the x is at 4, giving "1334" and "750". In "800x600x2" the second
            // part is "600x2", which ParseInt refuses. Both sizes are checked as 64-bit numbers
            // before they are narrowed to int.
            if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) || w <= 0 ||
                h <= 0 || w > 100000 || h > 100000)
                return fail("--screen needs WIDTHxHEIGHT, not \"" + v + "\"");
            o.screenWidth = static_cast<int>(w);
            o.screenHeight = static_cast<int>(h);
        } else if (is(a, "--platform")) {
            if (!value(i, "--platform", v)) return r;
            // An unknown name leaves the optional empty, which the next line reports.
            o.platform = engine::ParseRuntimePlatform(v);
            if (!o.platform) return fail("unknown platform \"" + v + "\"");
        } else if (is(a, "--config")) {
            if (!value(i, "--config", o.configPath)) return r;
        } else if (is(a, "--persistent-data")) {
            if (!value(i, "--persistent-data", o.persistentDataPath)) return r;
        } else if (is(a, "--data")) {
            if (!value(i, "--data", o.dataPath)) return r;
        } else if (is(a, "--streaming-assets")) {
            if (!value(i, "--streaming-assets", o.streamingAssetsPath)) return r;
        } else if (is(a, "--settings")) {
            if (!value(i, "--settings", o.settingsPath)) return r;
        } else if (is(a, "--exec")) {
            if (!value(i, "--exec", o.execFile)) return r;
        } else if (is(a, "--audio-out")) {
            if (!value(i, "--audio-out", o.audioOut)) return r;
        } else if (is(a, "--audio")) {
            if (!value(i, "--audio", o.audioMode)) return r;
            // The mode is checked only when the option is given; otherwise audioMode stays empty,
            // which also means that no device is opened.
            if (o.audioMode != "null" && o.audioMode != "device")
                return fail("--audio needs null or device, not \"" + o.audioMode + "\"");
        } else if (is(a, "--native-journal")) {
            if (!value(i, "--native-journal", o.nativeJournal)) return r;
        } else if (is(a, "--native-script")) {
            if (!value(i, "--native-script", o.nativeScript)) return r;
        } else if (is(a, "--test")) {
            if (!value(i, "--test", o.testFolder)) return r;
        } else if (is(a, "--api-annotations")) {
            if (!value(i, "--api-annotations", o.apiAnnotations)) return r;
        } else if (is(a, "--api-reference")) {
            if (!value(i, "--api-reference", o.apiReference)) return r;
        } else if (a == "--virtual-clock") {
            o.virtualClock = true;
        } else if (is(a, "--log-level")) {
            if (!value(i, "--log-level", v)) return r;
            o.logLevel = engine::ConsoleSink::ParseLevel(v);
            if (!o.logLevel) return fail("--log-level needs info, warning or error, not \"" + v + "\"");
        } else {
            r.error = "unknown option \"" + a + "\" (see --help)";
            return r;
        }
    }
    // Checks across options wait until all arguments are read, so they hold for any order on the
    // command line.
    if (!o.execFile.empty() && !o.testFolder.empty()) return fail("--exec and --test cannot be combined");
    if (!o.apiReference.empty() && o.apiAnnotations.empty()) return fail("--api-reference needs --api-annotations");
    // With --help the file is not opened, so a missing or broken configuration can't keep the
    // usage text from being printed.
    if (!o.configPath.empty() && !o.help) {
        std::ifstream in(o.configPath, std::ios::binary);
        if (!in) return fail("cannot read the configuration file \"" + o.configPath + "\"");
        std::ostringstream os;
        os << in.rdbuf();
        // The raw text is kept because LoadDeploymentSettings parses it again for keys that
        // ApplyConfigText doesn't read.
        o.configText = os.str();
        std::string err = ApplyConfigText(o.configText, o);
        if (!err.empty()) return fail(o.configPath + ": " + err);
    }
    // Has to follow the configuration file, which may supply the rate. An unset rate passes, since
    // ToEngineOptions then uses 60; a rate of 0 would give no finite step for 1/fps.
    if (o.virtualClock && o.targetFrameRate && *o.targetFrameRate == 0)
        return fail("--virtual-clock needs a frame rate above 0 (time moves 1/fps per frame)");
    return r;
}

// Expects options that parsed without an error and checks nothing again. Where an optional is
// empty, the engine's own default is left in place, except for the frame rate.
engine::EngineOptions ToEngineOptions(const PlayerOptions& o, const std::string& exeDir) {
    engine::EngineOptions e;
    engine::ApplicationConfig& a = e.application;
    a.productName = "quorbel";
    a.companyName = "quorbel";
    a.version = "0.1.0";
    a.identifier = "com.quorbel.client";
    if (o.platform) a.platform = *o.platform;
    a.persistentDataPath = o.persistentDataPath;
    a.dataPath = o.dataPath;
    a.streamingAssetsPath = o.streamingAssetsPath;
    a.deviceUniqueIdentifier = o.deviceId;
    if (o.openUrlsWithSystem) a.openUrlsWithSystem = *o.openUrlsWithSystem;
    // Must run before the settings path is built: persistentDataPath may still be empty until the
    // default folders are filled in. With "/tmp/q" as that folder, the database becomes
    // "/tmp/q/settings.sqlite3".
    e.application = engine::WithDefaultFolders(a, exeDir);
    e.settingsPath = o.settingsPath.empty() ? e.application.persistentDataPath + "/settings.sqlite3" : o.settingsPath;
    // An explicit 0 is kept, since only an empty optional falls back to 60.
    e.targetFrameRate = o.targetFrameRate.value_or(60);
    if (o.screenWidth) e.screenWidth = *o.screenWidth;
    if (o.screenHeight) e.screenHeight = *o.screenHeight;
    e.consoleLog = !o.quiet;
    if (o.logLevel) e.consoleLogMinimum = *o.logLevel;
    // Without --virtual-clock the engine's default clock setting is not touched.
    if (o.virtualClock) e.clock = std::make_shared<engine::VirtualClock>();
    return e;
}

}  // namespace player
