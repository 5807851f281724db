// ProtocolSettings: JSON parsing with nlohmann-json (non-throwing parse), one process-wide copy.
#include "protocol/ProtocolSettings.h"

#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "protocol/CMD_Fish.h"

namespace protocol {
namespace {
// Both statics live inside functions, so each is built on first use, whatever the order in which
// other files initialise. Installed() hands out a bare reference and must be called with this
// mutex held, as Install and Current do.
std::mutex& SettingsMutex() {
    static std::mutex m;
    return m;
}
ProtocolSettings& Installed() {
    static ProtocolSettings s;
    return s;
}

// Accepts JSON integers only, so 1.0 is refused although its value is whole. The range is checked
// on the 64-bit value before narrowing; otherwise 65536 would wrap to 0.
std::uint16_t Code(const nlohmann::json& v, const char* key) {
    if (!v.is_number_integer()) throw std::invalid_argument(std::string(key) + " must be an integer");
    const auto n = v.get<std::int64_t>();
    if (n < 0 || n > 0xFFFF) throw std::invalid_argument(std::string(key) + " must be within 0..65535");
    return static_cast<std::uint16_t>(n);
}
}  // namespace

ProtocolSettings ProtocolSettings::FromJson(std::string_view jsonText) {
    // The false argument makes a syntax error yield a discarded value instead of nlohmann's own
    // exception, so bad text ends in std::invalid_argument like the other errors.
    const nlohmann::json doc = nlohmann::json::parse(jsonText, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) throw std::invalid_argument("protocol settings: not a JSON object");
    ProtocolSettings s;
    for (const auto& [key, v] : doc.items()) {
        if (key == "GATEWAY_SERVER_ADDRESS") {
            if (!v.is_string() || v.get<std::string>().empty())
                throw std::invalid_argument("GATEWAY_SERVER_ADDRESS must be a non-empty string");
            s.GATEWAY_SERVER_ADDRESS = v.get<std::string>();
        } else if (key == "FIRE_CODE") {
            s.FIRE_CODE = Code(v, "FIRE_CODE");
        } else if (key == "CATCH_FISH_CODE") {
            s.CATCH_FISH_CODE = Code(v, "CATCH_FISH_CODE");
        } else if (key.empty() || key[0] != '_') {   // "_comment" and the like are allowed
            throw std::invalid_argument("protocol settings: unknown key " + key);
        }
    }
    return s;
}

void ProtocolSettings::Install(const ProtocolSettings& settings) {
    std::lock_guard lock(SettingsMutex());
    Installed() = settings;
}

// The copy is made while the lock is held, so a caller keeps a consistent set of values even if
// Install runs right afterwards.
ProtocolSettings ProtocolSettings::Current() {
    std::lock_guard lock(SettingsMutex());
    return Installed();
}

std::uint16_t CMD_Fish::FIRE_CODE() { return ProtocolSettings::Current().FIRE_CODE; }
std::uint16_t CMD_Fish::CATCH_FISH_CODE() { return ProtocolSettings::Current().CATCH_FISH_CODE; }

}  // namespace protocol
