// CipherConfig: the fixed values of the packet cipher, shared with the game servers: the two
// 256-byte substitution tables, the initial XOR key, the packet key and the multiplier and
// addend of the seed step. They are deployment settings: loaded from a JSON file, validated
// (the receive table must be the inverse of the send table), never logged or printed. Error
// messages name fields and indexes, never values.
//
// Threads: install once at start (InstallCipherConfig); afterwards any thread may read it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace net {

struct CipherConfig {
    std::array<std::uint8_t, 256> sendByteMap{};
    std::array<std::uint8_t, 256> recvByteMap{};
    std::uint32_t initialXorKey = 0;
    std::uint32_t packetKey = 0;
    std::uint32_t seedMultiplier = 0;
    std::uint32_t seedAddend = 0;

    // Raises WireError when the send table is not a permutation or the receive table is not its
    // inverse.
    void Validate() const;
};

// Parses and validates the JSON form (see docs/cipher.md); raises WireError with a clear message.
CipherConfig ParseCipherConfig(std::string_view jsonText);
CipherConfig LoadCipherConfigFile(const std::filesystem::path& path);

// The process-wide set every Encrypt() uses. Throws WireError when none has been installed.
void InstallCipherConfig(std::shared_ptr<const CipherConfig> config);
std::shared_ptr<const CipherConfig> InstalledCipherConfig();

}  // namespace net
