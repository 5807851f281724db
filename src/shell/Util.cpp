// Util configuration side. Digests use OpenSSL's EVP MD5; files are read with std streams.
#include "shell/Util.h"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "shell/AppConst.h"
#include "shell/ShellEnv.h"

namespace AppFramework::Util {
namespace {

// Two independent search lists: the functions without a trailing underscore use the first, those
// with one use the second. AddTo is the only writer, so each entry ends in "/".
std::vector<std::string> g_luaPaths;
std::vector<std::string> g_luaPaths2;

std::string Lower(std::string s) {
    // Taking each char as unsigned keeps bytes above 127 from reaching std::tolower as negative
    // values, which would be undefined.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string LowerAppName() { return Lower(AppConst::AppName); }

// The error_code overload turns a failed lookup into false instead of an exception; a directory is
// false too.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

void AddTo(std::vector<std::string>& list, const std::string& path) {
    // Presence is tested with the text as passed, before the "/" is appended: "a" twice
    // therefore stores "a/" twice. Scripts may rely on that, so it stays.
    if (std::find(list.begin(), list.end(), path) != list.end()) return;
    std::string p = path;
    if (p.empty() || p.back() != '/') p += '/';
    list.push_back(std::move(p));
}

// Compares with the stored text, so a folder added as "a" is removed only by "a/". Only the first
// match goes, and an unknown path changes nothing.
void RemoveFrom(std::vector<std::string>& list, const std::string& path) {
    auto it = std::find(list.begin(), list.end(), path);
    if (it != list.end()) list.erase(it);
}

// The first folder holding the file wins. If none does, the result is the last candidate, not an
// empty string: with "x/" and "y/", a missing "a.lua" gives "y/a.lua". Callers must therefore not
// take the result as proof that the file exists. An empty list returns the name unchanged.
std::string SearchIn(const std::vector<std::string>& list, const std::string& fileName) {
    if (list.empty()) return fileName;
    std::string tried;
    for (const auto& folder : list) {
        tried = folder + fileName;
        if (FileExists(tried)) return tried;
    }
    return tried;
}

// Drops one ".lua" ending in any letter case before dots become slashes, otherwise the extension
// would turn into a folder. Both "ui.Main" and "ui.Main.lua" give "ui/Main.lua".
std::string ModuleToFile(const std::string& name) {
    std::string n = name;
    const std::string lower = Lower(n);
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".lua") == 0) {
        n = n.substr(0, n.rfind('.'));
    }
    std::replace(n.begin(), n.end(), '.', '/');
    return n + ".lua";
}

std::string Hex(const unsigned char* d, unsigned n) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (unsigned i = 0; i < n; ++i) {
        // High four bits first: the byte 175 is 10 and 15, written "af".
        out += kDigits[d[i] >> 4];
        out += kDigits[d[i] & 15];
    }
    return out;
}

// Owns one OpenSSL context, hence no copying. Add may be called repeatedly, then HexDigest once,
// because finalising ends the digest. The result is 32 lowercase hex digits.
class Md5 {
public:
    Md5() : ctx_(EVP_MD_CTX_new()) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_md5(), nullptr) != 1)
            throw std::runtime_error("md5: digest unavailable");
    }
    ~Md5() { EVP_MD_CTX_free(ctx_); }
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;
    void Add(const void* p, size_t n) { EVP_DigestUpdate(ctx_, p, n); }
    std::string HexDigest() {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned len = 0;
        EVP_DigestFinal_ex(ctx_, out, &len);
        return Hex(out, len);
    }

private:
    EVP_MD_CTX* ctx_;
};

}  // namespace

// ---- [SECTION] folders and paths

std::string HotDataPath() {
    // Adds a language folder below the application's folder: for the name "Demo" and language
    // folder "en" the path ends in "/demo/en/".
    return ShellEnv::Folders().persistentDataPath + "/" + LowerAppName() + "/" +
           AppConst::curHotLanuageFolder() + "/";
}

std::string DataPath() {
    // Mobile platforms ignore DebugMode; elsewhere it switches to the resource folder under
    // dataPath.
    if (ShellEnv::IsMobilePlatform() || !AppConst::DebugMode)
        return ShellEnv::Folders().persistentDataPath + "/" + LowerAppName() + "/";
    return ShellEnv::Folders().dataPath + "/StreamingAssetsRes/";
}

std::string HotUpDataPath() {
    // Unlike DataPath, no branch here ends in "/", so callers add their own separator.
    if (ShellEnv::IsMobilePlatform()) return ShellEnv::Folders().persistentDataPath + "/" + LowerAppName();
    if (AppConst::DebugMode) return ShellEnv::Folders().dataPath + "/StreamingAssetsRes";
    return "c:/" + LowerAppName();
}

