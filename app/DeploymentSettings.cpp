// DeploymentSettings: the cipher file and the protocol settings file named by the configuration.
#include "DeploymentSettings.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/CipherConfig.h"
#include "net/ServerNet.h"
#include "protocol/ProtocolSettings.h"

namespace player {
namespace {

// An absolute path, or any path when the configuration has no file path, comes back unchanged.
// With the configuration at "/etc/player/config.json", "cipher.json" becomes
// "/etc/player/cipher.json".
std::string Resolve(const PlayerOptions& o, const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_relative() && !o.configPath.empty()) p = std::filesystem::path(o.configPath).parent_path() / p;
    return p.string();
}

// The path under `key`, or empty when absent; a value that is not a text is an error.
std::string PathKey(const nlohmann::json& doc, const char* key, std::string& error) {
    if (!doc.contains(key)) return {};
    // An empty text is refused as well, so an empty result without an error can only mean that the
    // key is absent.
    if (!doc[key].is_string() || doc[key].get<std::string>().empty()) {
        error = std::string("\"") + key + "\" must be a file path";
        return {};
    }
    return doc[key].get<std::string>();
}

}  // namespace

DeploymentSettingsResult LoadDeploymentSettings(const PlayerOptions& o) {
    DeploymentSettingsResult r;
    if (o.configText.empty()) return r;
    // With exceptions turned off, malformed text gives a discarded value, which the next line
    // tests.
    const nlohmann::json doc = nlohmann::json::parse(o.configText, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return r;  // the configuration reader reports that
    const std::string where = o.configPath.empty() ? "the configuration" : o.configPath;

    // Both paths are checked before anything is installed, so a value of the wrong type in either
    // key changes nothing.
    const std::string cipher = PathKey(doc, "cipherFile", r.error);
    if (!r.error.empty()) return r.error = where + ": " + r.error, r;
    const std::string proto = PathKey(doc, "protocolFile", r.error);
    if (!r.error.empty()) return r.error = where + ": " + r.error, r;

    if (doc.contains("linkServers")) {
        // Seeds the link manager's address table: {"1": {"host": "...", "port": N}, ...}.
        const auto& links = doc["linkServers"];
        if (!links.is_object()) return r.error = where + ": \"linkServers\" must be an object", r;
        // Entries are collected first and applied after the loop, so one bad entry keeps the whole
        // table from being seeded.
        std::vector<std::tuple<int, std::string, int>> seeds;
        for (const auto& [key, v] : links.items()) {
            int idx = -1;
            try {
                std::size_t used = 0;
                // std::stoi stops at the first character that is not a digit: "12ab" gives 12 with
                // used = 2, which differs from the key's size of 4 and is refused. A key without a
                // number, or one too large for int, throws and leaves idx at -1.
                idx = std::stoi(key, &used);
                if (used != key.size()) idx = -1;
            } catch (const std::exception&) {
            }
            // The port is range-checked as a 64-bit number before it is narrowed to int below.
            if (idx < 0 || !v.is_object() || !v.contains("host") || !v["host"].is_string() || !v.contains("port") ||
                !v["port"].is_number_integer() || v["port"].get<long long>() < 1 || v["port"].get<long long>() > 65535)
                return r.error = where + ": \"linkServers\" entry \"" + key +
                                 "\" must be a link index with {\"host\": text, \"port\": 1..65535}", r;
            seeds.emplace_back(idx, v["host"].get<std::string>(), v["port"].get<int>());
        }
        for (const auto& [idx, host, port] : seeds) net::ServerNet::SetServerIp(host, port, idx);
        r.linkServers = static_cast<int>(seeds.size());
    }
    if (!cipher.empty()) {
        const std::string file = Resolve(o, cipher);
        try {
            // The file is loaded before the install call is made, so a loader that throws leaves
            // the installed cipher as it was. Link addresses seeded above stay in place.
            net::InstallCipherConfig(std::make_shared<const net::CipherConfig>(net::LoadCipherConfigFile(file)));
            r.cipherLoaded = true;
        } catch (const std::exception& e) {
            r.error = "cipher settings " + file + ": " + e.what();
            return r;
        }
    }
    if (!proto.empty()) {
        const std::string file = Resolve(o, proto);
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            r.error = "protocol settings " + file + ": cannot be read";
            return r;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        try {
            // FromJson runs first, so text it rejects is never installed. A cipher installed above
            // remains, and cipherLoaded stays true beside the error.
            protocol::ProtocolSettings::Install(protocol::ProtocolSettings::FromJson(ss.str()));
            r.protocolLoaded = true;
        } catch (const std::exception& e) {
            r.error = "protocol settings " + file + ": " + e.what();
            return r;
        }
    }
    return r;
}

}  // namespace player
