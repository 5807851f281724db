// Parses with nlohmann-json (non-throwing parse); validates every key before applying any, so a
// bad file leaves AppConst at its defaults.
#include "shell/DeploymentConfig.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <type_traits>
#include <variant>
#include <vector>

#include "presentation/SlotVisuals.h"
#include "script/UtilData.h"
#include "shell/AppConst.h"

namespace AppFramework::DeploymentConfig {
namespace {

using Target = std::variant<bool*, int32_t*, uint64_t*, std::string*>;

// The list of settings a file may change, each with the address of its AppConst field; the
// pointer's type later selects the check and the conversion. A setting left out, such as
// ProductID, is ignored at the top level and refused inside "AppConst". The map is never changed
// after construction, so pointers to its entries stay valid.
const std::map<std::string, Target>& Targets() {
    static const std::map<std::string, Target> kTargets = {
        {"DebugMode", &AppConst::DebugMode},
        {"UpdateMode", &AppConst::UpdateMode},
        {"UseSDK", &AppConst::UseSDK},
        {"UseAppvest", &AppConst::UseAppvest},
        {"checkType", &AppConst::checkType},
        {"AB_Offset", &AppConst::AB_Offset},
        {"AppName", &AppConst::AppName},
        {"isShowLog", &AppConst::isShowLog},
        {"isSaveLog", &AppConst::isSaveLog},
        {"CheckWebUrl", &AppConst::CheckWebUrl},
        {"m_kUpdateURL_Primary", &AppConst::m_kUpdateURL_Primary},
        {"hotfileUrl", &AppConst::hotfileUrl},
        {"payGatewayHost", &AppConst::payGatewayHost},
        {"payCaFile", &AppConst::payCaFile},
        {"appvestAppId", &AppConst::appvestAppId},
        {"appvestAppKey", &AppConst::appvestAppKey},
    };
    return kTargets;
}

// Returns an empty text when the value suits the setting's type, otherwise the end of an error
// sentence that ApplyText puts after the source name and key. It describes the expected type and
// leaves the value out, because error texts must not reveal deployment data.
std::string Check(const Target& t, const nlohmann::json& v) {
    return std::visit(
        [&](auto* p) -> std::string {
            using T = std::remove_pointer_t<decltype(p)>;
            if constexpr (std::is_same_v<T, bool>) {
                return v.is_boolean() ? "" : "expects true or false";
            } else if constexpr (std::is_same_v<T, int32_t>) {
                // A number written with a fraction counts as floating point even when whole, so
                // 1.0 is refused here while 1 passes; true is refused too.
                if (!v.is_number_integer()) return "expects an integer";
                const auto n = v.get<int64_t>();
                return (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
                           ? "is out of the 32-bit range"
                           : "";
            } else if constexpr (std::is_same_v<T, uint64_t>) {
                // The parser stores a non-negative integer as unsigned and a negative one as
                // signed, so 100 passes the first test and -1 fails both. The second test accepts
                // a non-negative number held as signed.
                return (v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0))
                           ? ""
                           : "expects a non-negative integer";
            } else {
                return v.is_string() ? "" : "expects a text";
            }
        },
        t);
}

// Call only after Check has accepted the same pair. Without it, get would throw on a text given
// for a number and silently cut 1.5 down to 1.
void Apply(const Target& t, const nlohmann::json& v) {
    std::visit(
        [&](auto* p) {
            using T = std::remove_pointer_t<decltype(p)>;
            *p = v.get<T>();
        },
        t);
}

}  // namespace

// Works in two phases: it walks the whole document, checking values and collecting assignments,
// and writes only once nothing can be refused any more. A new section has to keep its checks above
// the first Apply, or a later error would leave the settings half changed.
ConfigResult ApplyText(const std::string& jsonText, const std::string& sourceName) {
    // The final false turns parse exceptions off, so malformed or empty text gives a discarded
    // value, tested next.
    const auto top = nlohmann::json::parse(jsonText, nullptr, false);
    if (top.is_discarded()) return {false, sourceName + ": not valid JSON"};
    if (!top.is_object()) return {false, sourceName + ": the top level must be an object"};
    // Holds pointers into the Targets map and into the parsed document, not copies; both stay
    // unchanged until the function returns.
    std::vector<std::pair<const Target*, const nlohmann::json*>> todo;
    // The file is shared with the player's own settings: at the top level only the keys that
    // name a setting are ours (checked like the others); the rest belong to the player.
    for (auto it = top.begin(); it != top.end(); ++it) {
        auto found = Targets().find(it.key());
        // A misspelt setting name is skipped silently at this level, as it can't be told from a
        // player key.
        if (found == Targets().end()) continue;
        const std::string problem = Check(found->second, it.value());
        if (!problem.empty()) return {false, sourceName + ": \"" + it.key() + "\" " + problem};
        todo.emplace_back(&found->second, &it.value());
    }
    // The "AppConst" object holds nothing but settings: an unknown key there is an error.
    if (top.contains("AppConst")) {
        const auto& doc = top["AppConst"];
        if (!doc.is_object()) return {false, sourceName + ": \"AppConst\" must be an object"};
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            const std::string& key = it.key();
            if (!key.empty() && key[0] == '_') continue;  // "_comment" and the like
            auto found = Targets().find(key);
            if (found == Targets().end()) return {false, sourceName + ": unknown setting \"" + key + "\""};
            const std::string problem = Check(found->second, it.value());
            if (!problem.empty()) return {false, sourceName + ": \"" + key + "\" " + problem};
            // Appended after the top-level entries, so when a setting appears in both places the
            // "AppConst" value is applied last and wins.
            todo.emplace_back(&found->second, &it.value());
        }
    }
    // "Util" holds the text cipher's vector "Keys" as 16 hex digits (8 bytes).
    std::optional<UtilData::DesVector> desVector;
    if (top.contains("Util")) {
        const auto& doc = top["Util"];
        if (!doc.is_object()) return {false, sourceName + ": \"Util\" must be an object"};
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            const std::string& key = it.key();
            if (!key.empty() && key[0] == '_') continue;
            if (key != "Keys") return {false, sourceName + ": unknown setting \"Util." + key + "\""};
            // A value that isn't a string leaves desVector empty and so ends in the same error as
            // a text that fails to parse.
            if (it.value().is_string()) desVector = UtilData::ParseDesVector(it.value().get<std::string>());
            if (!desVector) return {false, sourceName + ": \"Util.Keys\" expects 16 hex digits (8 bytes)"};
        }
    }
    // "GameConstInfo" holds the game server's address the scene constants start from.
    std::optional<std::string> severIp;
    // Without this section, or without "SeverIP" in it, severIp stays empty and the current
    // default address is left as it is.
    if (top.contains("GameConstInfo")) {
        const auto& doc = top["GameConstInfo"];
        if (!doc.is_object()) return {false, sourceName + ": \"GameConstInfo\" must be an object"};
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            const std::string& key = it.key();
            if (!key.empty() && key[0] == '_') continue;
            if (key != "SeverIP") return {false, sourceName + ": unknown setting \"GameConstInfo." + key + "\""};
            if (!it.value().is_string() || it.value().get<std::string>().empty())
                return {false, sourceName + ": \"GameConstInfo.SeverIP\" expects a non-empty text"};
            severIp = it.value().get<std::string>();
        }
    }
    // First write of the function; every error return lies above this line.
    for (const auto& [t, v] : todo) Apply(*t, *v);
    if (desVector) UtilData::SetDesVector(desVector);
    if (severIp) presentation::GameConstInfo::SetDefaultSeverIP(*severIp);
    // The empty braces take ConfigResult's member defaults: ok is true and error is empty.
    return {};
}

ConfigResult ApplyFile(const std::string& path) {
    // Binary mode hands the bytes to the parser without line-end translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) return {false, path + ": cannot be read"};
    std::ostringstream ss;
    ss << in.rdbuf();
    // The path doubles as the source name, so parse and check errors name the file. An empty file
    // opens normally and is then reported as invalid JSON.
    return ApplyText(ss.str(), path);
}

}  // namespace AppFramework::DeploymentConfig
