// AppConst defaults and computed values. The default values here are the build defaults; a
// deployment overrides the addresses through DeploymentConfig, scripts through the binding.
#include "shell/AppConst.h"

#include "shell/ShellEnv.h"
#include "shell/Util.h"

namespace AppFramework {

// These initialisers cover reads made before ResetToDefaults runs. That method repeats the
// defaults by hand, so a changed default has to be changed in both places.
bool AppConst::DebugMode = false;
bool AppConst::UpdateMode = true;
bool AppConst::UseSDK = true;
bool AppConst::IsBusiness = false;
bool AppConst::UseAppvest = false;
int32_t AppConst::ProductID = 1;
bool AppConst::IsStoreApp = true;
int32_t AppConst::checkType = 1;
uint64_t AppConst::AB_Offset = 100;
std::string AppConst::luaABName = "0.assetbundle";
bool AppConst::UseApplicationPause = false;
bool AppConst::UseSocketTimeoutDetect = false;
bool AppConst::UseDependence = false;
std::string AppConst::AppName = "quorbel";
std::string AppConst::UserId;
int32_t AppConst::SocketPort = 0;
std::string AppConst::SocketAddress = "null";
int32_t AppConst::Port = 0;
std::string AppConst::Ip = "null";
bool AppConst::isDelovep = false;
bool AppConst::isShowLog = false;
bool AppConst::isSaveLog = false;
std::string AppConst::CheckWebUrl = kDefaultCheckWebUrl;
std::string AppConst::m_kUpdateURL_Primary = kDefaultUpdateUrlPrimary;
std::string AppConst::hotfileUrl = kDefaultHotfileUrl;
// The path values start empty because they depend on the engine's folders; ComputeFolderValues
// fills this one, AccountLogPath, luaDir and bindingDir.
std::string AppConst::OutLogPath;
std::string AppConst::AccountLogPath;
std::string AppConst::down_extract_file;
std::string AppConst::down_file;
std::string AppConst::down_percent;
bool AppConst::IsInHotupdateState = false;
std::string AppConst::luaDir;
std::string AppConst::bindingDir;
std::string AppConst::payGatewayHost;
std::string AppConst::payCaFile;
std::string AppConst::appvestAppId;
std::string AppConst::appvestAppKey;

std::string AppConst::AppPrefix() { return AppName + "_"; }
// The parts are joined without a separator, so m_kUpdateURL_Primary has to end in a slash. With
// AppName "quorbel" the result is that address followed by "quorbel/".
std::string AppConst::WebUrl() { return m_kUpdateURL_Primary + AppName + "/"; }
std::string AppConst::WebUrlRoot() { return m_kUpdateURL_Primary; }
// Asks for the folders on each call, so it follows a folder change at once, whereas luaDir and
// bindingDir keep their old text until ComputeFolderValues runs again.
std::string AppConst::FrameworkRoot() { return ShellEnv::Folders().dataPath + "/" + kFrameworkFolder; }

namespace {
// The language folder becomes part of the hot data folder, which the repair request deletes
// recursively: only a plain folder name is accepted, never a path.
bool IsPlainFolderName(const std::string& s) {
    // "." would name the containing folder itself and ".." the one above it, so a recursive delete
    // would reach beyond the language folder.
    if (s.empty() || s == "." || s == ".." || s.size() > 64) return false;
    // Read as unsigned because plain char may be signed: a UTF-8 byte such as 0xC3 would then be
    // negative, fall below 0x20 and get an accented name refused.
    for (unsigned char c : s)
        if (c == '/' || c == '\\' || c == ':' || c < 0x20) return false;
    return true;
}
}  // namespace

std::string AppConst::curHotLanuageFolder() {
    static const std::string kKey = "cur_language_hot_folder";
    std::string folder = Util::GetString(kKey);
    if (folder.empty()) {
        folder = "en";
        Util::SetString(kKey, folder);
    } else if (!IsPlainFolderName(folder)) {
        // Unlike the empty case, the bad value stays stored, so each later call warns and falls
        // back again until the stored text changes.
        ShellEnv::LogWarning("cur_language_hot_folder is not a plain folder name; using \"en\"");
        folder = "en";
    }
    return folder;
}

void AppConst::ComputeFolderValues() {
    const AppFolders f = ShellEnv::Folders();
    OutLogPath = f.persistentDataPath + "/outLog.txt";
    AccountLogPath = f.persistentDataPath + "/AccountLog.txt";
    luaDir = f.dataPath + "/Lua";
    bindingDir = f.dataPath + "/Lua/" + kBindingFolder;
}

// Also discards whatever DeploymentConfig applied earlier, payment and appvest values included.
void AppConst::ResetToDefaults() {
    DebugMode = false;
    UpdateMode = true;
    UseSDK = true;
    IsBusiness = false;
    UseAppvest = false;
    ProductID = 1;
    // Derived from ProductID, which must therefore be set first; 1 gives true, matching the static
    // initialiser.
    IsStoreApp = (ProductID == 1);
    checkType = 1;
    AB_Offset = 100;
    luaABName = "0.assetbundle";
    UseApplicationPause = false;
    UseSocketTimeoutDetect = false;
    UseDependence = false;
    AppName = "quorbel";
    UserId.clear();
    SocketPort = 0;
    SocketAddress = "null";
    Port = 0;
    Ip = "null";
    isDelovep = false;
    isShowLog = false;
    isSaveLog = false;
    CheckWebUrl = kDefaultCheckWebUrl;
    m_kUpdateURL_Primary = kDefaultUpdateUrlPrimary;
    hotfileUrl = kDefaultHotfileUrl;
    down_extract_file.clear();
    down_file.clear();
    down_percent.clear();
    IsInHotupdateState = false;
    payGatewayHost.clear();
    payCaFile.clear();
    appvestAppId.clear();
    appvestAppKey.clear();
    ComputeFolderValues();
}

}  // namespace AppFramework