std::string AppContentPath(bool /*iswww*/) { return ShellEnv::Folders().streamingAssetsPath + "/"; }

std::string AppContentPath_() {
    const std::string data = ShellEnv::Folders().dataPath;
    switch (ShellEnv::Platform()) {
        // In a jar URL "!/" separates the archive from the entry inside it, so dataPath has to
        // name the package file here.
        case RuntimePlatform::Android: return "jar:file://" + data + "!/assets/";
        case RuntimePlatform::IPhonePlayer: return "file:///" + data + "/Raw/";
        default: return "file://" + data + "/StreamingAssetsRes/";
    }
}

namespace {
enum class RelCase { EditorBuiltIn, DataPath, Content };
// Shared by GetRelativePath and GetRelativePath_, so both choose the same folder and differ only
// in the "file:" prefix. The order of tests matters: the editor reaches the second test only with
// UpdateMode on. What remains, such as a desktop player, uses the built-in content.
RelCase RelativeCase() {
    if (ShellEnv::IsEditor() && !AppConst::UpdateMode) return RelCase::EditorBuiltIn;
    if (ShellEnv::IsEditor() || ShellEnv::IsMobilePlatform() || ShellEnv::IsConsolePlatform())
        return RelCase::DataPath;
    return RelCase::Content;
}
std::string EditorAssets() {
    std::string cwd = ShellEnv::CurrentDirectory();
    // A Windows working directory comes with backslashes, while the rest of the path uses "/".
    std::replace(cwd.begin(), cwd.end(), '\\', '/');
    return cwd + "/Assets/StreamingAssetsRes/";
}
}  // namespace

std::string GetRelativePath() {
    switch (RelativeCase()) {
        case RelCase::EditorBuiltIn: return "file://" + EditorAssets();
        case RelCase::DataPath: return "file:///" + DataPath();
        case RelCase::Content: break;
    }
    return "file://" + ShellEnv::Folders().streamingAssetsPath + "/";
}

std::string BaseDataPath() { return GetRelativePath(); }

std::string GetRelativePath_() {
    switch (RelativeCase()) {
        case RelCase::EditorBuiltIn: return EditorAssets();
        case RelCase::DataPath: return DataPath();
        case RelCase::Content: break;
    }
    return ShellEnv::Folders().streamingAssetsPath + "/";
}

std::string GetFileText(const std::string& path) {
    // Binary mode returns the bytes as stored, without newline translation. An empty file gives an
    // empty string; one that cannot be opened throws.
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in) throw std::runtime_error("GetFileText: cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// ---- [SECTION] Lua search paths

void AddLuaPath(const std::string& path) { AddTo(g_luaPaths, path); }
void RemoveLuaPath(const std::string& path) { RemoveFrom(g_luaPaths, path); }
std::string SearchLuaPath(const std::string& fileName) { return SearchIn(g_luaPaths, fileName); }

// The default "lua/" folder is added only while the list is empty, so any folder added earlier,
// for example through ShellLuaConfig's addSearchPath, keeps it out. As with SearchIn, the returned
// path may not exist.
std::string LuaPath(const std::string& name) {
    const std::string file = ModuleToFile(name);
    if (g_luaPaths.empty()) {
        const std::string root = AppConst::DebugMode ? ShellEnv::Folders().dataPath + "/" : DataPath();
        AddLuaPath(root + "lua/");
    }
    return SearchLuaPath(file);
}

void AddLuaPath_(const std::string& path) { AddTo(g_luaPaths2, path); }
void RemoveLuaPath_(const std::string& path) { RemoveFrom(g_luaPaths2, path); }
std::string SearchLuaPath_(const std::string& fileName) { return SearchIn(g_luaPaths2, fileName); }

std::string LuaPath_(const std::string& name) {
    const std::string file = ModuleToFile(name);
    // Same rule for the second list, whose default lies in the built-in content folder.
    if (g_luaPaths2.empty()) AddLuaPath_(AppContentPath(false) + "lua/");
    return SearchLuaPath_(file);
}

const std::vector<std::string>& luaPaths() { return g_luaPaths; }
const std::vector<std::string>& luaPaths_() { return g_luaPaths2; }

void ClearLuaPaths() {
    g_luaPaths.clear();
    g_luaPaths2.clear();
}

// ---- [SECTION] stored settings

std::string GetKey(const std::string& key) { return AppConst::AppPrefix() + AppConst::UserId + "_" + key; }
std::string GetAppKey(const std::string& key) { return AppConst::AppPrefix() + key; }

// A missing key reads as 0, just like a stored 0; HasKey tells them apart.
int32_t GetInt(const std::string& key) { return ShellEnv::StoreGetInt(GetKey(key)).value_or(0); }

void SetInt(const std::string& key, int32_t value) {
    const std::string k = GetKey(key);
    ShellEnv::StoreDeleteKey(k);
    ShellEnv::StoreSetInt(k, value);
}

std::string GetString(const std::string& key) {
    return ShellEnv::StoreGetString(GetKey(key)).value_or(std::string());
}

void SetString(const std::string& key, const std::string& value) {
    const std::string k = GetKey(key);
    ShellEnv::StoreDeleteKey(k);
    ShellEnv::StoreSetString(k, value);
}

bool HasKey(const std::string& key) { return ShellEnv::StoreHasKey(GetKey(key)); }
void RemoveData(const std::string& key) { ShellEnv::StoreDeleteKey(GetKey(key)); }

// ---- [SECTION] digests

std::string md5(const std::string& text) {
    Md5 m;
    m.Add(text.data(), text.size());
    return m.HexDigest();
}

std::string HashToMD5Hex(const std::string& text) { return md5(text); }

// Empty text stays empty here, whereas md5 returns the digest of zero bytes.
std::string GetMd5String(const std::string& text) { return text.empty() ? std::string() : md5(text); }

std::string md5file(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in) {
        ShellEnv::LogError("md5file() fail :" + path);
        throw std::runtime_error("md5file() fail :" + path);
    }
    Md5 m;
    char buf[64 * 1024];
    while (in) {
        in.read(buf, sizeof buf);
        // The last, short read sets the stream's fail state but still delivers bytes, so gcount
        // decides what is hashed. A file of 70000 bytes arrives as 65536 and then 4464.
        if (in.gcount() > 0) m.Add(buf, static_cast<size_t>(in.gcount()));
    }
    // A normal end of file sets only the eof and fail bits; bad means a real read error, and a
    // digest of partial data must not be returned.
    if (in.bad()) {
        ShellEnv::LogError("md5file() fail :" + path);
        throw std::runtime_error("md5file() fail :" + path);
    }
    return m.HexDigest();
}

