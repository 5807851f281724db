// Loading and validating the cipher settings.
#include "net/CipherConfig.h"

#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "net/WireError.h"

namespace net {
namespace {

// Turns a JSON text into a checked cipher configuration and keeps one installed set for the
// process. LoadCipherConfigFile reads the file and hands its text to ParseCipherConfig, which
// fills the fields through ReadTable and ReadU32 and finishes with Validate. Installing is a
// separate step that must come before InstalledCipherConfig is called, since that throws while
// nothing is installed.
[[noreturn]] void Refuse(const std::string& why) { throw WireError("cipher configuration refused: " + why); }

std::uint32_t ReadU32(const nlohmann::json& doc, const char* key) {
    if (!doc.contains(key)) Refuse(std::string("missing \"") + key + "\"");
    const auto& v = doc.at(key);
    if (!v.is_number_integer()) Refuse(std::string("\"") + key + "\" must be an integer");
    // The JSON library stores signed and unsigned integers apart, so each is range-checked in its
    // own 64-bit type before narrowing: 4294967295 passes, while 4294967296 and -1 are refused.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > 0xFFFFFFFFu) Refuse(std::string("\"") + key + "\" does not fit 32 bits");
        return static_cast<std::uint32_t>(u);
    }
    const auto s = v.get<std::int64_t>();
    if (s < 0 || s > 0xFFFFFFFFll) Refuse(std::string("\"") + key + "\" does not fit 32 bits");
    return static_cast<std::uint32_t>(s);
}

std::array<std::uint8_t, 256> ReadTable(const nlohmann::json& doc, const char* key) {
    if (!doc.contains(key)) Refuse(std::string("missing \"") + key + "\"");
    const auto& v = doc.at(key);
    if (!v.is_array() || v.size() != 256) Refuse(std::string("\"") + key + "\" must be an array of 256 integers");
    std::array<std::uint8_t, 256> table{};
    for (std::size_t i = 0; i < 256; ++i) {
        const auto& e = v[i];
        // An unsigned value too large for int64 turns negative in get and so fails the lower
        // bound.
        if (!e.is_number_integer() || e.get<std::int64_t>() < 0 || e.get<std::int64_t>() > 255)
            Refuse(std::string("\"") + key + "\" entry " + std::to_string(i) + " is not an integer 0..255");
        table[i] = static_cast<std::uint8_t>(e.get<std::int64_t>());
    }
    return table;
}

// Guards g_installed, both when it is replaced and when it is copied.
std::mutex g_mutex;
std::shared_ptr<const CipherConfig> g_installed;

}  // namespace

// 256 entries without a repeat must cover every byte value. The second loop therefore reaches
// every slot of the receive table: if send[5] is 9, receive[9] must be 5.
void CipherConfig::Validate() const {
    std::array<bool, 256> seen{};
    for (std::size_t i = 0; i < 256; ++i) {
        if (seen[sendByteMap[i]]) Refuse("the send table is not a permutation (entry " + std::to_string(i) + " repeats)");
        seen[sendByteMap[i]] = true;
    }
    for (std::size_t x = 0; x < 256; ++x) {
        if (recvByteMap[sendByteMap[x]] != x)
            Refuse("the receive table is not the inverse of the send table (first mismatch for input " +
                   std::to_string(x) + ")");
    }
}

CipherConfig ParseCipherConfig(std::string_view jsonText) {
    // With exceptions turned off, malformed text comes back as a discarded value, so it is refused
    // as a WireError like the other failures.
    nlohmann::json doc = nlohmann::json::parse(jsonText, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) Refuse("not a JSON object");
    CipherConfig c;
    c.sendByteMap = ReadTable(doc, "send_byte_map");
    c.recvByteMap = ReadTable(doc, "recv_byte_map");
    c.initialXorKey = ReadU32(doc, "initial_xor_key");
    c.packetKey = ReadU32(doc, "packet_key");
    c.seedMultiplier = ReadU32(doc, "seed_multiplier");
    c.seedAddend = ReadU32(doc, "seed_addend");
    c.Validate();
    return c;
}

CipherConfig LoadCipherConfigFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Refuse("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return ParseCipherConfig(text.str());
    } catch (const WireError& e) {
        // Raised again with the path added, because the parser sees only the text and cannot name
        // the file.
        throw WireError(std::string(e.what()) + " (" + path.string() + ")");
    }
}

void InstallCipherConfig(std::shared_ptr<const CipherConfig> config) {
    // Checked before the lock is taken, so a refused set leaves the installed one in place. A null
    // pointer skips the check and clears the installed set.
    if (config) config->Validate();
    std::lock_guard lock(g_mutex);
    g_installed = std::move(config);
}

std::shared_ptr<const CipherConfig> InstalledCipherConfig() {
    std::lock_guard lock(g_mutex);
    if (!g_installed) throw WireError("no cipher configuration installed; load one at start with LoadCipherConfigFile");
    // The copy is made under the lock and shares ownership, so a caller's set stays alive even if
    // another is installed later.
    return g_installed;
}

}  // namespace net
