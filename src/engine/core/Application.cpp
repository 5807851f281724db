/*
 * Holds the program's platform kind, folder paths and host requests, and turns empty config fields
 * into per-user defaults. WithDefaultFolders is a separate step on a plain ApplicationConfig: the
 * constructor stores what it is given, so empty paths stay empty unless that function ran first.
 * Quit, SetPaused and SetFocused only record state, which is read back through the quit flag and
 * TakeLifeEvents. OpenURL goes further and can start another program.
 */
#include "engine/core/Application.h"

#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "engine/log/LogStream.h"

extern char** environ;

namespace engine {

namespace {

struct PlatformName {
    RuntimePlatform p;
    std::string_view name;
};
// Searched in both directions, by ToString and ParseRuntimePlatform, so a new enum value needs a
// row here or it prints as "Other" and cannot be parsed.
constexpr PlatformName kPlatforms[] = {
    {RuntimePlatform::Android, "Android"},         {RuntimePlatform::IPhonePlayer, "IPhonePlayer"},
    {RuntimePlatform::WindowsPlayer, "WindowsPlayer"}, {RuntimePlatform::WindowsEditor, "WindowsEditor"},
    {RuntimePlatform::OSXEditor, "OSXEditor"},     {RuntimePlatform::OSXPlayer, "OSXPlayer"},
    {RuntimePlatform::LinuxPlayer, "LinuxPlayer"}, {RuntimePlatform::Other, "Other"},
};

// A variable that is set but empty counts as unset, so it cannot turn a base folder into "".
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

std::string HomeDir() {
    std::string home = EnvOr("HOME", "");
    if (home.empty()) home = std::filesystem::temp_directory_path().string();
    return home;
}

// Writes each byte as two lowercase digits, high half first: 0xA7 becomes "a7". A failed digest
// gives an empty string.
std::string Sha1Hex(const std::string& data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!EVP_Digest(data.data(), data.size(), md, &len, EVP_sha1(), nullptr)) return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out.push_back(hex[md[i] >> 4]);
        out.push_back(hex[md[i] & 15]);
    }
    return out;
}

// Stable per machine and user; never the raw machine id itself.
std::string DeriveDeviceId(const std::string& identifier) {
    std::string machine;
    // The first file with a non-empty first line wins; the second is a fallback.
    for (const char* p : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(p);
        if (in && std::getline(in, machine) && !machine.empty()) break;
    }
    if (machine.empty()) {
        std::random_device rd;
        std::ostringstream os;
        for (int i = 0; i < 4; ++i) os << std::hex << rd();
        machine = os.str();
    }
    return Sha1Hex(machine + ":" + std::to_string(::getuid()) + ":" + identifier);
}

bool SafeForSystemOpener(const std::string& url) {
    auto starts = [&](std::string_view p) {
        if (url.size() < p.size()) return false;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    if (!(starts("http://") || starts("https://") || starts("mailto:"))) return false;
    // Rejects control characters such as newlines. Without the cast, bytes from 0x80 up would be
    // negative where char is signed, and UTF-8 text would be refused.
    return std::none_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

std::string_view ToString(RuntimePlatform p) {
    for (const auto& e : kPlatforms)
        if (e.p == p) return e.name;
    return "Other";
}

std::optional<RuntimePlatform> ParseRuntimePlatform(std::string_view name) {
    for (const auto& e : kPlatforms) {
        // Equal lengths keep the index below within both names and rule out prefix matches.
        if (e.name.size() != name.size()) continue;
        bool eq = true;
        for (std::size_t i = 0; i < name.size() && eq; ++i)
            eq = std::tolower(static_cast<unsigned char>(name[i])) ==
                 std::tolower(static_cast<unsigned char>(e.name[i]));
        if (eq) return e.p;
    }
    return std::nullopt;
}

// Fills only the empty fields and builds strings without creating folders. With HOME=/home/u, no
// XDG_DATA_HOME and both names "app", persistentDataPath becomes /home/u/.local/share/app/app.
ApplicationConfig WithDefaultFolders(ApplicationConfig c, const std::string& exeDir) {
    namespace fs = std::filesystem;
    const std::string home = HomeDir();
    if (c.persistentDataPath.empty()) {
        std::string base = EnvOr("XDG_DATA_HOME", home + "/.local/share");
        c.persistentDataPath = base + "/" + c.companyName + "/" + c.productName;
    }
    if (c.temporaryCachePath.empty()) {
        std::string base = EnvOr("XDG_CACHE_HOME", home + "/.cache");
        c.temporaryCachePath = base + "/" + c.companyName + "/" + c.productName;
    }
    if (c.dataPath.empty()) {
        std::string dir = exeDir.empty() ? fs::current_path().string() : exeDir;
        c.dataPath = dir + "/" + c.productName + "_Data";
    }
    // Must follow the dataPath step, since it extends that path, whether given or just derived.
    if (c.streamingAssetsPath.empty()) c.streamingAssetsPath = c.dataPath + "/StreamingAssets";
    if (c.deviceUniqueIdentifier.empty()) c.deviceUniqueIdentifier = DeriveDeviceId(c.identifier);
    return c;
}

Application::Application(ApplicationConfig config) : config_(std::move(config)) {}

bool Application::IsMobilePlatform() const {
    return config_.platform == RuntimePlatform::Android || config_.platform == RuntimePlatform::IPhonePlayer;
}

bool Application::IsEditor() const {
    return config_.platform == RuntimePlatform::WindowsEditor || config_.platform == RuntimePlatform::OSXEditor;
}

std::string Application::CurrentDirectory() const {
    // The error_code overload reports failure without throwing; the caller then gets an empty
    // string.
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
}

void Application::OpenURL(std::string url) {
    // Recorded before any check, so OpenedUrls also lists URLs that are refused or never handed
    // on.
    openedUrls_.push_back(url);
    if (!config_.openUrlsWithSystem) return;
    if (!SafeForSystemOpener(url)) {
        Log().Write(LogType::Warning, "OpenURL: not handed to the system opener (only http, https, mailto): " + url);
        return;
    }
    // argv form, no shell: the URL can never become a command.
    std::string prog = "xdg-open";
    // argv needs writable char pointers and a closing null, hence the local string and the
    // by-value url.
    char* argv[] = {prog.data(), url.data(), nullptr};
    pid_t pid = 0;
    // Returns an error number, not -1 with errno; zero means the child was started, not that the
    // URL opened.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        Log().Write(LogType::Warning, "OpenURL: could not start xdg-open");
        return;
    }
    // Reap it in the background so it never lingers as a zombie.
    std::thread([pid] {
        int status = 0;
        (void)::waitpid(pid, &status, 0);
    }).detach();
}

void Application::Quit(int exitCode) {
    // The first request fixes the exit code: Quit(2) followed by Quit(0) still exits with 2.
    if (!quitRequested_) exitCode_ = exitCode;
    quitRequested_ = true;
}

void Application::SetPaused(bool paused) {
    // Queues changes only, so repeated reports of the same state produce one event.
    if (paused == paused_) return;
    paused_ = paused;
    lifeEvents_.push_back({LifeEvent::Pause, paused});
}

void Application::SetFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    lifeEvents_.push_back({LifeEvent::Focus, focused});
}

std::vector<Application::LifeEvent> Application::TakeLifeEvents() {
    std::vector<LifeEvent> out;
    // Swapping empties the queue, so each event is handed out once.
    out.swap(lifeEvents_);
    return out;
}

}  // namespace engine