int64_t getFileLength(const std::string& path) {
    std::error_code ec;
    const auto p = std::filesystem::u8path(path);
    // The largest uintmax_t value marks "not a regular file"; file_size returns the same value on
    // error, so one test below covers both.
    const auto size = std::filesystem::is_regular_file(p, ec) ? std::filesystem::file_size(p, ec)
                                                               : static_cast<std::uintmax_t>(-1);
    if (ec || size == static_cast<std::uintmax_t>(-1)) {
        ShellEnv::LogError("getFileLength() fail :" + path);
        throw std::runtime_error("getFileLength() fail :" + path);
    }
    return static_cast<int64_t>(size);
}

// ---- [SECTION] time

int64_t RoundMicrosToSeconds(int64_t micros) {
    constexpr int64_t kUnit = 1000000;
    int64_t q = micros / kUnit;
    int64_t r = micros % kUnit;
    // C++ division truncates toward zero, so a negative input needs this step: -1500000 starts as
    // -1 remainder -500000 and becomes -2 remainder 500000, which stays -2 because -2 is even.
    if (r < 0) {  // floor division, so the remainder is in [0, kUnit)
        r += kUnit;
        q -= 1;
    }
    if (r > kUnit / 2 || (r == kUnit / 2 && (q & 1) != 0)) ++q;
    return q;
}

// Because of the rounding, the result can be up to half a second ahead of the clock.
int64_t GetCurTime() { return RoundMicrosToSeconds(ShellEnv::UtcNowMicros()); }

// ---- [SECTION] environment questions

bool CheckEnvironment() { return true; }
bool isApplePlatform() { return ShellEnv::Platform() == RuntimePlatform::IPhonePlayer; }
bool isAndroidPlatform() { return ShellEnv::Platform() == RuntimePlatform::Android; }
bool isEditor() { return ShellEnv::IsEditor(); }
bool NetAvailable() { return ShellEnv::Reachability() != NetReachability::NotReachable; }
// Narrower than NetAvailable, which accepts every state except NotReachable.
bool IsWifi() { return ShellEnv::Reachability() == NetReachability::ReachableViaLocalAreaNetwork; }
// This and the next two compare the loaded scene's exact, case-sensitive name, so renaming a scene
// breaks them.
bool isLogin() { return ShellEnv::LoadedSceneName() == "login"; }
bool isMain() { return ShellEnv::LoadedSceneName() == "main"; }
bool isFight() { return ShellEnv::LoadedSceneName() == "fight"; }

}  // namespace AppFramework::Util
