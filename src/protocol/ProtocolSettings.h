// ProtocolSettings: the protocol values a deployment shares with its servers: the gateway's
// address and the two fishing-game codes. Defaults are the development values (a gateway on
// this machine, both codes 0); a deployment loads its own from JSON (docs/protocol-codec.md).
// They are deployment data: never logged; error messages name keys, never values.
//
// Threads: install once at start; Current() may be called from any thread afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace protocol {

struct ProtocolSettings {
    std::string GATEWAY_SERVER_ADDRESS = "127.0.0.1";
    std::uint16_t FIRE_CODE = 0;
    std::uint16_t CATCH_FISH_CODE = 0;

    // A JSON object with any of the three keys; unknown keys, wrong types and codes outside
    // 0..65535 are a std::invalid_argument naming the key. Absent keys keep their defaults.
    static ProtocolSettings FromJson(std::string_view jsonText);

    static void Install(const ProtocolSettings& settings);
    static ProtocolSettings Current();
};

}  // namespace protocol
